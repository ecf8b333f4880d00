#pragma once

#include "core/Value.h"
#include "sales_summary/C_ResumoVendasLinhaProdutoDetalhe.h"
#include "sales_summary/ResumoVendasRelatorio.h"

#include <memory>

class QLabel;
class TcxRadioGroup;

namespace erp::db {
class Query;
} // namespace erp::db

namespace erp::ui {
class Grid;
} // namespace erp::ui

/// "Detalhe do Resumo de Vendas Linha Produto ": the products of the line under the summary's
/// cursor, with the summary's figures per product under the summary's filters. From a product the
/// user opens its orders, the product chart of the line and a print-out. Reads the summary through
/// F_ResumoVendasLinhaProduto, which must hold a result.
class TF_ResumoVendasLinhaProdutoDetalhe : public TCF_ResumoVendasLinhaProdutoDetalhe
{
    Q_OBJECT
public:
    explicit TF_ResumoVendasLinhaProdutoDetalhe(QObject *owner = nullptr);
    ~TF_ResumoVendasLinhaProdutoDetalhe() override;

    // The summary's filters, copied when the window opens.
    QLabel *Label15; ///< companies
    QLabel *Label6;  ///< period
    QLabel *Label7;  ///< sales region
    QLabel *Label8;  ///< agent
    QLabel *Label10; ///< client
    QLabel *Label12; ///< sales groups
    QLabel *Label14; ///< sales team
    QLabel *DBText1; ///< the summary's current line
    /// The summary's operation kind, shown only.
    TcxRadioGroup *cxRadioGroup1;

    erp::ui::Grid *grdResumoProduto;

    /// The products of the line; feeds the grid, the print-out and the order drill-down.
    erp::db::Query *Q_Produto;
    /// The product chart's statement; stays open until the window is freed.
    erp::db::Query *Q_Grafico;

    /// The print-out of the products.
    RelatorioResumoVendas Relatorio;

    void FormShow();
    void B_LocalizaClick();
    void Q_ProdutoAfterOpen();
    /// "&Pedidos": the orders of the current product.
    void b_detalheClick();
    void b_graficoClick();
    void b_imprimeClick();
    void RB_RelatorioBeforePrint();
    void ppHeaderBand1BeforePrint();

private:
    void criaGrade();

    MarcasOperacao m_operacao;
    bool m_logotipoCarregado = false;
};

/// The product drill-down while it is open; nullptr otherwise.
extern TF_ResumoVendasLinhaProdutoDetalhe *F_ResumoVendasLinhaProdutoDetalhe;

/// A field of the summary's current row; an error when the summary holds no result.
erp::Value LinhaAtualDoResumo(const QString &campo);

/// Binds the summary's filters and current line to a drill-down statement: the period, region,
/// team, sales groups, agent, client and network, agreement discount and returns, the operation
/// kind, and the categories. When the summary's category list is empty, CATEGORIA takes
/// `categoriaSemLista`; otherwise it is 1 and the list is spliced at the category marker (only
/// integer codes reach the text).
void AplicaFiltrosResumo(erp::db::Query &consulta, const erp::Value &categoriaSemLista);

/// The labels of a drill-down's header that show the summary's filters.
struct RotulosFiltrosResumo
{
    QLabel *empresas;
    QLabel *periodo;
    QLabel *gruposVenda;
    QLabel *regiao;
    QLabel *equipe;
    QLabel *agente;
    QLabel *cliente;
};

/// Copies the summary's filters, as its search left them, into a drill-down's header.
void CopiaFiltrosResumo(const RotulosFiltrosResumo &rotulos);

/// The header texts of a drill-down's print-out: the summary's companies, the drill-down's own
/// filter labels (sales groups, region, team, agent, client), the summary's category list and
/// `ultimo` on the last line; the operation marks as the summary's search had them.
void CabecalhoRelatorioDetalhe(RelatorioResumoVendas &relatorio,
                               MarcasOperacao &operacao,
                               const QList<const QLabel *> &filtros,
                               const QString &ultimo);

/// "&Detalhes" of the summary: the product drill-down of its current line, modal, owned by
/// `resumo` and freed afterwards.
void AbreDetalheResumoVendas(QObject *resumo);
