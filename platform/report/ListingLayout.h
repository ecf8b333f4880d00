#pragma once

#include <QString>

#include <vector>

namespace erp::report {

class Band;

/// The grid a listing is taken from; the kinds differ in which columns they list and how they
/// align them.
enum class GridKind {
    DbGrid,         ///< a plain data grid: every column; only numbers right-aligned
    TableView,      ///< a table view: every column, hidden ones too; numbers, texts, dates right
    BandedTableView ///< a banded table view: only visible columns; aligned as a table view
};

/// The kind of data a grid column shows, as far as the listing cares.
enum class ColumnType { Number, Text, DateTime, Other };

/// A grid column as the listing reads it (width in screen pixels, which are report units).
struct GridColumnInfo
{
    QString caption;
    QString fieldName;
    double width = 0;
    ColumnType type = ColumnType::Other;
    bool visible = true;
};

/// One listed column: a header label and a detail field at the same place.
struct ListingColumn
{
    int gridColumn = 0; ///< index into the grid's columns
    QString caption;
    QString fieldName;
    double left = 0;
    double width = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
};

/// Where the listing's columns go, and whether the page had to turn.
struct ListingLayout
{
    bool landscape = false;
    /// How far the footer's date and page items move right (0 when the page stayed portrait).
    double footerShift = 0;
    std::vector<ListingColumn> columns;
};

/// Gap between listed columns, left of the first column, and the footer shift of a turned page
/// (report units).
inline constexpr double listingColumnGap = 10;
inline constexpr double listingFirstLeft = 1;
inline constexpr double listingFooterShift = 328;

/// Room after a column of a print-out laid out by hand, before the next (an empty alignment when
/// there is none): 2 units, and 8 where a right-aligned column meets a left-aligned one, since a
/// figure ends where its column ends and a text begins where its column begins, and with less
/// the two (and their headings) read as one ("Valor Total Div").
inline double columnGap(Qt::Alignment column, Qt::Alignment next)
{
    return (column & Qt::AlignRight) && (next & Qt::AlignLeft) ? 8 : 2;
}

/// Lays a grid's columns out across the detail band, in grid order: each column right of the
/// last one kept, as wide as on screen. The first column that runs past a portrait band turns the
/// page to landscape; a column that still runs past the band is left out, and later narrower
/// ones may still fit.
ListingLayout layoutListing(GridKind kind,
                            const std::vector<GridColumnInfo> &columns,
                            double portraitBandWidth,
                            double landscapeBandWidth);

/// Adds the laid-out columns to a report: a bold label per column on the header band and a data
/// field under it on the detail band, neither auto-sized, named "Titulo<n>" and "Campo<n>" after
/// the grid column index.
void addListingColumns(const ListingLayout &layout, Band &columnHeader, Band &detail);

} // namespace erp::report
