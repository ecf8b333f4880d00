/*
 * Asks for a cancellation reason and cancels one sales order, first undoing its card payment
 * through the Cielo checkout when there is one. Confirming runs in a fixed order: the reason is
 * checked, the database validates the cancellation, the payment is voided and its link deleted,
 * and then the order is cancelled in a transaction. A raised error at one step stops the later
 * ones and leaves the window open, because closing comes last. The flag `estornado` carries the
 * outcome of the payment step to the error handling of the database step.
 */
#include "orders/U_DigitacaoPedidoCancelamento.h"

#include "core/Error.h"
#include "db/Database.h"
#include "db/Query.h"
#include "forms/BaseForms.h"
#include "frame/Rotinas.h"
#include "frame/U_Datamodule_Library.h"
#include "integrations/CieloCheckout.h"
#include "ui/Dialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include <exception>
#include <functional>

using erp::Value;
using erp::db::Query;

TF_DigitacaoPedidoCancelamento *F_DigitacaoPedidoCancelamento = nullptr;

TF_DigitacaoPedidoCancelamento::TF_DigitacaoPedidoCancelamento(QObject *owner)
    : TF_Single_Form5(owner)
{
    setName(QStringLiteral("F_DigitacaoPedidoCancelamento"));
    setCaption(QStringLiteral("Motivo Cancelamento Pedido"));
    btnConfirmar = new erp::forms::SpeedButton(ToolBar1,
                                               QStringLiteral("btnConfirmar"),
                                               QStringLiteral("&Confirmar"),
                                               QString());
    erp::forms::MoveParaFimDaBarra(B_Sair);

    auto *linha = new QHBoxLayout;
    auto *rotulo = new QLabel(QStringLiteral("Motivo"), this);
    rotulo->setObjectName(QStringLiteral("Label1"));
    cmbMotivo = new QComboBox(this);
    cmbMotivo->setObjectName(QStringLiteral("cmbMotivo"));
    linha->addWidget(rotulo);
    linha->addWidget(cmbMotivo, 1);
    Cliente->addLayout(linha);

    Q_Motivo = new Query(&DataBase(), this);
    Q_Motivo->setObjectName(QStringLiteral("Q_Motivo"));
    // Reason 1 is kept out of the choices. The added row with key 0 and a blank text means
    // "nothing chosen yet", which the confirm handler refuses.
    Q_Motivo->setSql({QStringLiteral(
        "SELECT /*PRG# 0263*/ SEQUENCIAL_MOTIVO_CANCELAMENTO, DESCRICAO "
        "FROM NUVRA_VEN.MOTIVO_CANCELAMENTO WHERE SEQUENCIAL_MOTIVO_CANCELAMENTO <> 1 "
        "UNION ALL SELECT 0, ' ' ORDER BY 1")});
    Q_Pedido = new Query(&DataBase(), this);
    Q_Pedido->setObjectName(QStringLiteral("Q_Pedido"));
    // The inner join yields no row for an order without a matching charge type, and the payment
    // step then treats it as having no card payment.
    Q_Pedido->setSql({QStringLiteral(
        "SELECT /*PRG# 0263*/ P.ID_LINK, P.ORDER_NUMBER_LINK, E.TIPO, E.TIPO_INTEGRACAO_API "
        "FROM NUVRA_VEN.PEDIDO P JOIN NUVRA_FIN.ESPECIE_COBRANCA E "
        "ON E.ID_ESPECIE_COBRANCA = P.ID_ESPECIE_COBRANCA "
        "WHERE P.SEQUENCIAL_PEDIDO = CAST(:SEQUENCIAL_PEDIDO AS numeric)")});

    onShow = [this] { FormShow(); };
    btnConfirmar->OnClick = [this] { btnConfirmarClick(); };
}

// The reasons are read again at each showing and the selection goes back to the row with key 0, so
// a reason picked earlier does not carry over to the next order.
void TF_DigitacaoPedidoCancelamento::FormShow()
{
    TF_Single_Form5::FormShow();
    Q_Motivo->close();
    Q_Motivo->open();
    cmbMotivo->clear();
    for (int r = 0; r < Q_Motivo->recordCount(); ++r)
        cmbMotivo->addItem(Q_Motivo->valueAt(r, 1).toString(), Q_Motivo->valueAt(r, 0).toVariant());
    cmbMotivo->setCurrentIndex(
        cmbMotivo->findData(QVariant(0.0)) >= 0 ? cmbMotivo->findData(QVariant(0.0)) : 0);
}

