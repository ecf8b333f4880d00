#pragma once

#include "forms/C_Form5.h"

#include <QString>

class QComboBox;

namespace erp::db {
class Query;
} // namespace erp::db

namespace erp::forms {
class SpeedButton;
} // namespace erp::forms

/// "Motivo Cancelamento Pedido": the reason an order is cancelled with; confirming voids the
/// order's card payment first and then cancels the order.
class TF_DigitacaoPedidoCancelamento : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_DigitacaoPedidoCancelamento(QObject *owner = nullptr);

    /// The order to cancel.
    double pedido = 0;

    QComboBox *cmbMotivo;                  // owned (child): key in the item data
    erp::db::Query *Q_Motivo;              // owned (child)
    erp::db::Query *Q_Pedido;              // owned (child)
    erp::forms::SpeedButton *btnConfirmar; // owned (child)

    void FormShow();
    void btnConfirmarClick();
    /// Voids the card transaction and deletes the payment link of a card-paid order. False when
    /// the order's species is a card paid through an integration this module does not speak (the
    /// order must not be cancelled then); a failure of the card client is raised.
    bool CancelaPagamentoCartao(const QString &pedidoTexto);
    /// The card payment was voided by this confirmation.
    bool estornado = false;
};

/// The dialog while it exists; nullptr otherwise.
extern TF_DigitacaoPedidoCancelamento *F_DigitacaoPedidoCancelamento;
