/*
 * Reads exported files back with tools other than the exporter: unzip and Qt's XML reader for
 * xlsx, a Python script using xlrd for xls and for one stream of a compound file. Both sheet
 * readers place tokens in a grid through put(), so tests compare plain strings. When a child
 * process fails, run() records a test failure and returns empty output, and the readers carry on
 * with that. unzip, Python and xlrd must therefore be present where the tests run.
 */
#include "ReadBack.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

namespace {

struct Run
{
    QByteArray out;
    QByteArray err;
};

Run run(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    // A program that cannot start also ends up here, because waitForFinished then returns false.
    // ADD_FAILURE does not stop the test, so callers must cope with an empty result.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << args.join(' ').toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return {process.readAllStandardOutput(), process.readAllStandardError()};
}

QByteArray unzipMember(const QString &zip, const QString &member)
{
    // With -p the bare bytes of the member go to standard output and nothing is unpacked to disk.
    return run(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, member}).out;
}

// "B12" → (11, 1)
std::pair<int, int> cellPosition(QStringView ref)
{
    int col = 0;
    int i = 0;
    while (i < ref.size() && ref[i].isLetter()) {
        // Letters are base 26 digits counted from A = 1: AB gives 1 * 26 + 2 = 28, which is column
        // 27 from zero. Expects capital letters.
        col = col * 26 + (ref[i].unicode() - 'A' + 1);
        ++i;
    }
    return {ref.mid(i).toInt() - 1, col - 1};
}

void put(TokenGrid &grid, int row, int col, std::string token)
{
    // Grows the grid just as far as needed and fills gaps with empty tokens, so rows may differ in
    // length. Row and column must not be negative.
    if (int(grid.size()) <= row)
        grid.resize(size_t(row) + 1);
    auto &cells = grid[size_t(row)];
    if (int(cells.size()) <= col)
        cells.resize(size_t(col) + 1);
    cells[size_t(col)] = std::move(token);
}

} // namespace

std::string numberToken(double value)
{
    char text[64];
    // Fifteen significant digits hide noise in the last bits: 0.1 + 0.2 gives n:0.3.
    std::snprintf(text, sizeof text, "n:%.15g", value);
    return text;
}

std::string textToken(const QString &text)
{
    // The prefix keeps the text 1 (s:1) apart from the number 1 (n:1), and an empty text (s:)
    // apart from an empty cell.
    return "s:" + text.toStdString();
}

ReadBackSheet readXlsx(const QString &fileName)
{
    ReadBackSheet sheet;

    QStringList shared;
    QXmlStreamReader strings(unzipMember(fileName, QStringLiteral("xl/sharedStrings.xml")));
    while (!strings.atEnd()) {
        strings.readNext();
        // Cells refer to entries by position, so each si adds one even when it has no text. An si
        // may split its text over several t elements, which are joined.
        if (strings.isStartElement() && strings.name() == QLatin1String("si"))
            shared.append(QString());
        else if (strings.isStartElement() && strings.name() == QLatin1String("t"))
            shared.last() += strings.readElementText();
    }

    QXmlStreamReader book(unzipMember(fileName, QStringLiteral("xl/workbook.xml")));
    while (!book.atEnd()) {
        book.readNext();
        if (book.isStartElement() && book.name() == QLatin1String("sheet")) {
            sheet.name = book.attributes().value(QLatin1String("name")).toString();
            break;
        }
    }

    QXmlStreamReader xml(unzipMember(fileName, QStringLiteral("xl/worksheets/sheet1.xml")));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("c"))
            continue;
        const auto [row, col] = cellPosition(xml.attributes().value(QLatin1String("r")));
        // With type s the v element holds an index into the shared strings; other cells are read
        // as numbers.
        const bool isShared = xml.attributes().value(QLatin1String("t")) == QLatin1String("s");
        QString value;
        // Each child must be consumed to its end, or the next call would descend into it instead
        // of moving to its sibling.
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("v"))
                value = xml.readElementText();
            else
                xml.skipCurrentElement();
        }
        // A c element without v comes out as n:0, so an empty cell matches only if the export
        // leaves it out.
        put(sheet.cells,
            row,
            col,
            isShared ? textToken(shared.value(value.toInt())) : numberToken(value.toDouble()));
    }
    // Malformed XML ends the loop early; the warning tells a cut-off sheet from a short one.
    if (xml.hasError())
        sheet.warnings = xml.errorString();
    return sheet;
}

ReadBackSheet readXls(const QString &fileName)
{
    // The log goes to standard error, so standard output holds nothing but the JSON. Each cell is
    // a pair of xlrd type and value.
    static const char script[] = R"(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1], logfile=sys.stderr)
sheet = book.sheet_by_index(0)
rows = [[[sheet.cell_type(r, c), sheet.cell_value(r, c)] for c in range(sheet.ncols)]
        for r in range(sheet.nrows)]
print(json.dumps({"name": sheet.name, "rows": rows}))
)";
    const Run result = run(QStringLiteral(ERP_PYTHON3),
                           {QStringLiteral("-c"), QLatin1String(script), fileName});
    ReadBackSheet sheet;
    sheet.warnings = QString::fromUtf8(result.err);
    const QJsonObject root = QJsonDocument::fromJson(result.out).object();
    sheet.name = root.value(QLatin1String("name")).toString();
    const QJsonArray rows = root.value(QLatin1String("rows")).toArray();
    for (int r = 0; r < rows.size(); ++r) {
        const QJsonArray cells = rows[r].toArray();
        for (int c = 0; c < cells.size(); ++c) {
            const QJsonArray cell = cells[c].toArray();
            switch (cell[0].toInt()) {
            case 1:
                put(sheet.cells, r, c, textToken(cell[1].toString()));
                break;
            case 2:
                put(sheet.cells, r, c, numberToken(cell[1].toDouble()));
                break;
            case 0:
                put(sheet.cells, r, c, "");
                break;
            default:
                // Other types, such as xlrd's date type 3, give ?type 3, which matches no number
                // or text token.
                put(sheet.cells, r, c, "?type " + std::to_string(cell[0].toInt()));
            }
        }
    }
    return sheet;
}

ReadBackStream readCompoundStream(const QString &fileName, const QString &streamName)
{
    // Writes through sys.stdout.buffer because the stream is binary and must not pass through text
    // encoding.
    static const char script[] = R"(
import sys, xlrd.compdoc
data = open(sys.argv[1], 'rb').read()
doc = xlrd.compdoc.CompDoc(data, logfile=sys.stderr)
sys.stdout.buffer.write(doc.get_named_stream(sys.argv[2]))
)";
    const Run result = run(QStringLiteral(ERP_PYTHON3),
                           {QStringLiteral("-c"), QLatin1String(script), fileName, streamName});
    return {result.out, QString::fromUtf8(result.err)};
}
