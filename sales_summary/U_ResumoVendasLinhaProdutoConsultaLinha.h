#pragma once

#include "sales_summary/C_RExpedicaoLinhas.h"

namespace erp::ui {
class GridColumn;
} // namespace erp::ui

/// "Resumo Vendas Linha Produto Consulta Linha": picks several product lines, order categories or
/// sales groups for the summary window, by the summary's `tipo_consulta` ("L", "C", "G"), and
/// writes the choice into the summary's line list, category list or sales-group memo.
class TF_ResumoVendasLinhaProdutoConsultaLinha : public TCF_RExpedicaoLinhas
{
    Q_OBJECT
public:
    /// Reads and writes the summary through F_ResumoVendasLinhaProduto, which must exist.
    explicit TF_ResumoVendasLinhaProdutoConsultaLinha(QObject *owner = nullptr);

    /// Text of the category list: categories of the operation kind `:OPERACAO`.
    erp::db::Query *Q_Categoria; // owned (child)
    /// Text of the sales-group list: groups not yet under key 1 of the IN-list.
    erp::db::Query *Q_GrupoVenda; // owned (child)

    void FormShow();
    void CliqueTitulo(erp::ui::GridColumn *Column);
    /// Selects every row.
    void SpeedButton1Click();
    /// Writes the selected rows, in the list's order, into the summary and closes.
    void SpeedButton2Click();
};

/// The picker while it is open; nullptr otherwise.
extern TF_ResumoVendasLinhaProdutoConsultaLinha *F_ResumoVendasLinhaProdutoConsultaLinha;
