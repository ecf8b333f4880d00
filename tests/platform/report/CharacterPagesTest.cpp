#include "report/CharacterPages.h"
#include "core/Error.h"
#include "report/Document.h"
#include "report/TextPrinting.h"

#include <QFile>
#include <QFontInfo>
#include <QMap>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using erp::report::CharacterPages;
using erp::report::TextPrinter;

namespace {

QString blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}

// The lines of a page, dropping the blank ones at its end.
QStringList written(const CharacterPages &job, int page)
{
    // lines() returns the full height of the page, so the unused lines at the end are dropped to
    // keep expected values short. Blank lines between written ones stay.
    QStringList lines = job.lines(page);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Each case writes to a new page and compares its first line. Trailing blanks are not part of the
// line, so the expected texts end at their last written cell.
TEST(CharacterPages, TextsByLineAndColumn)
{
    struct Case
    {
        const char *name;
        std::function<void(CharacterPages &)> write;
        QString line1;
    };
    // Columns count from 1: text at column 3 follows two blanks, and three letters ending at
    // column 10 follow seven. From column 75 only six cells remain, so "0123456789" is cut to
    // "012345". Right-aligned text loses its beginning instead: of 88 characters the last 80 stay,
    // 77 "x" and "END".
    const Case cases[] = {
        {"left at a column", [](CharacterPages &p) { p.text(1, 3, "abc"); }, "  abc"},
        {"right ending at a column",
         [](CharacterPages &p) { p.textRight(1, 10, "abc"); },
         blanks(7) + "abc"},
        {"cut at column 80",
         [](CharacterPages &p) { p.text(1, 75, "0123456789"); },
         blanks(74) + "012345"},
        {"right, longer than the line, keeps its end",
         [](CharacterPages &p) { p.textRight(1, 80, QString(85, 'x') + "END"); },
         QString(77, 'x') + "END"},
        {"a later text overwrites the cells it covers",
         [](CharacterPages &p) {
             // "VEND" at column 9 covers just "FULA"; the "NO" after it remains, because writing
             // replaces cells and does not clear the rest of the field.
             p.text(1, 1, "CLIENTE FULANO DE TAL");
             p.text(1, 9, "VEND");
         },
         "CLIENTE VENDNO DE TAL"},
        {"control characters are blanks",
         [](CharacterPages &p) {
             // Each control character becomes one blank, so CR and LF leave two. The literal is
             // split because a C or E right after a hexadecimal escape would be read as part of
             // it.
             p.text(1,
                    1,
                    QString("A\r\nB\x1b"
                            "C\fD\x7f"
                            "E\tF"));
         },
         "A  B C D E F"},
        {"a decomposed letter takes one cell",
         [](CharacterPages &p) {
             // The "o" and the combining accent are two code units that must merge into one cell,
             // or the bar would land one column too far right.
             p.text(1, 1, QString("Chapec") + QChar(0x6f) + QChar(0x301) + "|");
         },
         QString::fromUtf8("Chapecó|")},
        {"a rule over the whole line", [](CharacterPages &p) { p.rule(1); }, QString(80, '-')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CharacterPages p(33);
        c.write(p);
        const QStringList lines = p.lines(0);
        ASSERT_EQ(lines.size(), 33);
        EXPECT_EQ(lines[0], c.line1);
        EXPECT_LE(lines[0].size(), 80);
    }
}

TEST(CharacterPages, LineOffThePageOrWritingAfterCloseIsAnError)
{
    CharacterPages p(33);
    EXPECT_THROW(p.text(0, 1, "x"), erp::Error);
    EXPECT_THROW(p.text(34, 1, "x"), erp::Error);
    // The page length is sent to the printer as a single byte after ESC C; 0 and 128 are both
    // refused at construction.
    EXPECT_THROW(CharacterPages(0), erp::Error);
    EXPECT_THROW(CharacterPages(128), erp::Error);
    p.text(33, 1, "x");
    p.close();
    // The line and column are valid here, so the error can only come from the job being closed.
    EXPECT_THROW(p.text(1, 1, "y"), erp::Error);
    EXPECT_THROW(p.newPage(), erp::Error);
}

TEST(CharacterPages, CloseDropsAnEmptyLastPageOnly)
{
    CharacterPages p(66);
    p.text(1, 1, "um");
    p.newPage();
    p.newPage(); // an empty page between two others stays
    p.text(2, 1, "tres");
    p.newPage();
    // The four pages are "um", an empty one, "tres" and an empty one. Closing removes only the
    // last, so the positions of the others do not shift.
    ASSERT_EQ(p.pageCount(), 4);
    p.close();
    ASSERT_EQ(p.pageCount(), 3);
    EXPECT_EQ(written(p, 1), QStringList());
    EXPECT_EQ(written(p, 2), (QStringList{"", "tres"}));

    // A new job already has one page. Closed without any text, it ends with none, so nothing would
    // be printed.
    CharacterPages vazio(33);
    vazio.close();
    EXPECT_EQ(vazio.pageCount(), 0);
}

TEST(CharacterPages, EscpBytes)
{
    CharacterPages p(33);
    // Output is plain ASCII: accented letters lose their accent and the ordinal signs turn into
    // "o" and "a".
    p.text(1, 2, QString::fromUtf8("DESCRIÇÃO ÁÉÍÓÚ âêô àü ñ Nº 1ª"));
    // Characters without a counterpart become "?", one for one, the no-break space included, so
    // the columns after them keep their place.
    p.text(3, 1, QString::fromUtf8("→ € ß x\u00a0y"));
    p.text(3, 78, "fim");
    p.newPage();
    p.rule(2);
    p.newPage();
    p.close();
    const QByteArray expected = QByteArray("\x1b@\x1bP\x1b"
                                           "2\x1b"
                                           "C\x21")
                                + " DESCRICAO AEIOU aeo au n No 1a\r\n" + "\r\n" + "? ? ? x?y"
                                + QByteArray(68, ' ') + "fim\r\n" + "\f" + "\r\n"
                                + QByteArray(80, '-') + "\r\n" + "\f";
    EXPECT_EQ(p.escp(), expected);
    // Nine bytes in hexadecimal with a space between them take 9 × 2 + 8 = 26 characters.
    EXPECT_EQ(p.escp().toHex(' ').left(26), QByteArray("1b 40 1b 50 1b 32 1b 43 21"));

    CharacterPages longo(66);
    longo.text(66, 1, "x");
    EXPECT_TRUE(longo.escp().startsWith(QByteArray("\x1b@\x1bP\x1b"
                                                   "2\x1b"
                                                   "C\x42")));
}

// The preview's pages: A4 portrait, one drawn line per written line, every line starting at the
// same left edge one cell (1/6 in) below the one before, in a fixed-pitch font spaced to 10 cpi.
TEST(CharacterPages, DocumentDrawsEachLineInItsCells)
{
    CharacterPages p(66);
    p.text(1, 2, "PEDIDO 1");
    p.textRight(1, 80, "DATA 14/03/2031");
    p.rule(2);
    p.text(10, 10, QString::fromUtf8("Coração"));
    p.newPage();
    p.text(66, 1, "ultima");
    p.close();

    const erp::report::Document d = p.document();
    ASSERT_EQ(d.pageCount(), 2);
    EXPECT_EQ(d.orientation(), QPageLayout::Portrait);
    // The first line joins both texts: 9 characters on the left and 15 on the right leave 56
    // blanks in between.
    EXPECT_EQ(d.texts(0),
              (QStringList{" PEDIDO 1" + blanks(56) + "DATA 14/03/2031",
                           QString(80, '-'),
                           blanks(9) + QString::fromUtf8("Coração")}));
    EXPECT_EQ(d.texts(1), QStringList{"ultima"});

    const auto &ops = d.page(0).ops;
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_DOUBLE_EQ(ops[1].rect.top() - ops[0].rect.top(), 16.0); // 1/6 in at 96 units an inch
    EXPECT_DOUBLE_EQ(ops[2].rect.top() - ops[0].rect.top(), 9 * 16.0);
    EXPECT_DOUBLE_EQ(ops[0].rect.left(), ops[2].rect.left());
    // The 80 columns (8 in) and the 66 lines (11 in) lie on the sheet.
    EXPECT_GT(ops[0].rect.left(), 0);
    // At 96 units per inch and 10 characters per inch a column is 9.6 units wide, so 80 columns
    // take 768.
    EXPECT_LE(ops[0].rect.left() + 80 * 9.6, d.pageSize().width());
    EXPECT_LE(d.page(1).ops[0].rect.bottom(), d.pageSize().height());
    const QFont font = ops[0].font;
    EXPECT_EQ(font.family(), QStringLiteral("Courier New"));
    EXPECT_EQ(font.styleHint(), QFont::Monospace);
    // QFontInfo describes the font actually found on the machine. Where the named family is
    // missing, the monospace hint must still lead to a fixed-pitch one, or the columns would
    // drift.
    EXPECT_TRUE(QFontInfo(font).fixedPitch()) << QFontInfo(font).family().toStdString();
}

// Runs an outside tool and returns its standard output. A time-out or a non-zero exit code is
// recorded as a test failure, but the output is still returned and the caller goes on.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A printer that is no dot-matrix one gets the pages drawn: read back from a PDF printer, every
// line is there, at its column.
TEST(TextPrinting, GraphicPrinterGetsTheLinesInTheirColumns)
{
    CharacterPages p(33);
    p.text(1, 2, "PEDIDO 123");
    p.textRight(1, 80, "DATA 14/03/2031");
    p.text(3, 2, QString::fromUtf8("CLIENTE    7 - AÇOUGUE CORAÇÃO"));
    p.text(11, 10, "PICANHA");
    p.textRight(11, 80, "12,50");
    p.newPage();
    p.text(2, 3, "SEGUNDA PAGINA");
    p.close();

    QTemporaryDir dir;
    const QString file = dir.filePath("matricial.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    erp::report::printText(p, printer, QString::fromUtf8("Impressão de Pedidos"));

    const QString info = run("pdfinfo", {file});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\n"))) << info.toStdString();
    // A4 in points, 1/72 inch each.
    EXPECT_TRUE(info.contains("595 x 842")) << info.toStdString();
    EXPECT_TRUE(info.contains(QString::fromUtf8("Impressão de Pedidos"))) << info.toStdString();
    // Each word where its cells put it: a column is 1/10 in (7.2 pt), a line 1/6 in (12 pt).
    struct Word
    {
        double x = -1;
        double y = -1;
    };
    QMap<QString, Word> words;
    const QString boxes = run("pdftotext", {"-bbox", "-f", "1", "-l", "1", file, "-"});
    // Captures the left edge, the top edge and the text of each word.
    const QRegularExpression word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="[0-9.]+" yMax="[0-9.]+">([^<]*)</word>)re");
    for (auto m = word.globalMatch(boxes); m.hasNext();) {
        const auto w = m.next();
        // A word that occurred twice would keep only its last position, so the words looked up
        // below must each appear once on the page.
        words[w.captured(3)] = Word{w.captured(1).toDouble(), w.captured(2).toDouble()};
    }
    for (const char *w : {"PEDIDO", "DATA", "CLIENTE", "AÇOUGUE", "CORAÇÃO", "PICANHA", "12,50"})
        ASSERT_TRUE(words.contains(QString::fromUtf8(w))) << w << "\n" << boxes.toStdString();
    // Positions are compared with this word instead of the sheet's edge, so the page margin
    // cancels out.
    const Word pedido = words["PEDIDO"];
    // The 15 characters ending at column 80 begin at column 66, and PEDIDO begins at 2: 64 columns
    // of 7.2 pt are 460.8 pt.
    EXPECT_NEAR(words["DATA"].x - pedido.x, (66 - 2) * 7.2, 0.5);
    EXPECT_NEAR(words["DATA"].y, pedido.y, 0.5);
    EXPECT_NEAR(words["CLIENTE"].x, pedido.x, 0.5);
    EXPECT_NEAR(words["CLIENTE"].y - pedido.y, 2 * 12.0, 0.5);
    EXPECT_NEAR(words["PICANHA"].x - pedido.x, (10 - 2) * 7.2, 0.5);
    EXPECT_NEAR(words["PICANHA"].y - pedido.y, 10 * 12.0, 0.5);
    // "12,50" has five characters, so it begins at column 76, 74 columns after PEDIDO.
    EXPECT_NEAR(words["12,50"].x - pedido.x, (76 - 2) * 7.2, 0.5);
    EXPECT_TRUE(run("pdftotext", {"-f", "2", "-l", "2", file, "-"}).contains("SEGUNDA PAGINA"));
}

// The job goes out raw: to a CUPS queue through `lp` (the fake one first on PATH records what it
// got), or to a device or an existing file.
class TextOutput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Kept because the environment belongs to the whole process: fakeLp puts its folder in
        // front of this value, and TearDown restores it for the tests that follow.
        m_path = qgetenv("PATH");
        job.text(1, 2, QString::fromUtf8("PEDIDO 1 ÇÃ"));
        job.close();
    }
    void TearDown() override { qputenv("PATH", m_path); }

    // An `lp` that keeps its arguments and standard input, writes stderr and exits with code.
    void fakeLp(int code, const QByteArray &stderrText = {})
    {
        const QString bin = m_dir.filePath("bin");
        QDir().mkpath(bin);
        QFile script(bin + "/lp");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Arguments are saved one per line, so an argument that contains spaces still shows as
        // one. Standard input is then copied to a file of its own.
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                     + QFile::encodeName(m_dir.filePath("args")) + "'\ncat > '"
                     + QFile::encodeName(m_dir.filePath("stdin")) + "'\n");
        if (!stderrText.isEmpty())
            script.write("echo '" + stderrText + "' >&2\n");
        script.write("exit " + QByteArray::number(code) + "\n");
        // Closed before it is used: Linux refuses to execute a file that is still open for
        // writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The new folder goes first so that this lp is found before a real one. The old path stays
        // behind it because the script itself needs cat.
        qputenv("PATH", QFile::encodeName(bin) + ":" + m_path);
    }
    QByteArray read(const QString &name) const
    {
        QFile f(m_dir.filePath(name));
        // A missing file reads as empty, so a caller can check that nothing was recorded without
        // testing whether the file exists.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Prints the fixture's job and turns the outcome into text: empty for success, otherwise the
    // message of the error.
    QString failure(const TextPrinter &printer)
    {
        try {
            erp::report::printText(job, printer, QString::fromUtf8("Impressão de Pedidos"));
        } catch (const erp::Error &e) {
            return e.message();
        }
        return {};
    }

    CharacterPages job{33};
    QTemporaryDir m_dir;
    QByteArray m_path;
};

