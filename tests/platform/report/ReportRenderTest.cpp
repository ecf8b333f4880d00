/*
 * Renders small reports to documents and checks where page breaks fall, what the bands print and
 * how the result reaches PDF, a printer and a picture. The layout tests build a Report, fill its
 * bands with components, render it over rows held in memory or over none, and read the texts or
 * draw operations of the pages. The PDF and printer tests write files and read them back with the
 * pdfinfo and pdftotext programs, which must be installed. Expected numbers have a decimal comma
 * and a dot for thousands, although the format strings write these the other way round.
 */
#include "core/Error.h"
#include "report/Document.h"
#include "report/Report.h"
#include "report/RowSource.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace erp::report;
using erp::Value;

namespace {

// The single-digit day, month, minute and second show whether the system fields pad with zeros.
const QDateTime printedAt(QDate(2024, 3, 5), QTime(14, 7, 9));

std::unique_ptr<MemoryRowSource> customers(int count)
{
    auto source = std::make_unique<MemoryRowSource>(
        QStringList{"EMPRESA", "REGIAO", "CLIENTE", "VALOR", "DESCRICAO"});
    for (int i = 0; i < count; ++i) {
        // EMPRESA changes every 40 records and REGIAO every 10: record 45 gets 2, 5 and a VALOR of
        // 67.5. Dividing VALOR by 1.5 gives the record's index back, which HooksDecideWhatPrints
        // uses.
        source->addRow({Value(1 + i / 40),
                        Value(1 + i / 10),
                        Value(QStringLiteral("Açougue Coração %1").arg(i)),
                        Value(i * 1.5),
                        Value(QStringLiteral("nota %1").arg(i))});
    }
    return source;
}

// A listing of customers: header, column header, one line per record, "Página N de M" footer.
void listing(Report &report)
{
    report.setPrintDateTime(printedAt);
    report.pageHeader().setHeight(40);
    // On a page the title's text comes first, the column label second and the page field last;
    // BreaksPagesWhenTheNextRecordDoesNotFit relies on that order.
    auto &title = report.pageHeader().add<Label>("Titulo");
    title.setText("Relação de Clientes");
    title.setGeometry(0, 0, 400, 30);
    report.columnHeader().setHeight(20);
    report.columnHeader().add<Label>("Coluna").setText("Cliente");
    report.detail().setHeight(20);
    auto &name = report.detail().add<DataField>("Cliente");
    name.setFieldName("cliente"); // names are case-insensitive
    name.setGeometry(0, 0, 300, 18);
    report.pageFooter().setHeight(25);
    auto &page = report.pageFooter().add<SystemField>("Pagina", SystemField::Kind::PageOfCount);
    // %1 takes the page number and %2 the page count, which is settled only once the last record
    // has been placed.
    page.setFormat("Página %1 de %2");
    page.setGeometry(0, 5, 200, 18);
}

// The pointers refer to the document's own operations, so the document must outlive the result and
// cannot be a temporary.
std::vector<const DrawOp *> textOps(const Document &document, int page)
{
    std::vector<const DrawOp *> ops;
    for (const DrawOp &op : document.page(page).ops) {
        if (op.kind == DrawOp::Kind::Text)
            ops.push_back(&op);
    }
    return ops;
}

QStringList allTexts(const Document &document)
{
    QStringList texts;
    for (int p = 0; p < document.pageCount(); ++p)
        texts += document.texts(p);
    return texts;
}

TEST(ReportLayout, BreaksPagesWhenTheNextRecordDoesNotFit)
{
    Report report;
    listing(report);
    auto source = customers(100);
    const Document document = report.render(source.get());

    const PageSetup &setup = report.page();
    // The lower limit for records: the paper less its bottom margin and the 25 units of footer
    // that listing() sets.
    const double bodyBottom = setup.paperSize().height() - setup.margins().bottom() - 25;
    ASSERT_GT(document.pageCount(), 2);
    QStringList printed;
    for (int p = 0; p < document.pageCount(); ++p) {
        SCOPED_TRACE(p);
        const QStringList texts = document.texts(p);
        EXPECT_EQ("Relação de Clientes", texts.first());
        EXPECT_EQ("Cliente", texts[1]);
        EXPECT_EQ(QString("Página %1 de %2").arg(p + 1).arg(document.pageCount()), texts.last());
        double lowest = 0;
        for (const DrawOp *op : textOps(document, p)) {
            if (op->text.startsWith("Açougue")) {
                printed.append(op->text);
                // The name sits at the top of its band, so adding the detail height of 20 gives
                // the place where the record ends.
                lowest = std::max(lowest, op->rect.top() + 20);
            }
        }
        EXPECT_LE(lowest, bodyBottom);
        // The last page may end early, so only the pages before it have to be full.
        if (p + 1 < document.pageCount()) {
            EXPECT_GT(lowest + 20, bodyBottom) << "the page had room for one more record";
        }
    }
    QStringList expected;
    for (int i = 0; i < 100; ++i)
        expected.append(QString("Açougue Coração %1").arg(i));
    // Comparing the whole sequence catches a record lost, repeated or moved at a page break.
    EXPECT_EQ(expected, printed);
}

TEST(ReportLayout, GroupsTotalAndCloseWithTheirLastRecord)
{
    MemoryRowSource source({"EMPRESA", "REGIAO", "CLIENTE", "VALOR"});
    source.addRow({1, 10, "Ana", 10.5});
    source.addRow({1, 10, "Bia", -2.25});
    source.addRow({1, 20, "Caio", 100.0});
    // Only EMPRESA changes here while REGIAO stays 20; the inner group must still close and open
    // again because the outer one does.
    source.addRow({2, 20, "Davi", 1000.0});

    Report report;
    report.setPrintDateTime(printedAt);
    report.detail().setHeight(15);
    report.detail().add<DataField>("Cliente").setFieldName("CLIENTE");

    // Groups nest in the order they are added, so EMPRESA encloses REGIAO.
    Group &empresa = report.addGroup("EMPRESA");
    auto &empresaTitle = empresa.header().add<DataField>("Empresa");
    empresaTitle.setFieldName("EMPRESA");
    empresaTitle.setDisplayFormat("'Empresa '0");
    auto &empresaSum = empresa.footer().add<CalcField>("SomaEmpresa");
    empresaSum.setFieldName("VALOR");
    // The part after the semicolon serves negative sums. Text in single quotes prints as it
    // stands, before the number.
    empresaSum.setDisplayFormat("'Total empresa '#,0.00;'Total empresa '-#,0.00");

    Group &regiao = report.addGroup("REGIAO");
    auto &regiaoTitle = regiao.header().add<DataField>("Regiao");
    regiaoTitle.setFieldName("REGIAO");
    regiaoTitle.setDisplayFormat("'Região '0");
    // A field in a footer prints the record that ends the group: the footer of region 10 shows
    // Bia, although Caio is what made the group close.
    auto &last = regiao.footer().add<DataField>("Ultimo");
    last.setFieldName("CLIENTE");
    auto &count = regiao.footer().add<CalcField>("Quantos", CalcField::Kind::Count);
    count.setDisplayFormat("0' clientes'");
    count.setLeft(200);

    auto &total = report.summary().add<CalcField>("Total");
    total.setFieldName("VALOR");
    total.setDisplayFormat("#,0.00");

    const Document document = report.render(&source);
    // Sums restart with each group: 10.5 - 2.25 + 100 = 108.25 for EMPRESA 1 and 1000 for EMPRESA
    // 2, while the summary runs over all records to 1108.25.
    const QStringList expected = {
        "Empresa 1",
        "Região 10",
        "Ana",
        "Bia",
        "Bia",
        "2 clientes",
        "Região 20",
        "Caio",
        "Caio",
        "1 clientes",
        "Total empresa 108,25",
        "Empresa 2",
        "Região 20",
        "Davi",
        "Davi",
        "1 clientes",
        "Total empresa 1.000,00",
        "1.108,25",
    };
    EXPECT_EQ(expected, allTexts(document));
}

TEST(ReportLayout, GroupsStartANewPageByFlagOrToStayTogether)
{
    // Groups of 55, 20 and 100 records of 15 units under a 20-unit header: the second does not
    // fit under the first; the third fits on no page, so it runs on.
    MemoryRowSource source({"GRUPO", "LINHA"});
    const int tamanhos[] = {55, 20, 100};
    for (int g = 0; g < 3; ++g) {
        for (int i = 0; i < tamanhos[g]; ++i)
            source.addRow({Value(g + 1), Value(QString("G%1 L%2").arg(g + 1).arg(i))});
    }
    struct Caso
    {
        const char *name;
        bool together;
        bool flagAfterHeader;
        QList<QStringList> headersPerPage;
    };
    // Group 1 takes 20 + 55 * 15 = 845 units and group 2 takes 320. Running on, group 2 starts on
    // page 1 and ends on page 2, where group 3 begins. Kept together, group 2 moves whole to page
    // 2, and group 3, which needs 1520, starts right below it since a new page would not hold it
    // either. An empty list asks for a page that has no group header.
    const Caso cases[] = {
        {"runs on", false, false, {{"Grupo 1", "Grupo 2"}, {"Grupo 3"}, {}}},
        {"kept together", true, false, {{"Grupo 1"}, {"Grupo 2", "Grupo 3"}, {}}},
        {"flag set after the first header", false, true, {{"Grupo 1"}, {"Grupo 2"}, {"Grupo 3"}}},
    };
    for (const Caso &c : cases) {
        SCOPED_TRACE(c.name);
        Report report;
        report.detail().setHeight(15);
        report.detail().add<DataField>("Linha").setFieldName("LINHA");
        Group &grupo = report.addGroup("GRUPO");
        grupo.setKeepTogether(c.together);
        grupo.header().setHeight(20);
        auto &titulo = grupo.header().add<DataField>("Grupo");
        titulo.setFieldName("GRUPO");
        titulo.setDisplayFormat("'Grupo '0");
        int headers = 0;
        // The flag is set once a header has printed, so it first acts on the break before group 2.
        // The count of 3 also shows that a group running over several pages prints its header
        // once.
        grupo.header().afterPrint = [&] {
            ++headers;
            grupo.setNewPage(c.flagAfterHeader);
        };
        // The same source serves all three cases, so render has to start again from the first
        // record.
        const Document document = report.render(&source);
        EXPECT_EQ(headers, 3);
        ASSERT_GE(document.pageCount(), c.headersPerPage.size());
        for (int p = 0; p < c.headersPerPage.size(); ++p) {
            QStringList seen;
            for (const QString &t : document.texts(p)) {
                if (t.startsWith("Grupo"))
                    seen.append(t);
            }
            EXPECT_EQ(seen, c.headersPerPage[p]) << "page " << p + 1;
        }
    }
}

TEST(ReportLayout, StretchingMemoPushesTheNextBandDown)
{
    MemoryRowSource source({"CLIENTE", "DESCRICAO"});
    const QString longText = QString("palavra ").repeated(60).trimmed();
    source.addRow({"Primeiro", longText});
    source.addRow({"Segundo", "curta"});

    Report report;
    report.detail().setHeight(20);
    report.detail().add<DataField>("Cliente").setFieldName("CLIENTE");
    auto &memo = report.detail().add<Memo>("Descricao");
    memo.setFieldName("DESCRICAO");
    // The memo leaves 2 units free above and 2 below within the band's 20.
    memo.setGeometry(150, 2, 120, 16);

    const Document document = report.render(&source);
    ASSERT_EQ(1, document.pageCount());
    const auto ops = textOps(document, 0);
    // The operations come as name and memo of the first record, then name and memo of the second;
    // the indexes below depend on it.
    ASSERT_EQ(4u, ops.size());
    const QRectF memoRect = ops[1]->rect;
    EXPECT_GT(memoRect.height(), 100) << "sixty words in 120 units take many lines";
    EXPECT_TRUE(ops[1]->textFlags & Qt::TextWordWrap);
    // A stretched band ends at the memo's lower edge, without the 2 units that were free below it.
    EXPECT_DOUBLE_EQ(memoRect.bottom(), ops[2]->rect.top()) << "the next record starts below";
    EXPECT_DOUBLE_EQ(ops[2]->rect.top() + 20, ops[3]->rect.top() + 18)
        << "a short memo leaves the band at its height";
}

TEST(ReportLayout, HooksDecideWhatPrints)
{
    auto source = customers(6);
    Report report;
    int reportStarts = 0;
    report.beforePrint = [&] { ++reportStarts; };
    auto &header = report.pageHeader().add<Label>("Cabecalho");
    // Text set in beforePrint still reaches the band about to print, and so does the visibility
    // changed in the summary's hook.
    report.pageHeader().beforePrint = [&] { header.setText("Empresa: Açougue Central"); };
    report.detail().add<DataField>("Cliente").setFieldName("CLIENTE");
    // Only even records print; the total covers what printed.
    report.detail().printWhen = [&] {
        const int record = int(source->value("VALOR").toDouble() / 1.5);
        return record % 2 == 0;
    };
    auto &sum = report.summary().add<CalcField>("Soma");
    sum.setFieldName("VALOR");
    sum.setDisplayFormat("0.0");
    auto &hidden = report.summary().add<Label>("Oculto");
    hidden.setText("não sai");
    report.summary().beforePrint = [&] { hidden.setVisible(false); };

    const Document document = report.render(source.get());
    EXPECT_EQ(1, reportStarts);
    // Records 0, 2 and 4 hold 0, 3 and 6; the sum of 9 shows that a record held back by printWhen
    // is not added.
    EXPECT_EQ(QStringList({"Empresa: Açougue Central",
                           "Açougue Coração 0",
                           "Açougue Coração 2",
                           "Açougue Coração 4",
                           "9,0"}),
              allTexts(document));
}

TEST(ReportLayout, SystemFieldsPrintTheRenderingMoment)
{
    Report report;
    report.setPrintDateTime(printedAt);
    struct Case
    {
        SystemField::Kind kind;
        const char *format;
        const char *expected;
    };
    // An empty format selects the default of the kind. In a written format mm is the month and nn
    // the minutes.
    const Case cases[] = {
        {SystemField::Kind::Date, "", "05/03/2024"},
        {SystemField::Kind::Time, "", "14:07:09"},
        {SystemField::Kind::DateTime, "", "05/03/2024 14:07"},
        {SystemField::Kind::DateTime, "dd/mm/yyyy hh:nn:ss", "05/03/2024 14:07:09"},
        {SystemField::Kind::PageNumber, "", "1"},
        {SystemField::Kind::PageCount, "", "1"},
        {SystemField::Kind::PageOfCount, "", "1 de 1"},
    };
    QStringList expected;
    double top = 0;
    for (const Case &c : cases) {
        // The component is named after its expected text, so two of the fields are named 1;
        // nothing here looks them up by name.
        auto &field = report.pageFooter().add<SystemField>(c.expected, c.kind);
        field.setFormat(c.format);
        // The seven fields start at 15, 30 and so on up to 105; the band height of 120 set after
        // the loop leaves room for the last.
        field.setTop(top += 15);
        expected.append(c.expected);
    }
    report.pageFooter().setHeight(top + 15);
    EXPECT_EQ(expected, allTexts(report.render(nullptr)));
}

TEST(ReportLayout, AutoSizeAndBandAlignmentPlaceText)
{
    Report report;
    auto &right = report.title().add<Label>("Direita");
    right.setText("Título do Relatório");
    // The right edge lies at 100 + 400 = 500 within the band. With right alignment, sizing to the
    // text moves the left edge and leaves this one in place.
    right.setGeometry(100, 0, 400, 20);
    right.setAlignment(Qt::AlignRight);
    right.setAutoSize(true);
    auto &toBand = report.title().add<Label>("Banda");
    toBand.setText("Página:");
    toBand.setGeometry(0, 20, 80, 20);
    toBand.setAlignment(Qt::AlignRight);
    // Overrides the left of 0: the label keeps its width of 80 and moves until it ends at the
    // band's right edge.
    toBand.setAlignToBand(true);

    const Document document = report.render(nullptr);
    const auto ops = textOps(document, 0);
    ASSERT_EQ(2u, ops.size());
    // Components are placed from the left margin, draw operations from the edge of the paper, so
    // the margin is added to compare them.
    const double left = report.page().margins().left();
    EXPECT_DOUBLE_EQ(left + 500, ops[0]->rect.right()) << "keeps its right edge";
    EXPECT_LT(ops[0]->rect.width(), 200) << "shrinks to its text";
    EXPECT_GT(ops[0]->rect.width(), 50);
    EXPECT_DOUBLE_EQ(left + report.page().bandWidth(), ops[1]->rect.right());
    EXPECT_DOUBLE_EQ(80, ops[1]->rect.width());
}

TEST(ReportLayout, CheckMarkIsABoxTickedOnlyWhenChecked)
{
    for (bool checked : {false, true}) {
        SCOPED_TRACE(checked);
        Report report;
        auto &mark = report.title().add<CheckMark>("SomenteVendas");
        mark.setGeometry(10, 2, 12, 12);
        mark.setChecked(checked);
        const Document document = report.render(nullptr);
        int boxes = 0;
        int ticks = 0;
        for (const DrawOp &op : document.page(0).ops) {
            // The box is drawn as one Rect and the tick as one Polyline; adding the result of each
            // comparison counts the matches.
            boxes += op.kind == DrawOp::Kind::Rect;
            ticks += op.kind == DrawOp::Kind::Polyline;
        }
        EXPECT_EQ(1, boxes);
        EXPECT_EQ(checked ? 1 : 0, ticks);
    }
}

TEST(ReportLayout, UnknownFieldIsAClearError)
{
    auto source = customers(1);
    Report report;
    // The name is accepted here, outside the try block, and is looked up only when the report
    // renders.
    report.summary().add<DataField>("Total").setFieldName("PESO_TOTAL");
    try {
        report.render(source.get());
        FAIL() << "no error";
    } catch (const erp::Error &e) {
        EXPECT_TRUE(e.message().contains("PESO_TOTAL")) << e.what();
    }
}

TEST(ReportLayout, ReportWithoutRecords)
{
    MemoryRowSource empty({"CLIENTE"});
    Report report;
    report.pageHeader().add<Label>("Titulo").setText("Inconsistências");
    report.detail().add<DataField>("Cliente").setFieldName("CLIENTE");
    report.summary().add<Label>("Fim").setText("Fim");

    // Without records the detail is skipped, while the page header and the summary still print on
    // one page.
    Document document = report.render(&empty);
    ASSERT_EQ(1, document.pageCount());
    EXPECT_EQ(QStringList({"Inconsistências", "Fim"}), document.texts(0));

    report.setPrintIfEmpty(false);
    // With the setting off the document has no page at all, rather than a blank one.
    EXPECT_EQ(0, report.render(&empty).pageCount());
}

// --- output devices -----------------------------------------------------------------------------

QString run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(ReportOutput, PdfHasThePagesAndTheirTexts)
{
    for (auto orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
        SCOPED_TRACE(orientation);
        Report report;
        listing(report);
        // Has to come before render, since the orientation sets the page height by which records
        // are broken into pages.
        report.page().setOrientation(orientation);
        auto source = customers(120);
        const Document document = report.render(source.get());
        ASSERT_GT(document.pageCount(), 2);

        QTemporaryDir dir;
        const QString file = dir.filePath("relatorio.pdf");
        document.writePdf(file);

        const QString info = run("pdfinfo", {file});
        // The newline at the end of the pattern keeps an expected count of 3 from matching 30.
        EXPECT_TRUE(
            info.contains(QRegularExpression(QString("Pages:\\s+%1\\n").arg(document.pageCount()))))
            << info.toStdString();
        // A4 in points with the width first, so the order of the two numbers tells the
        // orientation.
        EXPECT_TRUE(info.contains(orientation == QPageLayout::Portrait ? "595 x 842" : "842 x 595"))
            << info.toStdString();

        // pdftotext counts pages from 1 and document.texts() from 0, so page 2 here is compared
        // with texts(1).
        const QString second = run("pdftotext", {"-f", "2", "-l", "2", file, "-"});
        EXPECT_TRUE(second.contains(QString("Página 2 de %1").arg(document.pageCount())))
            << second.toStdString();
        EXPECT_TRUE(second.contains("Relação de Clientes")) << second.toStdString();
        const QStringList onPage = document.texts(1);
        for (const QString &text : onPage)
            EXPECT_TRUE(second.contains(text)) << text.toStdString();
    }
}

// The printer path, through a printer that writes PDF: the range asked for, on the document's
// paper, whatever the printer was set to before.
TEST(ReportOutput, PrinterPrintsTheRangeOnTheDocumentsPaper)
{
    Report report;
    listing(report);
    report.page().setOrientation(QPageLayout::Landscape);
    auto source = customers(150);
    const Document document = report.render(source.get());
    // With at least four pages, the range 2 to 3 leaves out pages at both ends.
    ASSERT_GE(document.pageCount(), 4);

    QTemporaryDir dir;
    const QString file = dir.filePath("impresso.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    // Differs from the document's A4 landscape, so the 842 x 595 found below shows that print()
    // replaces the printer's own paper.
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    document.print(printer);

    const QString info = run("pdfinfo", {file});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains("842 x 595")) << info.toStdString();
    const QString text = run("pdftotext", {file, "-"});
    // The printed total stays that of the whole document, though the file holds only two pages.
    EXPECT_TRUE(text.contains(QString("Página 2 de %1").arg(document.pageCount())));
    EXPECT_TRUE(text.contains(QString("Página 3 de %1").arg(document.pageCount())));
    EXPECT_FALSE(text.contains(QString("Página 1 de")));
}

TEST(ReportOutput, PdfThatCannotBeWrittenIsAClearError)
{
    Report report;
    listing(report);
    const Document document = report.render(nullptr);
    QTemporaryDir dir;
    // The directory in the path does not exist and writePdf does not create it, so the file cannot
    // be opened.
    EXPECT_THROW(document.writePdf(dir.filePath("missing/relatorio.pdf")), erp::Error);
}

// The picture of a page paints what the page paints.
TEST(ReportOutput, PagePictureMatchesThePage)
{
    Report report;
    listing(report);
    // Adds a line so that the comparison covers a shape as well as text.
    report.pageFooter().add<Shape>("Linha", Shape::Kind::HorizontalLine).setGeometry(0, 0, 700, 4);
    auto source = customers(10);
    const Document document = report.render(source.get());

    auto inkOf = [&](auto paint) {
        QImage image(document.pageSize().toSize(), QImage::Format_RGB32);
        // A new QImage has undefined pixels, so it is filled before painting, and the painter ends
        // before the pixels are read.
        image.fill(Qt::white);
        QPainter painter(&image);
        paint(painter);
        painter.end();
        // Sums how dark the pixels are, from 0 for white to 255 for black, so that two ways of
        // drawing compare by one number.
        qint64 ink = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                ink += 255 - qGray(image.pixel(x, y));
        }
        return ink;
    };
    const qint64 direct = inkOf([&](QPainter &p) { document.paintPage(p, 0); });
    const QPicture picture = document.picture(0);
    const qint64 played = inkOf([&](QPainter &p) { p.drawPicture(0, 0, picture); });
    // Guards the division below and keeps two blank images from passing as equal.
    ASSERT_GT(direct, 0);
    // The totals may differ by 2 percent, so the played picture need not match the direct painting
    // pixel by pixel.
    EXPECT_NEAR(1.0, double(played) / double(direct), 0.02);
}

} // namespace