void TF_DigitacaoPedidoCancelamento::btnConfirmarClick()
{
    const Value motivo = Value::fromVariant(cmbMotivo->currentData());
    if (motivo.isNull() || motivo.toDouble() == 0) {
        erp::ui::messageDlg(QStringLiteral("É Necessário Informar o Motivo de Cancelamento!"),
                            erp::ui::Icon::Warning,
                            {erp::ui::Result::Ok});
        return;
    }
    // The cast matters for the text: QString::number on the double 1234567 would give
    // "1.23457e+06", while the integer gives "1234567".
    const QString chave = QString::number(qint64(pedido));
    // The cancel's own checks come before a card payment is voided: a refusal then voids nothing.
    DataBase().exec(QStringLiteral("SELECT /*PRG# 0263*/ "
                                   "nuvra_ven.pkg_pedido__valida_cancelamento($1)"),
                    {Value(qint64(pedido))});
    // Cleared at each attempt, since after an error the window stays open and Confirm can be
    // clicked again.
    estornado = false;
    if (CancelaPagamentoCartao(chave)) {
        // The order, its date and its reason change together or not at all.
        try {
            DataBase().transact([&] {
                DataBase().exec(QStringLiteral("SELECT /*PRG# 0263*/ "
                                               "nuvra_ven.pkg_pedido__cancelar($1, $2, $3)"),
                                {Value(qint64(pedido)), Value(DataServidor()), motivo});
            });
        } catch (const erp::Error &e) {
            // Rolling back the transaction cannot bring back a voided payment, so in that case the
            // user is told that the two no longer match. Without a void the error passes on
            // unchanged.
            if (!estornado)
                throw;
            throw erp::Error(
                QStringLiteral("O pagamento foi estornado, mas o pedido não foi cancelado: ")
                + e.message());
        }
    }
    close();
}

namespace {

// One card-client call on a client of its own; a raised error becomes the cancellation's error.
QString chamaCheckout(const QString &nome,
                      const std::function<QString(TCieloCheckout &, QString &)> &chamada,
                      QString &resposta)
{
    try {
        TCieloCheckout checkout(nullptr);
        return chamada(checkout, resposta);
    } catch (const erp::Abort &) {
        // Caught ahead of the general handler so that an abort stays an abort and is not turned
        // into an error message.
        throw;
    } catch (const std::exception &e) {
        throw erp::Error(QStringLiteral("Erro cancelamento Cielo") + nome + QStringLiteral("\r")
                         + QString::fromUtf8(e.what()));
    }
}

} // namespace

// Returns true when the order may go on to be cancelled: it is not a card order ("CT"), it has no
// payment link, or the checkout calls finished. Errors from those calls are raised, not returned.
bool TF_DigitacaoPedidoCancelamento::CancelaPagamentoCartao(const QString &pedidoTexto)
{
    Q_Pedido->close();
    Q_Pedido->setParam(QStringLiteral("SEQUENCIAL_PEDIDO"), Value(pedidoTexto));
    Q_Pedido->open();
    if (Q_Pedido->isEmpty()
        || Q_Pedido->fieldByName(QStringLiteral("TIPO")).asString() != QStringLiteral("CT"))
        return true;
    if (Q_Pedido->fieldByName(QStringLiteral("TIPO_INTEGRACAO_API")).asInteger() != 1)
        return false;
    if (Q_Pedido->fieldByName(QStringLiteral("ID_LINK")).asString().isEmpty())
        return true;

    QString resposta;
    // The number only decides whether a void is attempted; the calls themselves take the order
    // key. When the order row lacks it, the checkout is asked by link, and an answer other than
    // "OK" leaves it empty and skips the void.
    QString numeroPedido = Q_Pedido->fieldByName(QStringLiteral("ORDER_NUMBER_LINK")).asString();
    if (numeroPedido.isEmpty()) {
        const QString status = chamaCheckout(
            QStringLiteral(" (ConsultarPagamentoIDLink) "),
            [&](TCieloCheckout &c, QString &r) {
                return c.ConsultarPagamentoIDLink(pedidoTexto, r);
            },
            resposta);
        if (status == QStringLiteral("OK"))
            numeroPedido = TCieloCheckout::getCamposJsonString(resposta,
                                                               QStringLiteral("orderNumber"));
    }
    // The void's and the deletion's statuses are not examined: a transaction the provider no
    // longer holds, or a link already gone, must not keep the order from being cancelled.
    if (!numeroPedido.isEmpty()) {
        chamaCheckout(
            QStringLiteral(" (CancelarTransacao) "),
            [&](TCieloCheckout &c, QString &r) { return c.CancelarTransacao(pedidoTexto, r); },
            resposta);
        // Reached only if the void call raised nothing.
        estornado = true;
    }
    // Runs with or without a void, so the link of an order with no order number is deleted too.
    chamaCheckout(
        QStringLiteral("(ExcluirLinkPagamento) "),
        [&](TCieloCheckout &c, QString &r) { return c.ExcluirLinkPagamento(pedidoTexto, r); },
        resposta);
    return true;
}
