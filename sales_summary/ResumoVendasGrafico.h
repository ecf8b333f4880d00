#pragma once

#include <QString>

#include <array>

class QChartView;
class QPieSeries;
class QPrinter;
class QTabWidget;
class QWidget;
class TF_Single_Form5;

namespace erp::db {
class Query;
} // namespace erp::db

namespace erp::forms {
class SpeedButton;
} // namespace erp::forms

// The five pie charts the two chart windows of the sales summary show, one tab per measure.

/// One tab: its caption, the chart's title, the field whose values make the slices and whether
/// the marks show each slice's share of the pie instead of its value.
struct AbaGrafico
{
    const char *aba;
    const char *titulo;
    const char *campo;
    bool percentual = false;
};

/// The tabs of a chart window, in order.
using AbasGrafico = std::array<AbaGrafico, 5>;

/// One tab's widgets: the page, the chart view and its only series.
struct PaginaGrafico
{
    QWidget *TabSheet = nullptr;   // owned by the page control
    QChartView *DBChart = nullptr; // owned by the tab
    QPieSeries *Series = nullptr;  // owned by the chart
};

/// What the two chart windows share: the caption "Resumo de Vendas por Linha e Produto", opened
/// maximized, the "&Imprime" button and the page control `PageControl1` with one pie chart per tab,
/// filled from a dataset: one slice per record, labelled by a field, its mark the formatted value
/// or its share of the pie, its legend entry the label followed by the mark.
class GraficosResumoVendas
{
public:
    /// Builds the toolbar button and the page control into the window.
    GraficosResumoVendas(TF_Single_Form5 &janela, const AbasGrafico &abas, const char *campoRotulo);

    erp::forms::SpeedButton *b_imprime; // owned by the window
    QTabWidget *PageControl1;           // owned by the window
    std::array<PaginaGrafico, 5> Paginas;

    /// Fills the charts from the records of `dados` (its current record is left alone) and makes
    /// the first tab active.
    void Mostra(erp::db::Query &dados);

    /// Draws the chart of the active tab on the printer's first page; throws erp::Error when the
    /// printer cannot start.
    void ImprimeAbaAtiva(QPrinter &printer) const;
    /// Prints the chart of the active tab on the default printer, in landscape.
    void ImprimeAbaAtiva() const;

    /// The text of a slice's mark: the value ("1.234,5") or a share ("12,35 %").
    static QString Marca(double valor, bool percentual);

private:
    AbasGrafico m_abas;
    QString m_campoRotulo;
};
