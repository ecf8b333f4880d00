/*
 * Shows the order list's current order in read-only labels, offers the other permitted companies
 * in a combo box and, after a confirmation, has a database routine move the order there. The
 * constructor only builds widgets, the company query's text and the two handlers. FormShow then
 * fills the labels from the order window's MainTable, runs the query with the order's own company
 * excluded and loads the combo. B_ConfirmarClick reads the same MainTable row again, so the order
 * window must exist and stay on that order while the dialog is open.
 */
#include "orders/U_DigitacaoPedidoMover.h"

#include "core/Format.h"
#include "db/Database.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "frame/U_Datamodule_Library.h"
#include "orders/U_DigitacaoPedido.h"
#include "ui/Dialogs.h"
#include "ui/Grid.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>

using erp::Value;
using erp::db::Query;

TF_DigitacaoPedidoMover *F_DigitacaoPedidoMover = nullptr;

namespace {

// A key or code as the user reads it: whole numbers without decimals or grouping.
QString textoChave(const erp::db::Field &campo)
{
    // A null code gives an empty text, so a label built from it shows just the separator and the
    // name.
    return campo.isNull() ? QString() : erp::floatToStr(campo.asFloat());
}

} // namespace

// Runs no query and reads no order: everything that depends on the current order waits for
// FormShow, so the dialog picks up whichever order is current when it is shown.
TF_DigitacaoPedidoMover::TF_DigitacaoPedidoMover(QObject *owner)
    : TF_Single_Form5(owner)
{
    setName(QStringLiteral("F_DigitacaoPedidoMover"));
    setCaption(QStringLiteral("Mover Pedido"));
    B_Confirmar = new erp::forms::SpeedButton(ToolBar1,
                                              QStringLiteral("B_Confirmar"),
                                              QStringLiteral("&Confirmar"),
                                              QString());
    // The confirm button was just added after the inherited exit button, so the exit button is
    // moved back to the end of the toolbar.
    erp::forms::MoveParaFimDaBarra(B_Sair);

    auto *grupo = new QGroupBox(QStringLiteral("Pedido Origem"), this);
    grupo->setObjectName(QStringLiteral("GroupBox1"));
    auto *form = new QFormLayout(grupo);
    // Adds one titled row to the form and returns its value label; the object name matches the
    // member the label is stored in.
    auto valor = [this, form](const char *nome, const char *titulo) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromUtf8(nome));
        form->addRow(QString::fromUtf8(titulo), l);
        return l;
    };
    txtEmpresa = valor("txtEmpresa", "Empresa");
    txtPedido = valor("txtPedido", "Pedido");
    txtAgente = valor("txtAgente", "Agente");
    txtCliente = valor("txtCliente", "Cliente");
    txtCategoria = valor("txtCategoria", "Categoria");
    txtTotalPedido = valor("txtTotalPedido", "Total Pedido");
    Cliente->addWidget(grupo);

    auto *destino = new QFormLayout;
    ComboEmpresa = new QComboBox(this);
    ComboEmpresa->setObjectName(QStringLiteral("ComboEmpresa"));
    destino->addRow(QStringLiteral("Empresa Destino"), ComboEmpresa);
    Cliente->addLayout(destino);

    // The query is only prepared here. Its one parameter, the company to leave out, is known when
    // the dialog is shown, and FormShow sets it before opening. ORDER BY 2 sorts by the built
    // label, which begins with the code padded to two digits, so company 2 comes before company
    // 10.
    Q_Empresa = new Query(&DataBase(), this);
    Q_Empresa->setObjectName(QStringLiteral("Q_Empresa"));
    Q_Empresa->setSql({QStringLiteral(
        "SELECT /*PRG# 0263*/ E.CODIGO_EMPRESA, "
        "'(' || to_char(E.CODIGO_EMPRESA, '09') || ') ' || E.RAZAO_SOCIAL AS RAZAO_SOCIAL "
        "FROM NUVRA_FIS.EMPRESA E "
        "WHERE E.CODIGO_EMPRESA IN (SELECT CODIGO_EMPRESA FROM NUVRA.EMPRESAS_PERMITIDAS) "
        "AND E.CODIGO_EMPRESA <> :CODIGO_EMPRESA_ORIGEM ORDER BY 2")});

    onShow = [this] { FormShow(); };
    B_Confirmar->OnClick = [this] { B_ConfirmarClick(); };
}

