#pragma once

#include "report/Report.h"

#include <QStringList>

// The page print-outs of the order list: one group per order (its header, its items, their
// totals and its observations, kept together on a page when they fit on one), A4 portrait, the company logo and "Pedidos de Venda" on every
// page, "BRIVANTA Software", the print date and time and the page of the count at the foot.

/// One of the three page print-outs of the orders.
class RelatorioPedidos
{
public:
    enum class Modelo {
        Venda,        ///< `Report1`: the sales sheet with prices
        Distribuicao, ///< `Report2`: the distribution sheet without prices
        ModeloB       ///< `RepModeloB`: the sheet with taxes per item (print model "B")
    };

    explicit RelatorioPedidos(Modelo modelo);
    RelatorioPedidos(const RelatorioPedidos &) = delete;
    RelatorioPedidos &operator=(const RelatorioPedidos &) = delete;

    Modelo modelo() const { return m_modelo; }

    /// The records the print-out reads: one per item of each order (an order without items has one
    /// record without item), the order's columns beside its item's, and `ITEM_NUMERO`, the item's
    /// position in its order.
    static QStringList CamposPedido();
    static QStringList CamposItem();

    erp::report::Report Relatorio;
    erp::report::Group *Grupo = nullptr;    // owned by the report: one per order
    erp::report::Image *ppImage1 = nullptr; // owned by the report
    /// The divergence label of the order footer; nullptr on the distribution sheet.
    erp::report::Label *lbDivergencia = nullptr; // owned by the report
    /// The unit price of an item; nullptr on the distribution sheet.
    erp::report::DataField *dbValorUnitario = nullptr; // owned by the report

private:
    Modelo m_modelo;
};
