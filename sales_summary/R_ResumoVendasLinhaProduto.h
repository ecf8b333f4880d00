#pragma once

#include "sales_summary/ResumoVendasRelatorio.h"

#include <QObject>

class TF_ResumoVendasLinhaProduto;

/// The print-out of the sales summary, "Resumo de Vendas por Linha de Produto": the result of the
/// summary window with the filters of its search in the header, shown in the preview window. It
/// lives as long as its summary window (the logo is read once for that life).
class TR_ResumoVendasLinhaProduto : public QObject
{
    Q_OBJECT
public:
    /// The print-out of that window, made on first use as its child.
    static TR_ResumoVendasLinhaProduto &Do(TF_ResumoVendasLinhaProduto &resumo);

    explicit TR_ResumoVendasLinhaProduto(TF_ResumoVendasLinhaProduto &resumo);

    RelatorioResumoVendas Relatorio;
    MarcaRelatorio OutrasCategorias;
    MarcasOperacao Operacao;
    MarcaRelatorio LinhaConsiderar;
    MarcaRelatorio LinhaDesconsiderar;
    MarcaRelatorio ConsiderarRede;
    MarcaRelatorio DesconsiderarDevolucoes;
    MarcaRelatorio DescontarAcordo;

    /// "&Imprime" of the summary: validates the sales groups of the memo, re-runs the search when
    /// the company memo changed since the last one, and previews the result. A refusal or a failed
    /// search ends it before the preview.
    void b_imprimeClick();
    /// Before the header prints: the company logo, read once.
    void ppHeaderBand1BeforePrint();

private:
    TF_ResumoVendasLinhaProduto &m_resumo;
    bool m_logotipoCarregado = false;
};
