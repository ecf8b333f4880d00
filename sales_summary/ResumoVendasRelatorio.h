#pragma once

#include "report/Report.h"

#include <QString>
#include <QStringList>

#include <vector>

class QObject;

namespace erp::db {
class Query;
} // namespace erp::db

// The page the print-outs of the sales summary and its drill-down share: A4 portrait, a header
// with the logo (when the print-out has one), the title, the period of the result, one line per
// filter with check marks beside them and the column headings; one detail line per record; the
// totals; a footer with the system's name, the date of issue and the page.

/// A column of a print-out: heading, field, display mask (UTF-8 texts) and width in report units;
/// masked columns are right-aligned unless an alignment is given.
struct ColunaRelatorio
{
    const char *titulo;
    const char *campo;
    const char *mascara;
    double largura = 0;
    Qt::Alignment alinhamento = {};
};

/// A check mark of the header with its text beside it.
struct MarcaRelatorio
{
    erp::report::CheckMark *marca = nullptr; // owned by the report
    erp::report::Label *texto = nullptr;     // owned by the report

    /// Shows the mark and its text, ticked or not, or hides both.
    void Mostra(bool visivel, bool marcado = false);
};

class RelatorioResumoVendas;

/// The operation marks of the search, "Somente Vendas" and "Vendas e Transferências".
struct MarcasOperacao
{
    MarcaRelatorio SomenteVendas;
    MarcaRelatorio VendasTransferencias;

    /// Adds both at the height of a filter line, in the header's right-hand column.
    void Cria(RelatorioResumoVendas &relatorio, int linha);
    /// Hidden when a category list is considered (it replaces the operation kind), else shown
    /// with the kind ticked (item 0 "Somente Vendas", 1 "Vendas e Transferências"; item 2, every
    /// category, ticks neither).
    void Mostra(bool consideraCategorias, int operacao);
};

/// Shows a print-out over the records of `dados` in the preview window, created with `dono` as
/// owner into F_Preview and freed afterwards, also when the preview fails.
void VisualizaRelatorio(QObject *dono, erp::report::Report &relatorio, erp::db::Query &dados);

/// A print-out of the sales summary laid out on the shared page.
class RelatorioResumoVendas
{
public:
    enum class Rodape {
        Usuario, ///< "BRIVANTA Software", the user of the result, issue date and time, "Página:"
        Sistemas ///< "Nuvra - Sistemas Corporativos - RB", issue date, "Pag.:"
    };

    /// The header has eight filter lines, top to bottom: "lbEmpresa", "lbGrupoVenda",
    /// "lbRegiaoVenda", "lbEquipeVenda", "lbAgente", "lbCliente", "lbCategoria" and `ultimoFiltro`
    /// (their texts are set before each print); the columns are laid out left to right.
    RelatorioResumoVendas(const QString &titulo,
                          bool logotipo,
                          const QString &ultimoFiltro,
                          const std::vector<ColunaRelatorio> &colunas,
                          Rodape rodape);
    RelatorioResumoVendas(const RelatorioResumoVendas &) = delete;
    RelatorioResumoVendas &operator=(const RelatorioResumoVendas &) = delete;

    erp::report::Report RB_Relatorio;
    /// The company logo; nullptr when the print-out has none.
    erp::report::Image *ppImage1 = nullptr;

    /// The filter line of that name.
    erp::report::Label &Filtro(const QString &nome) const;
    /// Sets the texts of the eight filter lines, top to bottom.
    void Filtros(const QStringList &textos);

    /// Adds a check mark at the height of a filter line (0 based), `esquerda` units from the
    /// band's left edge.
    MarcaRelatorio Marca(const QString &nome, const QString &texto, int linha, double esquerda);

    /// Adds a total under a column: a caption ending left of it and the value, either a field of
    /// the record (the result carries its totals) or the sum of the column's field.
    void Total(const QString &rotulo,
               const QString &nome,
               int coluna,
               const QString &campoTotal = {});
    /// The totals of a summary's print-out, which its result carries: "KG TOTAL" under the weight
    /// column, "R$ TOTAL" under the sale value and the table value under the column after it.
    void TotaisResumo(int colunaPeso, int colunaValor);

    /// Loads the company logo into the image the first time it is asked (`carregado` tells);
    /// a failure leaves the print-out without logo.
    static void CarregaLogotipo(erp::report::Image *imagem, bool &carregado);

private:
    std::vector<ColunaRelatorio> m_colunas;
    std::vector<double> m_esquerdas;
    QStringList m_filtros;
};
