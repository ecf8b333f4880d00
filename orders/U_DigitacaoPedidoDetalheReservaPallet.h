#pragma once

#include "orders/U_DigitacaoPedidoDetalheReserva.h"

/// "Detalhe - Seleção de Pallet": picks free pallets of the item's product and reserves the marked
/// ones, in order, until the item's quantity is reserved.
class TF_DigitacaoPedidoDetalheReservaPallet : public TF_DigitacaoPedidoDetalheReserva
{
    Q_OBJECT
public:
    explicit TF_DigitacaoPedidoDetalheReservaPallet(QObject *owner = nullptr);
    ~TF_DigitacaoPedidoDetalheReservaPallet() override;

    void B_GravaClick();
};

extern TF_DigitacaoPedidoDetalheReservaPallet *F_DigitacaoPedidoDetalheReservaPallet;