TEST_F(TextOutput, QueueGetsTheBytesThroughLpWithoutAShell)
{
    fakeLp(0);
    TextPrinter printer;
    printer.queue = "Epson_LX-300.sala2";
    EXPECT_EQ(failure(printer), QString());
    // The title comes through as one line although it contains spaces, which shows that the
    // arguments were handed over separately and not split by a shell.
    EXPECT_EQ(QString::fromUtf8(read("args")),
              QString::fromUtf8("-d\nEpson_LX-300.sala2\n-o\nraw\n-t\nImpressão de Pedidos\n"));
    EXPECT_EQ(read("stdin"), job.escp());
}

TEST_F(TextOutput, DeviceFileGetsTheBytes)
{
    QFile device(m_dir.filePath("lp0"));
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    // Longer than the new job, so any part of the old content not cut off would show up in the
    // comparison.
    device.write("an older and longer job than this one, cut away");
    device.close();
    TextPrinter printer;
    printer.device = device.fileName();
    EXPECT_EQ(failure(printer), QString());
    EXPECT_EQ(read("lp0"), job.escp());
}

TEST_F(TextOutput, FailuresAreErrorsNamingThePrinter)
{
    struct Case
    {
        const char *name;
        int lpCode; ///< -1: no lp on PATH; -2: no lp run; -3: drawn through Qt's printer
        QByteArray lpStderr;
        QString queue;
        QString device;
        QString message;
    };
    // Each message must quote the queue or device that was asked for and then give the reason. For
    // "/proc/version" only the quoted name is expected, since the system's wording for that
    // failure is left open.
    const Case cases[] = {
        {"lp refuses",
         1,
         "lp: The printer or class does not exist.",
         "nenhuma",
         {},
         "\"nenhuma\": lp: The printer or class does not exist."},
        {"lp fails silently", 3, {}, "sala", {}, "\"sala\": o programa lp terminou com o código 3"},
        {"lp missing", -1, {}, "sala", {}, "\"sala\": o programa lp não pôde ser executado"},
        {"queue lp would read as an option", 0, {}, "-oraw", {}, "\"-oraw\": nome de fila inválido"},
        {"device missing", -2, {}, {}, "/nao/existe/lp0", "\"/nao/existe/lp0\": No such file"},
        {"device not writable", -2, {}, {}, "/proc/version", "\"/proc/version\": "},
        {"graphic printer that is not there",
         -3,
         {},
         "fila_que_nao_existe",
         {},
         "\"fila_que_nao_existe\": a impressora não existe"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the original path and without recorded input, so that neither can
        // be left over from the case before.
        qputenv("PATH", m_path);
        QFile::remove(m_dir.filePath("stdin"));
        if (c.lpCode >= 0)
            fakeLp(c.lpCode, c.lpStderr);
        else if (c.lpCode == -1)
            qputenv("PATH", QFile::encodeName(m_dir.filePath("vazio")));
        TextPrinter printer;
        printer.queue = c.queue;
        printer.device = c.device;
        printer.graphic = c.lpCode == -3;
        const QString message = failure(printer);
        EXPECT_TRUE(message.startsWith(
            QString::fromUtf8("Não foi possível imprimir na impressora matricial \"")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.message.toUtf8())))
            << message.toStdString();
        // Zero appears only in the case with the invalid queue name: lp is installed and would
        // succeed, so an empty record means that it was not run.
        if (c.lpCode == 0) {
            EXPECT_TRUE(read("stdin").isEmpty()); // an invalid queue never reaches lp
        }
    }
}

TEST(TextPrintingNames, QueueNames)
{
    // Accepted names consist of ASCII letters, digits, "_", "-" and ".".
    for (const char *good : {"Epson", "lx_300", "sala-2", "fila.1", "A9"})
        EXPECT_TRUE(erp::report::isQueueName(good)) << good;
    // A leading "-" would be taken by lp as an option. The name ending in a line feed matters
    // because "$" in a regular expression can also match just before a final line break.
    for (const char *bad : {"", "-d", "a b", "a;b", "a/b", "$(x)", "fila\n", "çaixa"})
        EXPECT_FALSE(erp::report::isQueueName(QString::fromUtf8(bad))) << bad;
}

} // namespace
