/*
 * Exercises the grid against a small database table: a test defines columns, opens the query, then
 * looks at the grid through its model, its header or painted images, and at the query for the
 * effect of edits and clicks. Grid and dataset share the current record and the values, so many
 * checks change one side and read the other. Columns are added before the query is opened, since a
 * grid that has none takes them from the fields. Errors raised while editing are collected in a
 * list by the exception handler the fixture installs.
 */
#include "ui/Grid.h"

#include "core/Format.h"
#include "db/DatasetModel.h"
#include "db/Query.h"
#include "support/DbTest.h"
#include "support/LayoutCheck.h"
#include "ui/Handlers.h"
#include "ui/Scale.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using erp::Value;
using erp::db::DataSetState;
using erp::db::Query;
using erp::ui::Grid;
using erp::ui::GridColumn;
using erp::ui::SummaryKind;

namespace {

// Provides a three-row item table, a query with cached updates and a grid bound to it. The query
// is left closed, so that each test can still add columns or replace the SQL before opening it.
class GridTest : public erp::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        schema();
        exec(QStringLiteral("CREATE TABLE item (id integer PRIMARY KEY, nome varchar(30), "
                            "peso numeric(12,3), flag integer)"));
        // The weights cover a value with thousands and decimals, a whole number and a NULL, which
        // display, sum and edit differently. The flags alternate 1, 0, 1 for the check box tests.
        exec(QStringLiteral("INSERT INTO item VALUES (1, 'Alcatra', 1234.5, 1), "
                            "(2, 'Picanha', 10, 0), (3, 'Maminha', NULL, 1)"));
        query = std::make_unique<Query>(&db());
        query->setSqlText(QStringLiteral("SELECT id, nome, peso, flag FROM item ORDER BY id"));
        query->setCachedUpdates(true);
        // The key is matched by its old value and is not among the columns written.
        update.modifySql = {QStringLiteral(
                                "UPDATE item SET nome = :nome, peso = :peso, flag = :flag"),
                            QStringLiteral("WHERE id = :OLD_id")};
        query->setUpdateObject(&update);
        grid = std::make_unique<Grid>();
        grid->setDataSet(query.get());
        // The handler captures this fixture, so the previous one is kept and put back in TearDown
        // before the fixture is destroyed.
        previousHandler = erp::ui::setExceptionHandler(
            [this](std::exception_ptr e) { errors.append(erp::ui::exceptionText(e)); });
    }

    void TearDown() override
    {
        erp::ui::setExceptionHandler(previousHandler);
        // The grid goes before the query it was given as a bare pointer, and the query before the
        // base class takes down the database it works on.
        grid.reset();
        query.reset();
        DbTest::TearDown();
    }

    // Rows and columns count from zero. A cell without a display value gives an empty string.
    QString display(int row, int column) const
    {
        return grid->model()->index(row, column).data(Qt::DisplayRole).toString();
    }

    // The query receives the address of this object, so it must live at least as long as the query
    // does.
    erp::db::UpdateSql update;
    std::unique_ptr<Query> query;
    std::unique_ptr<Grid> grid;
    erp::ui::ExceptionHandler previousHandler;
    QStringList errors;
};

