#pragma once

#include "forms/C_Consult_Form5.h"
#include "sales_summary/ResumoVendasRelatorio.h"

class QFrame;
class QLabel;

namespace erp::db {
class Query;
} // namespace erp::db

namespace erp::ui {
class Grid;
} // namespace erp::ui

/// "Detalhe do Resumo de Vendas Linha Produto  - Pedidos": the orders (and returns) behind the
/// product drill-down's current product under the summary's filters, one row per order, with a
/// print-out. Reads the summary through F_ResumoVendasLinhaProduto and the product through
/// F_ResumoVendasLinhaProdutoDetalhe. "&Detalhes" shows the current order in the order window,
/// view-only.
class TF_ResumoVendasLinhaProdutoDetalhePedido : public TF_Consult_Form5
{
    Q_OBJECT
public:
    explicit TF_ResumoVendasLinhaProdutoDetalhePedido(QObject *owner = nullptr);
    ~TF_ResumoVendasLinhaProdutoDetalhePedido() override;

    QFrame *Panel1;  // owned (child): the header
    QLabel *Label17; ///< companies
    QLabel *Label7;  ///< period
    QLabel *Label8;  ///< sales groups
    QLabel *Label9;  ///< sales region
    QLabel *Label10; ///< sales team
    QLabel *Label12; ///< agent
    QLabel *Label14; ///< client
    QLabel *Label16; ///< product

    erp::ui::Grid *DBGrid1;
    /// The orders of the product; feeds the grid and the print-out.
    erp::db::Query *Q_Pedidos;

    /// The print-out of the orders.
    RelatorioResumoVendas Relatorio;

    void FormShow();
    void Q_PedidosAfterOpen();
    /// "&Detalhes": the current order in the order window, through an order list narrowed to it
    /// and never shown; nothing opens when the list does not show the order to the user.
    void b_detalheClick();
    /// A double-click clicks "&Detalhes" while it is enabled.
    void DBGrid1DblClick();
    void b_imprimeClick();
    void ppHeaderBand1BeforePrint();

private:
    void criaGrade();

    MarcasOperacao m_operacao;
};

/// The order drill-down while it is open; nullptr otherwise.
extern TF_ResumoVendasLinhaProdutoDetalhePedido *F_ResumoVendasLinhaProdutoDetalhePedido;
