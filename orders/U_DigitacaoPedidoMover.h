#pragma once

#include "forms/C_Form5.h"

class QComboBox;
class QLabel;

namespace erp::db {
class Query;
} // namespace erp::db

namespace erp::forms {
class SpeedButton;
} // namespace erp::forms

/// "Mover Pedido": moves the order list's current order to another company the user may use.
class TF_DigitacaoPedidoMover : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_DigitacaoPedidoMover(QObject *owner = nullptr);

    QLabel *txtEmpresa;                   // owned (child)
    QLabel *txtPedido;                    // owned (child)
    QLabel *txtAgente;                    // owned (child)
    QLabel *txtCliente;                   // owned (child)
    QLabel *txtCategoria;                 // owned (child)
    QLabel *txtTotalPedido;               // owned (child)
    QComboBox *ComboEmpresa;              // owned (child): company code in the item data
    erp::db::Query *Q_Empresa;            // owned (child)
    erp::forms::SpeedButton *B_Confirmar; // owned (child)

    void FormShow();
    void B_ConfirmarClick();
};

/// The dialog while it exists; nullptr otherwise.
extern TF_DigitacaoPedidoMover *F_DigitacaoPedidoMover;
