/*
 * Charts the products of one line, one tab per measure, from the product drill-down's Q_Grafico.
 * Showing the window passes that query to Graficos, and the print button goes back to Graficos for
 * the active tab.
 */
#include "U_ResumoVendasLinhaProdutoGraficoProduto.h"

#include "U_ResumoVendasLinhaProdutoDetalhe.h"
#include "forms/BaseForms.h"

TF_ResumoVendasLinhaProdutoGraficoProduto *F_ResumoVendasLinhaProdutoGraficoProduto = nullptr;

namespace {

// Unlike the line chart, Percentual here reads a field of its own, PERCENTUAL, instead of
// PESO_MEDIO.
const AbasGrafico AbasProduto = {{
    {"Peso", "Análise de Vendas em KG por Produto", "PESO"},
    {"Média", "Média de Vendas Diária em KG por Produto", "PESO_MEDIO"},
    {"Percentual", "Percentual de Venda Diária em KG por Produto", "PERCENTUAL", true},
    {"Valor", "Análise de Vendas em Valores por Produto", "VALOR"},
    {"Prazo Médio", "Análise de Vendas em Prazo Médio por Produto", "PRAZO_MEDIO"},
}};

} // namespace

// Graficos is declared before b_imprime and so is built first; the button pointer is copied from
// it.
TF_ResumoVendasLinhaProdutoGraficoProduto::TF_ResumoVendasLinhaProdutoGraficoProduto(QObject *owner)
    : TF_Single_Form5(owner)
    , Graficos(*this, AbasProduto, "NOME")
    , b_imprime(Graficos.b_imprime)
{
    setName(QStringLiteral("F_ResumoVendasLinhaProdutoGraficoProduto"));
    onShow = [this] {
        TF_Single_Form5::FormShow();
        FormShow();
    };
    b_imprime->OnClick = [this] { b_imprimeClick(); };
}

void TF_ResumoVendasLinhaProdutoGraficoProduto::FormShow()
{
    Graficos.Mostra(*F_ResumoVendasLinhaProdutoDetalhe->Q_Grafico);
}

void TF_ResumoVendasLinhaProdutoGraficoProduto::b_imprimeClick()
{
    Graficos.ImprimeAbaAtiva();
}
