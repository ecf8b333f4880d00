/*
 * Charts the sales summary's result in a modal window, one tab per measure. The opening function
 * may refresh the search first, and showing the window then hands the summary's Q_Consulta to
 * Graficos, which also prints. The summary is reached through its global pointer, so it has to
 * stay open as long as this window does.
 */
#include "U_ResumoVendasLinhaProdutoGraficoLinha.h"

#include "ResumoVendasJanela.h"
#include "U_ResumoVendasLinhaProduto.h"
#include "forms/BaseForms.h"

TF_ResumoVendasLinhaProdutoGraficoLinha *F_ResumoVendasLinhaProdutoGraficoLinha = nullptr;

namespace {

// Each row holds the tab caption, the chart title and the field charted. Percentual reads
// PESO_MEDIO just as Média does; only its extra true sets it apart.
const AbasGrafico AbasLinha = {{
    {"Peso", "Análise de Vendas em Kg por Linha de Produtos", "PESO"},
    {"Média", "Média de Vendas Diária em Kg por Linha de Produtos", "PESO_MEDIO"},
    {"Percentual",
     "Percentual de Venda Diária em Relação Kg por Linha e Produtos",
     "PESO_MEDIO",
     true},
    {"Valor", "Análise de Vendas em Valores por Linha de Produtos", "VALOR"},
    {"Prazo Médio", "Análise de Vendas em Prazo Médio por Linha de Produtos", "PRAZO_MEDIO"},
}};

} // namespace

void AbreGraficoLinhaResumoVendas(QObject *resumo)
{
    if (F_ResumoVendasLinhaProduto->verifica_empresa_alterada())
        F_ResumoVendasLinhaProduto->B_Localiza->Click();
    MostraModal(F_ResumoVendasLinhaProdutoGraficoLinha, resumo);
}

TF_ResumoVendasLinhaProdutoGraficoLinha::TF_ResumoVendasLinhaProdutoGraficoLinha(QObject *owner)
    : TF_Single_Form5(owner)
    , Graficos(*this, AbasLinha, "LINHA")
    , b_imprime(Graficos.b_imprime)
{
    setName(QStringLiteral("F_ResumoVendasLinhaProdutoGraficoLinha"));
    // The qualified call runs the base class's FormShow first; the plain one then fills the
    // charts.
    onShow = [this] {
        TF_Single_Form5::FormShow();
        FormShow();
    };
    b_imprime->OnClick = [this] { b_imprimeClick(); };
}

void TF_ResumoVendasLinhaProdutoGraficoLinha::FormShow()
{
    Graficos.Mostra(*F_ResumoVendasLinhaProduto->Q_Consulta);
}

void TF_ResumoVendasLinhaProdutoGraficoLinha::b_imprimeClick()
{
    Graficos.ImprimeAbaAtiva();
}
