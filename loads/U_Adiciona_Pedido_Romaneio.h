#pragma once

#include "loads/C_AdicionaPedidoRomaneio.h"

/// "Adiciona Pedido ao Romaneio": builds a load out of the closed orders of the order list's
/// period (or of the orders the list handed over under IN-list key 2), puts them in loading order
/// and sends the load to dispatch.
class TF_AdicionaPedidoRomaneio : public TCF_AdicionaPedidoRomaneio
{
    Q_OBJECT
public:
    explicit TF_AdicionaPedidoRomaneio(QObject *owner = nullptr);

    void FormShow();
    void chkMeusPedidosClick();

private:
    /// Copies the team or region list text again and opens it: a delivery-date filter in force
    /// is dropped.
    void abreTextoBase();

    /// FILTRAR_DATA as the window was shown with it; the filter texts do not carry it, so the
    /// base text needs it again whenever it comes back.
    int m_filtrarData = 1;
};

/// The window while it exists; nullptr otherwise.
extern TF_AdicionaPedidoRomaneio *F_AdicionaPedidoRomaneio;