TEST_F(GridTest, ColumnsShowTheirFieldsByMaskAndAlignment)
{
    // The field name is given in capitals although the table has it in lower case; the lookup
    // ignores case, as the "Alcatra" check below confirms.
    grid->addColumn(QStringLiteral("NOME"),
                    QStringLiteral("Produto"),
                    120,
                    QStringLiteral("colNome"));
    GridColumn *peso = grid->addColumn(QStringLiteral("peso"), QStringLiteral("Peso"), 84);
    // In a mask the comma stands for grouping and the point for decimals, whatever the output
    // uses: 1234.5 comes out as "1.234,50".
    peso->setDisplayFormat(QStringLiteral("##,###,##0.00"));
    peso->setBackground(QColor(169, 225, 235));
    query->open();
    // Watches the model for as long as it lives and aborts the run if the model breaks the item
    // model contract, so no expectation of its own is needed.
    QAbstractItemModelTester tester(grid->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);

    ASSERT_EQ(grid->model()->rowCount(), 3);
    ASSERT_EQ(grid->model()->columnCount(), 2);
    EXPECT_EQ(grid->columnByName(QStringLiteral("colNome")), grid->column(0));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Peso"));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignCenter));
    EXPECT_EQ(display(0, 0), QStringLiteral("Alcatra"));
    EXPECT_EQ(display(0, 1), QStringLiteral("1.234,50"));
    // A NULL weight is shown as nothing, not as "0,00".
    EXPECT_EQ(display(2, 1), QString());
    // The edit role hands out the number itself, untouched by the mask.
    EXPECT_EQ(grid->model()->index(0, 1).data(Qt::EditRole).toDouble(), 1234.5);
    // The value can hold vertical alignment bits too, so the horizontal one is tested with a bit
    // mask instead of for equality.
    EXPECT_TRUE(grid->model()->index(0, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    EXPECT_TRUE(grid->model()->index(0, 0).data(Qt::TextAlignmentRole).toInt() & Qt::AlignLeft);
    EXPECT_EQ(grid->model()->index(1, 1).data(Qt::BackgroundRole).value<QColor>(),
              QColor(169, 225, 235));
    EXPECT_EQ(grid->horizontalHeader()->sectionSize(0), erp::ui::scaledWidth(120, grid.get()));
}

TEST_F(GridTest, WithoutDefinedColumnsEveryVisibleFieldIsAColumn)
{
    query->open();
    ASSERT_EQ(grid->columnCount(), 4);
    // The name reads back in capitals although the SELECT wrote it in lower case, and it also
    // serves as the caption when no column was defined.
    EXPECT_EQ(grid->column(1)->fieldName(), QStringLiteral("NOME"));
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("NOME"));

    // Reopening rebuilds them, following the fields' visibility.
    query->fieldByName(QStringLiteral("flag")).setVisible(false);
    query->close();
    query->open();
    // A field that is not visible still gets a column, only a hidden one. The count stays at four
    // and the positions of the other columns do not shift.
    ASSERT_EQ(grid->columnCount(), 4);
    EXPECT_TRUE(grid->isColumnHidden(3));
    EXPECT_FALSE(grid->isColumnHidden(2));
}

TEST_F(GridTest, FooterSummariesFollowTheRecords)
{
    // Text before the number format is copied as it stands, so three records give "Total:3".
    grid->addColumn(QStringLiteral("id"), QStringLiteral("Código"))
        ->setFooterSummary(SummaryKind::Count, QStringLiteral("Total:,0"));
    grid->addColumn(QStringLiteral("peso"), QStringLiteral("Peso"))
        ->setFooterSummary(SummaryKind::Sum, QStringLiteral("##,###,##0.0"));
    grid->addColumn(QStringLiteral("nome"), QStringLiteral("Nome"));
    grid->setFooterVisible(true);
    query->open();

    EXPECT_EQ(grid->footerText(0), QStringLiteral("Total:3"));
    // 1234.5 + 10 = 1244.5; the NULL weight adds nothing.
    EXPECT_EQ(grid->footerText(1), QStringLiteral("1.244,5"));
    EXPECT_EQ(grid->footerText(2), QString());

    // On screen the footer closes the rows' area at its bottom.
    grid->resize(400, 200);
    grid->show();
    // The footer is placed while the show and layout events are handled, so its geometry means
    // nothing before this call.
    QApplication::processEvents();
    auto *footer = grid->findChild<QWidget *>(QStringLiteral("GridFooter"));
    ASSERT_NE(footer, nullptr);
    EXPECT_TRUE(footer->isVisible());
    EXPECT_GT(footer->height(), 0);
    // Both bottoms coincide: the footer lies over the lowest strip of the viewport instead of
    // below it, which is why scrolling has to allow for its height.
    EXPECT_EQ(grid->viewport()->geometry().bottom(), footer->geometry().bottom());
    EXPECT_FALSE(grid->grab().isNull());

    grid->setReadOnly(false);
    // The text is read with a decimal comma, turning 10 into 20.5. The sum then becomes 1234.5 +
    // 20.5 = 1255, written "1.255,0".
    ASSERT_TRUE(grid->model()->setData(grid->model()->index(1, 1), QStringLiteral("20,5")));
    query->post();
    EXPECT_EQ(query->fieldByName(QStringLiteral("peso")).asFloat(), 20.5);
    EXPECT_EQ(grid->footerText(1), QStringLiteral("1.255,0"));

    query->close();
    query->setSqlText(QStringLiteral("SELECT id, nome, peso, flag FROM item WHERE id < 0"));
    query->open();
    // With no records a count still has an answer, zero, while a sum has none and leaves its cell
    // empty.
    EXPECT_EQ(grid->footerText(0), QStringLiteral("Total:0"));
    EXPECT_EQ(grid->footerText(1), QString()); // nothing to sum
}

TEST_F(GridTest, CurrentRowFollowsTheDatasetBothWays)
{
    grid->addColumn(QStringLiteral("id"), QStringLiteral("Código"));
    grid->addColumn(QStringLiteral("nome"), QStringLiteral("Nome"));
    query->open();
    EXPECT_EQ(grid->currentIndex().row(), 0);

    // Record numbers start at zero like the rows, so 2 is the third record in both.
    query->setRecNo(2);
    EXPECT_EQ(grid->currentIndex().row(), 2);

    // The other direction: moving the grid's current cell moves the dataset, and the fields then
    // read from that record.
    grid->setCurrentIndex(grid->model()->index(1, 1));
    EXPECT_EQ(query->recNo(), 1);
    EXPECT_EQ(query->fieldByName(QStringLiteral("nome")).asString(), QStringLiteral("Picanha"));
}

TEST_F(GridTest, EditsGoToTheDatasetAndBadInputIsRefused)
{
    GridColumn *peso = grid->addColumn(QStringLiteral("peso"), QStringLiteral("Peso"));
    GridColumn *flag = grid->addColumn(QStringLiteral("flag"), QStringLiteral("..."));
    flag->setCheckBox();
    query->open();
    QAbstractItemModel *model = grid->model();

    // Read-only: nothing is editable, not even the check box.
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->flags(model->index(0, 1)) & Qt::ItemIsUserCheckable);

    // Only the selection column editable, as the pickers have it.
    flag->setEditing(erp::ui::ColumnEditing::Editable);
    // A column's own editing setting overrides the grid's read-only state, and the weight column
    // beside it stays locked.
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    ASSERT_TRUE(model->flags(model->index(0, 1)) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(model->index(0, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_EQ(model->index(1, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // The box replaces the text; otherwise the stored 1 would be written next to it.
    EXPECT_TRUE(model->index(0, 1).data(Qt::DisplayRole).toString().isEmpty());

    int changes = 0;
    // Any column other than flag adds 100, so a total of exactly 1 proves both a single call and
    // the right column.
    grid->onValueChanged = [&](GridColumn *c) { changes += c == flag ? 1 : 100; };
    // The dataset is on the first record here. Ticking a box in the third row has to move it there
    // first, then store 0 for the unchecked state.
    ASSERT_TRUE(model->setData(model->index(2, 1), int(Qt::Unchecked), Qt::CheckStateRole));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(query->state(), DataSetState::Browse); // a tick is posted at once
    EXPECT_EQ(query->recNo(), 2);
    EXPECT_EQ(query->fieldByName(QStringLiteral("flag")).asInteger(), 0);
    // Posting ends the edit of the record, but with cached updates the change is still waiting in
    // the query to be applied.
    EXPECT_TRUE(query->updatesPending());

    grid->setReadOnly(false);
    // Text that is no number makes setData return false. The exception goes to the installed
    // handler instead of the caller, and the edit is abandoned: the old value is back and the
    // dataset is browsing again.
    EXPECT_FALSE(model->setData(model->index(0, 0), QStringLiteral("12x")));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("12x")));
    EXPECT_EQ(grid->gridModel()->value(0, 0).toDouble(), 1234.5);
    // An editor starts from text without grouping, "1234,5", even though a display mask would
    // write the same number as "1.234,50".
    EXPECT_EQ(grid->gridModel()->editText(0, 0), QStringLiteral("1234,5"));
    EXPECT_EQ(query->state(), DataSetState::Browse);

    // A typed number in the module's own notation.
    ASSERT_TRUE(model->setData(model->index(1, 0), QStringLiteral("1.000,25")));
    // The point is taken as grouping and the comma as decimal, giving 1000.25. The field reads the
    // current record, so recNo is checked before its value.
    EXPECT_EQ(query->recNo(), 1);
    EXPECT_EQ(peso->field()->asFloat(), 1000.25);
}

TEST_F(GridTest, EnterMovesAcrossVisibleColumnsAndWraps)
{
    grid->addColumn(QStringLiteral("id"), QStringLiteral("Código"));
    grid->addColumn(QStringLiteral("nome"), QStringLiteral("Nome"))->setVisible(false);
    grid->addColumn(QStringLiteral("peso"), QStringLiteral("Peso"));
    query->open();
    // The middle column is hidden, so the step from 0 lands on 2, and the next one wraps to 0. The
    // wrap stays in the same row.
    grid->setSelectedIndex(0);
    grid->selectNextColumn();
    EXPECT_EQ(grid->selectedIndex(), 2);
    grid->selectNextColumn();
    EXPECT_EQ(grid->selectedIndex(), 0);
    EXPECT_EQ(grid->currentIndex().row(), 0);
}

TEST_F(GridTest, TitleClickAndBandsAndSortMarks)
{
    // A second grid on the same query. Being local, it is gone before TearDown frees the query.
    Grid banded(nullptr, Grid::Kind::BandedTableView);
    banded.setDataSet(query.get());
    // addBand returns the number by which columns join the band and by which the band is shown or
    // hidden later.
    const int fixo = banded.addBand(QStringLiteral(""));
    const int loja = banded.addBand(QStringLiteral("Distribuição"));
    banded.addColumn(QStringLiteral("nome"), QStringLiteral("Produto"))->setBand(fixo);
    GridColumn *q1 = banded.addColumn(QStringLiteral("peso"), QStringLiteral("Loja 1"));
    q1->setBand(loja);
    query->open();
    EXPECT_FALSE(banded.isColumnHidden(1));
    // The column follows its band although its own visibility was never touched, and it returns
    // with it.
    banded.setBandVisible(loja, false);
    EXPECT_TRUE(banded.isColumnHidden(1));
    banded.setBandVisible(loja, true);
    EXPECT_FALSE(banded.isColumnHidden(1));

    QSignalSpy clicks(&banded, &Grid::titleClicked);
    // Emitting the header's signal stands in for a mouse click on the title. It is delivered at
    // once, so the spy can be read on the next line.
    emit banded.horizontalHeader()->sectionClicked(1);
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks.first().first().value<GridColumn *>(), q1);

    // Every drawn cell passes through the custom-draw hook.
    int drawn = 0;
    banded.onCustomDrawCell = [&](int, GridColumn *, erp::ui::CellStyle &style) {
        ++drawn;
        style.text = Qt::red;
    };
    banded.resize(300, 200);
    // Grabbing paints the widget even though it was never shown, and that painting is what calls
    // the hook.
    EXPECT_FALSE(banded.grab().isNull());
    EXPECT_GT(drawn, 0);

    // The column's sort mark is displayed by the header's own indicator, so section and direction
    // are read from there.
    q1->setSortOrder(erp::ui::ColumnSort::Descending);
    EXPECT_TRUE(banded.horizontalHeader()->isSortIndicatorShown());
    EXPECT_EQ(banded.horizontalHeader()->sortIndicatorSection(), 1);
    EXPECT_EQ(banded.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
}

// A grid with a footer comes to rest at every height around the one where its rows just fit:
// there the footer's strip decides whether the vertical scroll bar shows, and the bar's coming
// and going once fed the grid's layout forever. The last row scrolls out from under the footer.
TEST_F(GridTest, FooterGridComesToRestAtEveryHeight)
{
    // Twelve generated rows, which makes 11 the index of the last one in the scrolling checks.
    query->setSqlText(QStringLiteral("SELECT g AS id, 'Produto ' || g AS nome, g * 1.5 AS peso, "
                                     "0 AS flag FROM generate_series(1, 12) g"));
    grid->addColumn(QStringLiteral("id"), QStringLiteral("Código"), 60);
    grid->addColumn(QStringLiteral("nome"), QStringLiteral("Nome"), 150);
    grid->addColumn(QStringLiteral("peso"), QStringLiteral("Peso"), 80)
        ->setFooterSummary(SummaryKind::Sum, QStringLiteral("##,###,##0.0"));
    grid->setFooterVisible(true);
    query->open();
    grid->resize(400, 200);
    grid->show();
    // Row and footer heights are measured below, so the first layout has to be finished before
    // that.
    ASSERT_TRUE(erp::test::layoutSettles(grid.get()));
    auto *footer = grid->findChild<QWidget *>(QStringLiteral("GridFooter"));
    ASSERT_NE(footer, nullptr);
    const int rows = grid->verticalHeader()->length();
    // delta is how much taller the viewport is than all rows together. With a footer of 20 pixels
    // it runs from -23 to 3, one pixel at a time.
    for (int delta = -footer->height() - 3; delta <= 3; ++delta) {
        SCOPED_TRACE(delta);
        // The grid is resized so that its viewport becomes rows + delta high; the title and frame
        // around it are carried along. With a grid of 200, a viewport of 170, rows of 240 and
        // delta -3, the new height is 267 and the viewport 237.
        grid->resize(grid->width(), grid->height() + rows + delta - grid->viewport()->height());
        EXPECT_TRUE(erp::test::layoutSettles(grid.get()));
        grid->scrollTo(grid->model()->index(11, 0));
        // The cell's rectangle is relative to the viewport and the footer's to the grid, so the
        // viewport's top is subtracted before they are compared.
        EXPECT_LE(grid->visualRect(grid->model()->index(11, 0)).bottom(),
                  footer->geometry().top() - grid->viewport()->geometry().top());
    }
}

// Widths are given in the design font's pixels: shown scaled to the grid's font, never narrower
// than the caption; a width the user drags is kept, in design pixels as well.
TEST_F(GridTest, ColumnWidthsScaleAndHoldTheirCaptions)
{
    GridColumn *estreita = grid->addColumn(QStringLiteral("nome"),
                                           QStringLiteral("Nome Fantasia do Cliente"),
                                           20);
    GridColumn *larga = grid->addColumn(QStringLiteral("peso"), QStringLiteral("Peso"), 120);
    query->open();
    QHeaderView *header = grid->horizontalHeader();
    // The requested 20 is kept as the design width even though the caption forces a wider column
    // on screen.
    EXPECT_EQ(estreita->designWidth(), 20);
    EXPECT_GE(estreita->width(), erp::ui::captionWidth(estreita->caption(), header->font(), header));
    EXPECT_EQ(larga->designWidth(), 120);
    EXPECT_EQ(larga->width(), erp::ui::scaledWidth(120, grid.get()));
    // A large width is used because scaling gives whole pixels: half a pixel in 1000 changes the
    // ratio by 0.0005, within the tolerance.
    EXPECT_NEAR(erp::ui::scaledWidth(1000, grid.get()) / 1000.0,
                erp::ui::fontScale(grid->font()),
                0.001);

    // Resizing the section through the header has the effect of a drag. The 40 screen pixels are
    // divided by the font scale: at a scale of 1.25 they add 32 design pixels, making 152. The
    // tolerance of 1 absorbs rounding.
    header->resizeSection(1, larga->width() + 40);
    EXPECT_EQ(larga->width(), erp::ui::scaledWidth(120, grid.get()) + 40);
    EXPECT_NEAR(larga->designWidth(), 120 + 40 / erp::ui::fontScale(grid->font()), 1);
}

// A figure's width is kept from one opening to the next, but only while the formats that write it
// stay: a changed date format is measured again.
TEST_F(GridTest, FiguresAreMeasuredAgainWhenTheirFormatChanges)
{
    // Adding the id to the date gives three consecutive days, cast to timestamps so that the
    // column is written by the date format.
    query->setSqlText(QStringLiteral("SELECT id, nome, peso, flag, "
                                     "CAST(date '2024-03-05' + id AS timestamp) AS dia "
                                     "FROM item ORDER BY id"));
    GridColumn *dia = grid->addColumn(QStringLiteral("dia"), QStringLiteral("Dia"), 10);
    // A copy, not a reference: the settings are changed in place below and have to be put back
    // from it.
    const erp::FormatSettings antes = erp::formatSettings();
    // Column widths are measured when the dataset opens, so a new format has to be followed by
    // closing and reopening before the width is read.
    const auto largura = [&](const QString &formato) {
        erp::formatSettings().shortDateFormat = formato;
        query->close();
        query->open();
        return dia->width();
    };
    const int curta = largura(antes.shortDateFormat);
    const int longa = largura(QStringLiteral("dddd, d 'de' mmmm 'de' yyyy"));
    // Going back to the first format must give the first width again, so the column does not stay
    // as wide as the longest text it ever held.
    const int deNovo = largura(antes.shortDateFormat);
    // These settings are shared by the whole program; left changed, they would affect the tests
    // that run afterwards.
    erp::formatSettings() = antes;
    EXPECT_GT(longa, curta);
    EXPECT_EQ(deNovo, curta);
}

} // namespace

// Rows are marked by Ctrl+click in the order the user marks them; a plain click clears the marks,
// reopening the dataset drops them, and code can mark every shown row or none.
TEST_F(GridTest, CtrlClickMarksRowsInTheOrderMarked)
{
    grid->setMultiSelect(true);
    grid->resize(400, 200);
    grid->show();
    query->open();
    // Clicks the middle of the row's cell in column 1. visualRect is in viewport coordinates, so
    // the event is sent to the viewport and not to the grid.
    auto clique = [&](int row, Qt::KeyboardModifiers modificadores) {
        const QRect celula = grid->visualRect(grid->model()->index(row, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modificadores, celula.center());
    };
    clique(2, Qt::ControlModifier);
    clique(0, Qt::ControlModifier);
    // The list keeps the order of the clicks, not of the rows, and the last row clicked is also
    // the current record.
    EXPECT_EQ(grid->selectedRecords(), (QList<int>{2, 0}));
    EXPECT_EQ(query->recNo(), 0);
    EXPECT_TRUE(grid->isRecordSelected(2));
    // Ctrl+click on a marked row takes away that mark and leaves the others.
    clique(2, Qt::ControlModifier);
    EXPECT_EQ(grid->selectedRecords(), QList<int>{0});
    clique(1, Qt::NoModifier);
    EXPECT_TRUE(grid->selectedRecords().isEmpty());
    EXPECT_EQ(query->recNo(), 1);

    // Ids 1 and 3 remain shown. The result is {0, 2} and not {0, 1}, so marks hold record numbers
    // of the dataset, not positions among the shown rows.
    grid->setColumnFilter(0, {Value(1), Value(3)});
    grid->selectAllRecords();
    EXPECT_EQ(grid->selectedRecords(), (QList<int>{0, 2}));
    query->close();
    query->open();
    EXPECT_TRUE(grid->selectedRecords().isEmpty());
    grid->toggleRecordSelection(1);
    grid->clearRecordSelection();
    EXPECT_TRUE(grid->selectedRecords().isEmpty());

    // without multi-selection Ctrl+click marks nothing
    grid->setMultiSelect(false);
    clique(1, Qt::ControlModifier);
    EXPECT_TRUE(grid->selectedRecords().isEmpty());
}

// The new-item row sits between the titles and the rows and calls its handler when clicked; a
// column's cell button makes its cell current and calls the grid's handler with the column.
TEST_F(GridTest, NewItemRowAndCellButton)
{
    grid->addColumn(QStringLiteral("id"), QStringLiteral("Id"), 60);
    GridColumn *nome = grid->addColumn(QStringLiteral("nome"), QStringLiteral("Nome"), 160);
    grid->resize(400, 200);
    grid->show();
    query->open();
    int novos = 0;
    grid->onNewItemRow = [&] { ++novos; };
    // Setting a text is what creates the row; setting an empty one at the end of the test removes
    // it, and newItemRow then returns null.
    grid->setNewItemRowText(QStringLiteral("Clique aqui para incluir um novo registro"));
    QWidget *linha = grid->newItemRow();
    ASSERT_NE(linha, nullptr);
    // Lets the layout make room for the new row before its position is compared with the titles
    // and the viewport.
    QCoreApplication::processEvents();
    // Under the titles and over the first row, never covering either.
    EXPECT_GE(linha->geometry().top(), grid->horizontalHeader()->geometry().bottom());
    EXPECT_LE(linha->geometry().bottom(), grid->viewport()->geometry().top());
    QTest::mouseClick(linha, Qt::LeftButton, Qt::NoModifier, linha->rect().center());
    EXPECT_EQ(novos, 1);

    nome->setButton(true);
    GridColumn *clicada = nullptr;
    grid->onButtonClick = [&](GridColumn *c) { clicada = c; };
    // The third row is chosen because the dataset is elsewhere, so a record number of 2 afterwards
    // shows that the button click moved it.
    const QModelIndex celula = grid->model()->index(2, 1);
    const QRect botao = grid->cellButtonRect(celula);
    ASSERT_FALSE(botao.isEmpty());
    // A column without a button has an empty rectangle.
    EXPECT_TRUE(grid->cellButtonRect(grid->model()->index(2, 0)).isEmpty());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, botao.center());
    EXPECT_EQ(clicada, nome);
    EXPECT_EQ(query->recNo(), 2);
    // Elsewhere in the cell the click is a plain one.
    clicada = nullptr;
    // Three pixels in from the cell's corner is clear of the button: the handler stays silent, yet
    // the record still changes.
    const QRect texto = grid->visualRect(grid->model()->index(1, 1));
    QTest::mouseClick(grid->viewport(),
                      Qt::LeftButton,
                      Qt::NoModifier,
                      texto.topLeft() + QPoint(3, 3));
    EXPECT_EQ(clicada, nullptr);
    EXPECT_EQ(query->recNo(), 1);

    grid->setNewItemRowText(QString());
    EXPECT_EQ(grid->newItemRow(), nullptr);
}

// The grid draws a cell whose text fits by itself; it must come out as the style draws it:
// left and right alignment, a coloured column, an empty cell, a text cut short (the style's own)
// and the focus frame on the current cell.
TEST_F(GridTest, CellsLookAsTheStyleDrawsThem)
{
    grid->addColumn(QStringLiteral("nome"), QStringLiteral("Produto"), 120);
    // The same field a second time, in a column too narrow for its text, so that the shortened
    // form is compared as well.
    grid->addColumn(QStringLiteral("nome"), QStringLiteral("Curto"), 24);
    GridColumn *peso = grid->addColumn(QStringLiteral("peso"), QStringLiteral("Peso"), 84);
    peso->setDisplayFormat(QStringLiteral("##,###,##0.00"));
    peso->setBackground(QColor(169, 225, 235));
    query->open();
    grid->resize(400, 160);
    grid->show();
    // The focus frame is drawn on a focused grid in an active window, so both are arranged before
    // the first picture.
    grid->activateWindow();
    grid->setFocus();
    // (a coloured cell that is current keeps its colour, the grid's own choice: not compared)
    grid->setCurrentIndex(grid->model()->index(1, 0));
    QApplication::processEvents();
    const QImage ours = grid->viewport()->grab().toImage();
    // Just the delegate changes between the two pictures; size, data and current cell stay the
    // same, so any difference comes from how cells are drawn.
    QAbstractItemDelegate *own = grid->itemDelegate();
    QStyledItemDelegate style;
    grid->setItemDelegate(&style);
    const QImage theStyles = grid->viewport()->grab().toImage();
    // The view does not own its delegate, so the grid's own is put back before the local one is
    // destroyed.
    grid->setItemDelegate(own);
    EXPECT_EQ(ours, theStyles);
}

// The grid's scroll bars keep their last picture between paints: at every step a bar must look as
// a grid's bar drawn for the first time in the same place, so a moved, re-ranged or resized bar
// is drawn anew.
TEST_F(GridTest, ScrollBarsLookAsDrawnAfresh)
{
    // Forty rows and two columns of 300 pixels in a 300 by 160 grid make both scroll bars appear.
    query->setSqlText(QStringLiteral("SELECT g AS id, 'Produto ' || g AS nome, g * 1.5 AS peso, "
                                     "0 AS flag FROM generate_series(1, 40) g"));
    grid->addColumn(QStringLiteral("id"), QStringLiteral("Código"), 300);
    grid->addColumn(QStringLiteral("nome"), QStringLiteral("Nome"), 300);
    query->open();
    grid->resize(300, 160);
    grid->show();
    ASSERT_TRUE(erp::test::layoutSettles(grid.get()));

    // Takes an unpainted bar from a new grid, gives it the place and state of the tested one, and
    // compares the two images.
    const auto lookAlike = [this](QScrollBar *bar) {
        Grid other;
        QScrollBar *fresh = bar->orientation() == Qt::Horizontal ? other.horizontalScrollBar()
                                                                 : other.verticalScrollBar();
        fresh->setParent(grid.get());
        fresh->setGeometry(QRect(bar->mapTo(grid.get(), QPoint(0, 0)), bar->size()));
        // The range is set before the value, because a scroll bar clamps its value to the range it
        // has at that moment.
        fresh->setRange(bar->minimum(), bar->maximum());
        fresh->setPageStep(bar->pageStep());
        fresh->setSingleStep(bar->singleStep());
        fresh->setValue(bar->value());
        fresh->setEnabled(bar->isEnabled());
        fresh->show();
        const bool same = bar->grab().toImage() == fresh->grab().toImage();
        // The bar was moved under the tested grid, where it would otherwise stay on top of the
        // real one during the next step.
        delete fresh;
        return same;
    };
    // The steps run in order and build on each other. From a maximum of 100 the value goes to 50,
    // then 100, and doubling the range leaves it halfway in 0 to 200. The second step changes
    // nothing, so that the kept picture itself is compared.
    const struct
    {
        const char *step;
        std::function<void(QScrollBar *)> change;
    } steps[] = {
        {"first paint", [](QScrollBar *) {}},
        {"painted again", [](QScrollBar *) {}},
        {"moved", [](QScrollBar *b) { b->setValue(b->maximum() / 2); }},
        {"moved to the end", [](QScrollBar *b) { b->setValue(b->maximum()); }},
        {"longer range", [](QScrollBar *b) { b->setRange(0, b->maximum() * 2); }},
        {"resized", [this](QScrollBar *) { grid->resize(360, 200); }},
        {"disabled", [](QScrollBar *b) { b->setEnabled(false); }},
    };
    for (QScrollBar *bar : {grid->horizontalScrollBar(), grid->verticalScrollBar()}) {
        SCOPED_TRACE(bar->orientation() == Qt::Horizontal ? "horizontal" : "vertical");
        ASSERT_TRUE(bar->isVisible());
        const QImage before = bar->grab().toImage();
        for (const auto &step : steps) {
            SCOPED_TRACE(step.step);
            step.change(bar);
            // Resizing and other pending changes take effect here, before the bar's state is
            // copied for the comparison.
            QApplication::processEvents();
            EXPECT_TRUE(lookAlike(bar));
        }
        // The steps must have changed the bar visibly; without this, two pictures that never
        // change would pass all the comparisons above.
        EXPECT_NE(bar->grab().toImage(), before);
    }
}
