#pragma once

#include "forms/U_Relatorio_Default5.h"
#include "report/ListingLayout.h"

namespace erp::ui {
class Grid;
} // namespace erp::ui

/// A listing of whatever a grid shows, column by column, laid out at run time: one bold title per
/// column on a silver header band and the column's field under it on the detail band. A grid too
/// wide for a portrait page turns the page; columns that still do not fit are left out.
class TF_Listagem5 : public TF_Relatorio_Default5
{
    Q_OBJECT
public:
    explicit TF_Listagem5(QObject *owner = nullptr);
    ~TF_Listagem5() override;

    erp::report::Band *ColumnHeaderBand1; ///< column titles
    erp::report::Band *DetailBand1;       ///< one line per record

    /// The grid kinds a listing is taken from, one entry point each.
    struct TDBGrid
    {
        erp::ui::Grid *Grid; // not owned
    };
    struct TcxGridDBTableView
    {
        erp::ui::Grid *View; // not owned
    };
    struct TcxGridDBBandedTableView
    {
        erp::ui::Grid *View; // not owned
    };

    /// Every column of a plain data grid, only numbers right-aligned.
    void CriaRelatorio(const TDBGrid &Grid);
    /// Every column of a table view, hidden ones too; numbers, texts and dates right-aligned.
    void CriaRelatorio(const TcxGridDBTableView &cxGridTV);
    /// The visible columns of a banded table view, aligned as a table view.
    void CriaRelatorio(const TcxGridDBBandedTableView &cxGridBDTV);

    /// Where the last CriaRelatorio put the columns.
    erp::report::ListingLayout Layout;

private:
    void CriaRelatorio(erp::ui::Grid *grade, erp::report::GridKind tipo);
};

/// Exists while a browse window previews the listing of its grid.
extern TF_Listagem5 *F_Listagem5;

/// The listing of a browse window's grid: builds `F_Listagem5` from the grid by the grid's kind,
/// titles it, previews it and frees it, also when building or previewing fails.
void VisualizaListagem(erp::ui::Grid &Grid, const QString &Titulo);
