#pragma once

#include "forms/C_Form5.h"
#include "sales_summary/ResumoVendasGrafico.h"

namespace erp::forms {
class SpeedButton;
} // namespace erp::forms

/// The line chart of the sales summary: one pie slice per product line of the summary's result,
/// one tab per measure. Reads F_ResumoVendasLinhaProduto's result when it is shown.
class TF_ResumoVendasLinhaProdutoGraficoLinha : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_ResumoVendasLinhaProdutoGraficoLinha(QObject *owner = nullptr);

    GraficosResumoVendas Graficos;
    erp::forms::SpeedButton *b_imprime; // owned (child)

    /// Fills the charts and makes the "Peso" tab active.
    void FormShow();
    /// Prints the active tab's chart on the default printer.
    void b_imprimeClick();
};

/// The line chart while it is open; nullptr otherwise.
extern TF_ResumoVendasLinhaProdutoGraficoLinha *F_ResumoVendasLinhaProdutoGraficoLinha;

/// "&Gráfico" of the summary: re-runs the search first when the company memo no longer matches
/// the last search (an abort there ends it), then shows the line chart modally, owned by the
/// summary and freed afterwards.
void AbreGraficoLinhaResumoVendas(QObject *resumo);
