/*
 * Turns a grid's columns into a printed listing in two separate steps. layoutListing only
 * computes: it walks the columns once from left to right and records positions, alignments and
 * whether the page must turn. addListingColumns then creates a label and a field for each kept
 * column. It reads nothing but the columns, so applying the landscape flag and the footer shift to
 * the page is left to the caller.
 */
#include "report/ListingLayout.h"

#include "report/Report.h"

namespace erp::report {

namespace {

Qt::Alignment alignmentOf(GridKind kind, ColumnType type)
{
    if (type == ColumnType::Number)
        return Qt::AlignRight;
    const bool viewAlignsMore = kind != GridKind::DbGrid;
    if (viewAlignsMore && (type == ColumnType::Text || type == ColumnType::DateTime))
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

} // namespace

ListingLayout layoutListing(GridKind kind,
                            const std::vector<GridColumnInfo> &columns,
                            double portraitBandWidth,
                            double landscapeBandWidth)
{
    ListingLayout layout;
    double bandWidth = portraitBandWidth;
    for (size_t i = 0; i < columns.size(); ++i) {
        const GridColumnInfo &column = columns[i];
        if (kind == GridKind::BandedTableView && !column.visible)
            continue;
        ListingColumn listed;
        // This is the index in the whole grid, counting skipped columns, so element names built
        // from it can have gaps.
        listed.gridColumn = int(i);
        listed.caption = column.caption;
        listed.fieldName = column.fieldName;
        listed.width = column.width;
        listed.alignment = alignmentOf(kind, column.type);
        // Measured from the last column kept, so a skipped one leaves no hole. With widths 100 and
        // 50 the lefts are 1 and 111 (1 + 100 + 10).
        listed.left = layout.columns.empty() ? listingFirstLeft
                                             : layout.columns.back().left
                                                   + layout.columns.back().width + listingColumnGap;
        const double right = listed.left + listed.width;
        // The turn happens once, and the same column is then tested again against the wider band.
        // With bands of 700 and 1000, a column ending at 750 turns the page and stays, while one
        // ending at 1100 is dropped, though the page remains landscape.
        if (right > bandWidth && !layout.landscape) {
            layout.landscape = true;
            layout.footerShift = listingFooterShift;
            bandWidth = landscapeBandWidth;
        }
        if (right > bandWidth)
            continue;
        layout.columns.push_back(std::move(listed));
    }
    return layout;
}

void addListingColumns(const ListingLayout &layout, Band &columnHeader, Band &detail)
{
    for (const ListingColumn &column : layout.columns) {
        // Heights are read now, so both bands need theirs before this call; a height of 0 makes
        // the text one line high.
        const double height = columnHeader.height();
        auto &label = columnHeader.add<Label>(QStringLiteral("Titulo%1").arg(column.gridColumn));
        label.setText(column.caption);
        label.setGeometry(column.left, 0, column.width, height);
        label.setAlignment(column.alignment);
        QFont bold = label.font();
        bold.setBold(true);
        label.setFont(bold);

        auto &field = detail.add<DataField>(QStringLiteral("Campo%1").arg(column.gridColumn));
        field.setFieldName(column.fieldName);
        field.setGeometry(column.left, 0, column.width, detail.height());
        field.setAlignment(column.alignment);
    }
}

} // namespace erp::report