// Runs on each show and rebuilds both the labels and the combo, so nothing from an earlier order
// remains. MainTable must be open and positioned on the order, because its fields are read without
// a check.
void TF_DigitacaoPedidoMover::FormShow()
{
    TF_Single_Form5::FormShow();
    Query &p = *F_DigitacaoPedido->MainTable;
    auto campo = [&p](const char *nome) -> const erp::db::Field & {
        return p.fieldByName(QString::fromUtf8(nome));
    };
    const QString separador = QStringLiteral(" - ");
    // The company name comes from the order window's own company query. When that is closed or
    // empty, the label keeps the code and the separator without a name.
    Query &empresas = *F_DigitacaoPedido->Q_Empresa;
    txtEmpresa->setText(textoChave(campo("CODIGO_EMPRESA")) + separador
                        + (empresas.isActive() && !empresas.isEmpty()
                               ? empresas.fieldByName(QStringLiteral("RAZAO_SOCIAL")).asString()
                               : QString()));
    txtPedido->setText(campo("NUMERO_PEDIDO").asString());
    txtAgente->setText(textoChave(campo("CODIGO_ENTIDADE_REPRESENTANTE")) + separador
                       + campo("NOME_FANTASIA_REPRESENTANTE").asString());
    txtCliente->setText(textoChave(campo("CODIGO_ENTIDADE_CLIENTE")) + separador
                        + campo("NOME_FANTASIA_CLIENTE").asString());
    txtCategoria->setText(textoChave(campo("SEQUENCIAL_CATEGORIA_PEDIDO")) + separador
                          + campo("DESCRICAO_CATEGORIA").asString());
    // The total as the order list shows it.
    txtTotalPedido->setText(erp::formatValue(campo("VALOR_TOTAL_GRID").value(),
                                             F_DigitacaoPedido->view_Pedido
                                                 ->columnByField(QStringLiteral("VALOR_TOTAL_GRID"))
                                                 ->displayFormat()));

    // Closed first so that the query runs again with this order's company as the excluded one.
    Q_Empresa->close();
    Q_Empresa->setParam(QStringLiteral("CODIGO_EMPRESA_ORIGEM"), campo("CODIGO_EMPRESA").value());
    Q_Empresa->open();
    ComboEmpresa->clear();
    // Column 1, the label, is what the user sees; column 0, the company code, goes into the item
    // data, where B_ConfirmarClick finds it. The two indexes depend on the column order of the
    // SELECT.
    for (int r = 0; r < Q_Empresa->recordCount(); ++r)
        ComboEmpresa->addItem(Q_Empresa->valueAt(r, 1).toString(),
                              Q_Empresa->valueAt(r, 0).toVariant());
    // The first company is preselected. With no company to offer the index is -1, which makes
    // currentData invalid and the confirm button do nothing.
    ComboEmpresa->setCurrentIndex(ComboEmpresa->count() > 0 ? 0 : -1);
}

// Asks before acting and changes nothing unless the answer is Yes.
void TF_DigitacaoPedidoMover::B_ConfirmarClick()
{
    // No other company the user may use: there is nowhere to move the order to.
    const QVariant escolhida = ComboEmpresa->currentData();
    if (!escolhida.isValid())
        return;
    // The item data holds the company code as a QVariant; it is converted back to a Value because
    // it is used both in the question and as a query argument.
    const Value destino = Value::fromVariant(escolhida);
    Query &p = *F_DigitacaoPedido->MainTable;
    const QString texto = QStringLiteral("O Pedido ")
                          + p.fieldByName(QStringLiteral("NUMERO_PEDIDO")).asString()
                          + QStringLiteral(" será cancelado na Empresa ")
                          + textoChave(p.fieldByName(QStringLiteral("CODIGO_EMPRESA")))
                          + QStringLiteral(" e será movido para a Empresa ")
                          + erp::floatToStr(destino.toDouble())
                          + QStringLiteral(". Confirma a operação?");
    if (erp::ui::messageDlg(texto,
                            erp::ui::Icon::Confirmation,
                            {erp::ui::Result::Yes, erp::ui::Result::No})
        != erp::ui::Result::Yes)
        return;
    // The question names the order by NUMERO_PEDIDO, but the database routine receives the key
    // SEQUENCIAL_PEDIDO.
    const Value pedido = p.fieldByName(QStringLiteral("SEQUENCIAL_PEDIDO")).value();
    // The copy into the other company and the cancellation of the original go together.
    DataBase().transact([&] {
        DataBase().exec(QStringLiteral("SELECT /*PRG# 0263*/ "
                                       "nuvra_ven.pkg_pedido__mover_pedido_empresa($1, $2)"),
                        {pedido, destino});
    });
    // Reached only after the transaction has returned, so an exception thrown out of it leaves the
    // dialog open with the chosen company.
    close();
}
