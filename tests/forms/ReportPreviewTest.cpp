// The preview window driven as a user drives it, offscreen: page buttons, the page box with its
// keys, the zoom list, and printing through the print dialog.

#include "ReportFixture.h"

#include "core/Error.h"
#include "forms/BaseForms.h"
#include "forms/NumEdit.h"
#include "forms/U_Preview.h"
#include "report/ReportPreview.h"
#include "ui/Clock.h"
#include "ui/Form.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QToolButton>
#include <QtTest/QTest>

#include <memory>

using erp::report::ReportPreview;
using erp::ui::Result;

namespace {

// Holds a report of 200 customers and the window that shows it. At 49 lines a page that is 5
// pages, enough for first, previous, next and last to lead to different places. Report and rows
// are members, so they outlive the window, which TearDown deletes.
class PreviewTest : public report_test::ScriptedTest
{
protected:
    void SetUp() override
    {
        ScriptedTest::SetUp();
        report = report_test::customerReport();
        rows = report_test::customers(200);
        F_Preview = erp::ui::create<TF_Preview>(nullptr);
    }
    void TearDown() override
    {
        delete F_Preview;
        // F_Preview is a global, so it is cleared to keep the next test from seeing a deleted
        // window.
        F_Preview = nullptr;
        ScriptedTest::TearDown();
    }

    // Runs the preview; `drive` works the window while it is shown.
    void preview(const std::function<void(TF_Preview &f)> &drive)
    {
        // Proves that the modal handler ran. Without it, a window that never opened would skip
        // every check in `drive` and the test would still pass.
        bool shown = false;
        // The handler captures locals by reference, so it is good only for the Execute call below.
        // A fatal assertion in `drive` leaves just that function; the handler still returns and
        // the modal run ends.
        dialogs.onModal(QStringLiteral("F_Preview"), [&](QWidget *w) {
            shown = true;
            drive(*qobject_cast<TF_Preview *>(w));
            return Result::None;
        });
        F_Preview->Execute(*report, rows.get());
        EXPECT_TRUE(shown);
    }

