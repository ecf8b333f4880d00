/*
 * Checks how grid columns are laid out as a printed listing: which are listed, where each starts,
 * how it aligns and whether the page turns landscape. A table of cases feeds one parameterized
 * test, which calls layoutListing with fixed band widths and compares the result column by column.
 * The expected positions follow one rule: the first column starts at 1, and the next starts 10
 * past the right edge of the last one listed. A separate test carries a layout on through
 * addListingColumns and reads a label and its field back from the report.
 */
#include "report/ListingLayout.h"
#include "report/Report.h"

#include <gtest/gtest.h>

using namespace erp::report;

namespace {

// The band widths given to layoutListing, in the unit of the column widths. A column fits while
// left + width is at most the band width, so 1 + 699 = 700 still fits portrait.
constexpr double portrait = 700;
constexpr double landscape = 1000;

struct Expected
{
    // Index into the case's columns, not into the listed ones; the two differ once a column is
    // dropped or hidden.
    int gridColumn;
    double left;
    Qt::Alignment alignment = Qt::AlignRight;
};

struct LayoutCase
{
    // Also becomes the suffix of the test's name, so it must be unique and hold only letters,
    // digits or underscores.
    const char *name;
    GridKind kind;
    std::vector<GridColumnInfo> columns;
    bool landscape;
    std::vector<Expected> listed;
};

GridColumnInfo number(double width, bool visible = true)
{
    return {QStringLiteral("N"), QStringLiteral("F"), width, ColumnType::Number, visible};
}

GridColumnInfo column(ColumnType type, bool visible = true)
{
    return {QStringLiteral("C"), QStringLiteral("F"), 50, type, visible};
}

const Qt::Alignment L = Qt::AlignLeft;
const Qt::Alignment R = Qt::AlignRight;

// In the case that drops columns, the second would end at 411 + 400 = 811, past 700, so the page
// turns to 1000. The third would end at 821 + 400 = 1221 and is dropped without using up its
// place: the 50-wide one takes 821, and the 200-wide one, from 881 to 1081, is dropped too.
const LayoutCase layoutCases[] = {
    {"FitsPortrait", GridKind::DbGrid, {number(100), number(200)}, false, {{0, 1}, {1, 111}}},
    {"RightEdgeOnTheBandEdgeStillFits", GridKind::DbGrid, {number(699)}, false, {{0, 1}}},
    {"TurnsLandscapeForTheColumnThatRunsPast",
     GridKind::DbGrid,
     {number(300), number(300), number(300)},
     true,
     {{0, 1}, {1, 311}, {2, 621}}},
    {"DropsWhatStillRunsPastAndFitsALaterNarrowerColumn",
     GridKind::DbGrid,
     {number(400), number(400), number(400), number(50), number(200)},
     true,
     {{0, 1}, {1, 411}, {3, 821}}},
    {"TooWideEvenLandscapeTurnsOnceAndTheNextStartsTheBand",
     GridKind::DbGrid,
     {number(1200), number(100), number(2000)},
     true,
     {{1, 1}}},
    {"DbGridAlignsOnlyNumbersRight",
     GridKind::DbGrid,
     {column(ColumnType::Number),
      column(ColumnType::Text),
      column(ColumnType::DateTime),
      column(ColumnType::Other)},
     false,
     {{0, 1, R}, {1, 61, L}, {2, 121, L}, {3, 181, L}}},
    {"TableViewAlignsTextsAndDatesRightToo",
     GridKind::TableView,
     {column(ColumnType::Number),
      column(ColumnType::Text),
      column(ColumnType::DateTime),
      column(ColumnType::Other)},
     false,
     {{0, 1, R}, {1, 61, R}, {2, 121, R}, {3, 181, L}}},
    {"TableViewListsHiddenColumns",
     GridKind::TableView,
     {column(ColumnType::Text), column(ColumnType::Text, false), column(ColumnType::Text)},
     false,
     {{0, 1}, {1, 61}, {2, 121}}},
    {"BandedViewLeavesHiddenColumnsOut",
     GridKind::BandedTableView,
     {column(ColumnType::Text), column(ColumnType::Text, false), column(ColumnType::Other)},
     false,
     {{0, 1, R}, {2, 61, L}}},
    {"DbGridListsHiddenColumns",
     GridKind::DbGrid,
     {column(ColumnType::Text, false), column(ColumnType::Text)},
     false,
     {{0, 1, L}, {1, 61, L}}},
    {"NoColumns", GridKind::DbGrid, {}, false, {}},
};

class ListingLayoutCases : public ::testing::TestWithParam<LayoutCase>
{};

void PrintTo(const LayoutCase &c, std::ostream *os)
{
    *os << c.name;
}

TEST_P(ListingLayoutCases, PlacesColumns)
{
    const LayoutCase &c = GetParam();
    const ListingLayout layout = layoutListing(c.kind, c.columns, portrait, landscape);
    EXPECT_EQ(c.landscape, layout.landscape);
    // A landscape layout reports a footer shift of 328, a portrait one none.
    EXPECT_EQ(c.landscape ? 328.0 : 0.0, layout.footerShift);
    // Has to stop the test on a mismatch, as the loop indexes layout.columns by the expected
    // count.
    ASSERT_EQ(c.listed.size(), layout.columns.size());
    for (size_t i = 0; i < c.listed.size(); ++i) {
        SCOPED_TRACE(i);
        const ListingColumn &got = layout.columns[i];
        const GridColumnInfo &source = c.columns[size_t(c.listed[i].gridColumn)];
        EXPECT_EQ(c.listed[i].gridColumn, got.gridColumn);
        EXPECT_DOUBLE_EQ(c.listed[i].left, got.left);
        EXPECT_DOUBLE_EQ(source.width, got.width);
        EXPECT_EQ(c.listed[i].alignment, got.alignment);
    }
}

INSTANTIATE_TEST_SUITE_P(Listing,
                         ListingLayoutCases,
                         ::testing::ValuesIn(layoutCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ListingColumns, HeaderLabelAndDetailFieldShareThePlace)
{
    // The first column spans 1 to 61, so the second starts at 71.
    const std::vector<GridColumnInfo> grid = {
        {QStringLiteral("Empresa"), QStringLiteral("CODIGO_EMPRESA"), 60, ColumnType::Number},
        {QStringLiteral("Descrição"), QStringLiteral("DESCRICAO"), 250, ColumnType::Text},
    };
    Report report;
    report.columnHeader().setHeight(20);
    report.detail().setHeight(17);
    addListingColumns(layoutListing(GridKind::DbGrid, grid, portrait, landscape),
                      report.columnHeader(),
                      report.detail());

    // The names end in the column's zero-based index, so 1 is the second column.
    auto *label = report.find<Label>(QStringLiteral("Titulo1"));
    auto *field = report.find<DataField>(QStringLiteral("Campo1"));
    ASSERT_TRUE(label && field);
    EXPECT_EQ(QStringLiteral("Descrição"), label->text());
    EXPECT_TRUE(label->font().bold());
    EXPECT_FALSE(label->autoSize());
    EXPECT_EQ(QStringLiteral("DESCRICAO"), field->fieldName());
    // Label and field share left and width; each takes its height from its own band.
    EXPECT_EQ(QRectF(71, 0, 250, 20), label->geometry());
    EXPECT_EQ(QRectF(71, 0, 250, 17), field->geometry());
    EXPECT_EQ(Qt::Alignment(Qt::AlignLeft), field->alignment());
    EXPECT_EQ(Qt::Alignment(Qt::AlignRight),
              report.find<DataField>(QStringLiteral("Campo0"))->alignment());
}

} // namespace
