#pragma once

#include "orders/U_DigitacaoPedidoDetalheReserva.h"

/// "Detalhe - Seleção de Caixas": picks free boxes of the item's product and reserves each one
/// marked for the item, however many the item holds.
class TF_DigitacaoPedidoDetalheReservaCaixa : public TF_DigitacaoPedidoDetalheReserva
{
    Q_OBJECT
public:
    explicit TF_DigitacaoPedidoDetalheReservaCaixa(QObject *owner = nullptr);
    ~TF_DigitacaoPedidoDetalheReservaCaixa() override;

    void B_GravaClick();
};

extern TF_DigitacaoPedidoDetalheReservaCaixa *F_DigitacaoPedidoDetalheReservaCaixa;
