/*
 * Gives the shared search dialog its operator list and caption, and forwards both forms of Open to
 * the base's AbreSelecao, one of them with named parameters. PesquisaNoCampo wraps such a call for
 * a lookup that starts in a form field.
 */
#include "U_PesquisaGlobal5.h"

TF_PesquisaGlobal5 *F_PesquisaGlobal5 = nullptr;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QObject *owner)
    : TPesquisaGlobalBusca(owner, PesquisaSql::OperadoresGlobal5, QStringLiteral("&Localizar"))
{
    setName(QStringLiteral("F_PesquisaGlobal5"));
}

erp::Value TF_PesquisaGlobal5::Open(const QString &SQL,
                                    int ResultField,
                                    int DefaultField,
                                    int DefaultOperator,
                                    pgStyle Style,
                                    const QString &OrderField)
{
    return AbreSelecao(SQL, ResultField, DefaultField, DefaultOperator, Style, OrderField);
}

erp::Value TF_PesquisaGlobal5::Open(const QString &SQL,
                                    const QList<QPair<QString, erp::Value>> &Params,
                                    int ResultField,
                                    int DefaultField,
                                    int DefaultOperator,
                                    pgStyle Style,
                                    const QString &OrderField)
{
    return AbreSelecao(SQL, ResultField, DefaultField, DefaultOperator, Style, OrderField, Params);
}

erp::Value PesquisaNoCampo(erp::ui::Form &janela,
                           QWidget *campo,
                           const std::function<erp::Value()> &abre)
{
    // Runs first, so if it throws, `abre` is not called and no dialog opens.
    janela.setActiveControl(campo);
    if (!F_PesquisaGlobal5)
        return erp::Value();
    // `abre` may use F_PesquisaGlobal5 without testing it, but must hold a function: calling an
    // empty std::function throws.
    return abre();
}
