#pragma once

#include "forms/C_Form5.h"
#include "sales_summary/ResumoVendasGrafico.h"

namespace erp::forms {
class SpeedButton;
} // namespace erp::forms

/// The product chart of one line: the nine heaviest products and "OUTROS" for the rest, one tab per
/// measure, from the product drill-down's chart statement (F_ResumoVendasLinhaProdutoDetalhe's
/// Q_Grafico, opened before this window is shown).
class TF_ResumoVendasLinhaProdutoGraficoProduto : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_ResumoVendasLinhaProdutoGraficoProduto(QObject *owner = nullptr);

    GraficosResumoVendas Graficos;
    erp::forms::SpeedButton *b_imprime; // owned (child)

    /// Fills the charts and makes the "Peso" tab active.
    void FormShow();
    /// Prints the active tab's chart on the default printer.
    void b_imprimeClick();
};

/// The product chart while it is open; nullptr otherwise.
extern TF_ResumoVendasLinhaProdutoGraficoProduto *F_ResumoVendasLinhaProdutoGraficoProduto;
