/*
 * Drives a preview widget the way a user would: moving between pages, zooming, scrolling and
 * looking at what is painted. The fixture shows a five-page document in an 800 by 600 window and
 * records the page-changed signals, so a test can compare its calls with the signals that follow.
 * Page numbers count from 1, and 0 stands for an empty document. Requests outside the range end on
 * the nearest page.
 */
#include "report/ReportPreview.h"
#include "report/Report.h"
#include "report/RowSource.h"

#include <QScrollBar>

#include <gtest/gtest.h>

using namespace erp::report;

namespace {

Document pages(int count)
{
    Report report;
    auto &label = report.pageHeader().add<Label>("Numero");
    label.setGeometry(0, 0, 300, 40);
    QFont big = label.font();
    big.setPointSize(24);
    label.setFont(big);
    int page = 0;
    // Runs once per page header, so the headings go from Folha 1 up to the page count. It captures
    // locals by reference, which holds because render finishes before they go out of scope.
    report.pageHeader().beforePrint = [&] { label.setText(QString("Folha %1").arg(++page)); };
    report.pageHeader().setHeight(40);
    report.detail().setHeight(900); // one record per page
    MemoryRowSource source({"N"});
    for (int i = 0; i < count; ++i)
        source.addRow({i});
    return report.render(&source);
}

class ReportPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        preview.resize(800, 600);
        preview.show();
        // Connected before setDocument so that the arrival on page 1 is recorded too; it is the
        // first entry expected in shown by NavigatesWithinThePages.
        QObject::connect(&preview, &ReportPreview::currentPageChanged, [this](int page) {
            shown.push_back(page);
        });
        preview.setDocument(pages(5));
    }

    ReportPreview preview;
    std::vector<int> shown;
};

TEST_F(ReportPreviewTest, NavigatesWithinThePages)
{
    ASSERT_EQ(5, preview.pageCount());
    EXPECT_EQ(1, preview.currentPage());
    struct Step
    {
        const char *name;
        std::function<void()> action;
        int page;
    };
    const Step steps[] = {
        {"next", [&] { preview.nextPage(); }, 2},
        {"last", [&] { preview.lastPage(); }, 5},
        {"next at the end", [&] { preview.nextPage(); }, 5},
        {"prior", [&] { preview.priorPage(); }, 4},
        {"first", [&] { preview.firstPage(); }, 1},
        {"prior at the start", [&] { preview.priorPage(); }, 1},
        {"typed 3", [&] { preview.setCurrentPage(3); }, 3},
        {"typed past the end", [&] { preview.setCurrentPage(99); }, 5},
        {"typed 0", [&] { preview.setCurrentPage(0); }, 1},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.action();
        EXPECT_EQ(step.page, preview.currentPage());
        EXPECT_EQ(QString("Página %1 de 5").arg(step.page), preview.statusText());
    }
    // Nine steps leave seven signals after the initial 1: going next on page 5 and prior on page 1
    // changes nothing and emits nothing.
    EXPECT_EQ(std::vector<int>({1, 2, 5, 4, 1, 3, 5, 1}), shown);
}

TEST_F(ReportPreviewTest, ZoomLevels)
{
    const QSizeF page = preview.document().pageSize();
    // 60 is the desk around the page, both sides together, in each direction. The fit modes scale
    // the page to what is left.
    const QSize room = preview.viewport()->size() - QSize(60, 60);

    preview.setZoomMode(ReportPreview::ZoomMode::PageWidth);
    EXPECT_NEAR(room.width() / page.width(), preview.zoomFactor(), 1e-9);
    EXPECT_NEAR(preview.viewport()->width(), preview.widget()->width(), 1);

    preview.setZoomMode(ReportPreview::ZoomMode::WholePage);
    EXPECT_NEAR(room.height() / page.height(), preview.zoomFactor(), 1e-9);
    EXPECT_LE(preview.widget()->height(), preview.viewport()->height());

    for (int percent : {10, 25, 50, 75, 100, 150}) {
        SCOPED_TRACE(percent);
        preview.setZoomPercent(percent);
        EXPECT_EQ(ReportPreview::ZoomMode::Percent, preview.zoomMode());
        EXPECT_EQ(percent, preview.zoomPercent());
        // The page width is scaled and rounded up, while the 60 of desk keeps its size at every
        // percentage tried.
        EXPECT_EQ(qCeil(page.width() * percent / 100.0) + 60, preview.widget()->width());
    }

    preview.resize(1000, 700);
    EXPECT_EQ(150, preview.zoomPercent()) << "a fixed percentage ignores the window's size";
    preview.setZoomMode(ReportPreview::ZoomMode::PageWidth);
    const double before = preview.zoomFactor();
    preview.resize(600, 700);
    EXPECT_LT(preview.zoomFactor(), before) << "page width follows the window";
}

TEST_F(ReportPreviewTest, PageDownScrollsThenTurnsThePage)
{
    preview.setZoomPercent(100);
    preview.scrollToTop();
    QScrollBar *bar = preview.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);

    preview.pageDown();
    EXPECT_EQ(1, preview.currentPage());
    // One page down moves ten single steps and stays on the page while there is more of it below.
    EXPECT_EQ(10 * bar->singleStep(), bar->value());

    while (!preview.isAtBottom())
        preview.pageDown();
    EXPECT_EQ(1, preview.currentPage());
    // At the bottom the same call turns the page and starts at its top; pageUp mirrors this by
    // landing at the bottom of the page before.
    preview.pageDown();
    EXPECT_EQ(2, preview.currentPage());
    EXPECT_TRUE(preview.isAtTop());

    preview.pageUp();
    EXPECT_EQ(1, preview.currentPage());
    EXPECT_TRUE(preview.isAtBottom());
    preview.pageUp();
    EXPECT_EQ(1, preview.currentPage());
    EXPECT_EQ(bar->maximum() - 10 * bar->singleStep(), bar->value());

    preview.scrollToTop();
    preview.pageUp();
    EXPECT_EQ(1, preview.currentPage()) << "nothing before the first page";
}

TEST_F(ReportPreviewTest, ShowsThePageOnTheDesk)
{
    preview.setZoomPercent(50);
    preview.setCurrentPage(4);
    const QImage image = preview.widget()->grab().toImage();
    const QColor desk = preview.widget()->palette().color(QPalette::Dark);
    EXPECT_EQ(desk.rgb(), image.pixel(5, 5));
    EXPECT_EQ(QColor(Qt::white).rgb(),
              image.pixel(ReportPreview::deadSpace + 2, image.height() / 2));
    int ink = 0;
    // Counts dark pixels in a 200 by 40 strip at the paper's top left corner. The large font set
    // in pages() leaves enough of them even at 50 percent.
    for (int y = ReportPreview::deadSpace; y < ReportPreview::deadSpace + 40; ++y) {
        for (int x = ReportPreview::deadSpace; x < ReportPreview::deadSpace + 200; ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    }
    EXPECT_GT(ink, 20) << "the page's heading is drawn";
}

TEST(ReportPreviewEmpty, HasNoPageToShow)
{
    ReportPreview preview;
    preview.setDocument(Document());
    EXPECT_EQ(0, preview.currentPage());
    // Moving in an empty document has to leave the page at 0 rather than bring it to 1.
    preview.nextPage();
    preview.lastPage();
    EXPECT_EQ(0, preview.currentPage());
    EXPECT_TRUE(preview.statusText().isEmpty());
}

} // namespace