    std::unique_ptr<erp::report::Report> report;
    std::unique_ptr<erp::report::MemoryRowSource> rows;
};

int page(TF_Preview &f)
{
    return f.ppViewer1->currentPage();
}

TEST_F(PreviewTest, ButtonsAndPageBoxNavigate)
{
    preview([&](TF_Preview &f) {
        const int pages = f.ppViewer1->pageCount();
        // The click table needs distinct targets: with fewer pages, next, last and previous could
        // land on the same page and hide a wrong button.
        ASSERT_GE(pages, 4);
        const QString de = QStringLiteral(" de %1").arg(pages);
        EXPECT_EQ(f.caption(), QStringLiteral("Visualização"));
        EXPECT_EQ(f.L_Status->text(), QStringLiteral("Página 1") + de);
        EXPECT_EQ(f.NumEdit1->Value(), 1);
        // Still false after the window has opened; the go-to-page action further down is expected
        // to turn it true.
        EXPECT_FALSE(f.Executed);
        EXPECT_EQ(f.AdrockComboBox1->currentText(), QStringLiteral("Largura da Página"));
        EXPECT_EQ(f.ppViewer1->zoomMode(), ReportPreview::ZoomMode::PageWidth);

        const struct
        {
            QToolButton *button;
            // The page expected after the click, counted from where the click before it ended.
            // With 5 pages the run is 1, 2, 5, 4, 1, 1; the last click asks for the page before
            // the first and must stay on 1. Reordering the rows changes the expected numbers.
            int page;
        } clicks[] = {{f.SpeedButton5, 2},
                      {f.SpeedButton6, pages},
                      {f.SpeedButton4, pages - 1},
                      {f.SpeedButton3, 1},
                      {f.SpeedButton4, 1}};
        for (const auto &click : clicks) {
            SCOPED_TRACE(click.button->objectName().toStdString());
            click.button->click();
            EXPECT_EQ(page(f), click.page);
            EXPECT_EQ(f.NumEdit1->Value(), click.page);
            EXPECT_EQ(f.L_Status->text(), QStringLiteral("Página %1").arg(click.page) + de);
        }

        // Ctrl+G goes to the page box; typing 3 and Enter shows page 3.
        f.activateWindow();
        // Focus is settled only in an active window, so the focus check after the action has to
        // wait for this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        f.Irparapgina1->trigger();
        EXPECT_EQ(f.activeControl(), f.NumEdit1);
        EXPECT_TRUE(f.Executed);
        // Selecting first makes the typed 3 replace the number in the box instead of being added
        // to it.
        f.NumEdit1->selectAll();
        QTest::keyClicks(f.NumEdit1, QStringLiteral("3"));
        QTest::keyClick(f.NumEdit1, Qt::Key_Return);
        EXPECT_EQ(page(f), 3);
        EXPECT_EQ(f.L_Status->text(), QStringLiteral("Página 3") + de);

        // A number past the last page shows the last page, and the box says so.
        f.NumEdit1->setText(QStringLiteral("999"));
        // Key_Enter is the keypad key and Key_Return, used above, the main one; both must accept
        // the number.
        QTest::keyClick(f.NumEdit1, Qt::Key_Enter);
        EXPECT_EQ(page(f), pages);
        EXPECT_EQ(f.NumEdit1->Value(), pages);

        // Text that is no integer is a conversion error, and the page stays.
        f.NumEdit1->setText(QString());
        // Called directly, so the exception reaches the test instead of the handler that fills
        // `errors`.
        EXPECT_THROW(f.NumEdit1Exit(), erp::Error);
        EXPECT_EQ(page(f), pages);

        f.Sair1->trigger();
    });
    // Execute has returned by now, and the exit action must have left the window hidden, though
    // not deleted: TearDown still does that.
    EXPECT_FALSE(F_Preview->isVisible());
}

TEST_F(PreviewTest, PageBoxKeysScrollAndTurnPages)
{
    preview([&](TF_Preview &f) {
        const int pages = f.ppViewer1->pageCount();
        // At normal size the page is taller than the view, so there is room to scroll.
        f.AdrockComboBox1->setCurrentIndex(
            f.AdrockComboBox1->findText(QStringLiteral("Tamanho Normal")));
        // Choosing a zoom hands the focus back to the page box, which is where the keys below are
        // sent. The box gets the keys, but the viewer is what must move.
        EXPECT_EQ(f.activeControl(), f.NumEdit1);
        ReportPreview &v = *f.ppViewer1;
        // Starts on page 2, so that there is a page on either side to turn to.
        f.SpeedButton5->click();
        ASSERT_EQ(page(f), 2);
        ASSERT_TRUE(v.isAtTop());

        auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
            QTest::keyClick(f.NumEdit1, k, m);
        };
        key(Qt::Key_Down);
        EXPECT_FALSE(v.isAtTop());
        key(Qt::Key_Up);
        EXPECT_TRUE(v.isAtTop());

        // Page Up at the top shows the bottom of the previous page; Page Down at the bottom the
        // top of the next one; elsewhere they scroll.
        key(Qt::Key_PageUp);
        EXPECT_EQ(page(f), 1);
        EXPECT_TRUE(v.isAtBottom());
        key(Qt::Key_PageDown);
        EXPECT_EQ(page(f), 2);
        EXPECT_TRUE(v.isAtTop());
        // The same key as just before, but now from the top of page 2: it must scroll inside the
        // page and not turn it.
        key(Qt::Key_PageDown);
        EXPECT_EQ(page(f), 2);
        EXPECT_FALSE(v.isAtTop());

        key(Qt::Key_End);
        EXPECT_EQ(page(f), 2);
        EXPECT_TRUE(v.isAtBottom());
        key(Qt::Key_Home);
        EXPECT_EQ(page(f), 2);
        EXPECT_TRUE(v.isAtTop());
        // Plain End stayed on page 2 above; with Ctrl it goes to the last page, and the box must
        // follow.
        key(Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(page(f), pages);
        EXPECT_EQ(f.NumEdit1->Value(), pages);
        // With Shift added the key acts as plain Home: the last page stays and only scrolls to its
        // top.
        key(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier); // not Ctrl alone
        EXPECT_EQ(page(f), pages);
        EXPECT_TRUE(v.isAtTop());
        key(Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(page(f), 1);

        f.B_Sair->click();
    });
}

TEST_F(PreviewTest, ZoomList)
{
    preview([&](TF_Preview &f) {
        const struct
        {
            const char *item;
            ReportPreview::ZoomMode mode;
            // For 0 the percent is not checked, since it depends on the size of the window.
            int percent; // 0: by the view's size
        } cases[] = {
            {"Página Inteira", ReportPreview::ZoomMode::WholePage, 0},
            {"Tamanho Normal", ReportPreview::ZoomMode::Percent, 100},
            {"10%", ReportPreview::ZoomMode::Percent, 10},
            {"25%", ReportPreview::ZoomMode::Percent, 25},
            {"50%", ReportPreview::ZoomMode::Percent, 50},
            {"75%", ReportPreview::ZoomMode::Percent, 75},
            {"100%", ReportPreview::ZoomMode::Percent, 100},
            {"150%", ReportPreview::ZoomMode::Percent, 150},
            {"Largura da Página", ReportPreview::ZoomMode::PageWidth, 0},
        };
        // Ties the table to the list: an item added to the combo box fails here until it has a row
        // above.
        EXPECT_EQ(f.AdrockComboBox1->count(), int(std::size(cases)));
        for (const auto &c : cases) {
            SCOPED_TRACE(c.item);
            // Moves the focus to the zoom list on each round, so the focus check at the end of the
            // round sees a real move back to the page box.
            f.Zoom1->trigger();
            EXPECT_EQ(f.activeControl(), f.AdrockComboBox1);
            const int item = f.AdrockComboBox1->findText(QString::fromUtf8(c.item));
            ASSERT_GE(item, 0);
            // The window opens on "Largura da Página", which is the last row of the table, so
            // every round, the first included, really changes the index.
            f.AdrockComboBox1->setCurrentIndex(item);
            EXPECT_EQ(f.ppViewer1->zoomMode(), c.mode);
            if (c.percent) {
                EXPECT_EQ(f.ppViewer1->zoomPercent(), c.percent);
            }
            // After a choice the page box has the focus.
            EXPECT_EQ(f.activeControl(), f.NumEdit1);
        }
        f.B_Sair->click();
    });
}

// Printing goes through the print dialog of the dialog service; a scripted "printer" writes PDF.
TEST_F(PreviewTest, PrintButtonPrintsThroughThePrintDialog)
{
    report->setPrintDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
    const QString pdf = path(QStringLiteral("impresso.pdf"));
    int dialogos = 0;
    dialogs.onModal(QStringLiteral("PrintDialog"), [&](QWidget *w) {
        ++dialogos;
        auto *dialogo = qobject_cast<QPrintDialog *>(w);
        // The first request is cancelled and the second accepted, so one test covers both: the
        // button must leave no file, and the menu action must write it.
        if (dialogos == 1)
            return Result::Cancel;
        // Sending the output to a PDF file means the test needs no real printer and can read the
        // result back.
        dialogo->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialogo->printer()->setOutputFileName(pdf);
        return Result::Ok;
    });
    int paginas = 0;
    preview([&](TF_Preview &f) {
        paginas = f.ppViewer1->pageCount();
        f.B_Imprime->click();
        EXPECT_FALSE(QFile::exists(pdf)) << "printed although the dialog was cancelled";
        f.Imprime1->trigger();
        f.B_Sair->click();
    });
    // An exception in a click handler ends up in this list and would not fail the test by itself.
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // One dialog for the button and one for the menu action; a cancelled dialog must not be asked
    // again.
    EXPECT_EQ(dialogos, 2);
    const QString texto = report_test::pdfText(pdf);
    // The printed pages must match the pages counted in the preview.
    EXPECT_EQ(report_test::pdfPages(texto), paginas);
    EXPECT_TRUE(texto.contains(QStringLiteral("Relação de Clientes")));
    // The line end is part of the pattern because "Cliente número 1" alone would also match
    // customers 10 or 100.
    EXPECT_TRUE(texto.contains(QRegularExpression(QStringLiteral("Cliente número 1\\s*\n"))));
    EXPECT_TRUE(texto.contains(QStringLiteral("Cliente número 200")));
    // arg fills both %1 marks with the same number, so this looks for the footer of the last page,
    // such as "Página 5 de 5".
    EXPECT_TRUE(texto.contains(QStringLiteral("Página %1 de %1").arg(paginas)));
}

} // namespace
