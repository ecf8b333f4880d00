/*
 * Exports an in-memory grid model to xlsx and xls, reads the file back through the readers of
 * ReadBack.h and compares the cells as tokens. A token carries the type along with the value, so a
 * number written as text does not match. The parameterised suite runs the same round trips for
 * both formats, with the reader taken from FormatCase. The plain tests cover the choice of format,
 * the refusals and what is on disk after a refused export.
 */
#include "ReadBack.h"

#include "core/Error.h"
#include "export/GridExport.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace erp::exporting;

namespace {

// A grid's model as the export sees it: what the grid shows and the raw value behind it.
class GridModel : public QAbstractTableModel
{
public:
    struct Cell
    {
        // Returned for Qt::EditRole. An invalid QVariant stands for an empty cell.
        QVariant edit;
        QString display;
    };

    QStringList captions;
    std::vector<std::vector<Cell>> cells;
    int rowsReported = -1; // when set, the row count claimed without holding the rows

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat table has no children below a valid index. A rowsReported of 0 or more overrides
        // the number of rows held in cells.
        return parent.isValid() ? 0 : rowsReported >= 0 ? rowsReported : int(cells.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(captions.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // at() throws for a position outside cells, so reading a row that was merely claimed
        // through rowsReported cannot pass unnoticed.
        const Cell &cell = cells.at(size_t(index.row())).at(size_t(index.column()));
        if (role == Qt::DisplayRole)
            return cell.display;
        if (role == Qt::EditRole)
            return cell.edit;
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // value() gives an empty string for a section without a caption instead of failing.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return captions.value(section);
        return {};
    }
};

// The grid every round trip exports, and the sheet a reader should find.
struct Fixture
{
    GridModel model;
    std::vector<ExportColumn> columns;
    // The header row comes first, then one row for each model row, with just the exported columns
    // in their exported order.
    TokenGrid expected;
};

void fillSalesGrid(Fixture &f)
{
    // Column 2 ("Interno") stays in the model but is not among the exported columns.
    f.model.captions = {"Código", "Descrição", "Interno", "Valor", "Data", "Observação"};
    // Each entry pairs a model column with its caption. Because 2 is left out, sheet column 2 must
    // come from model column 3; an export that read the model by sheet position would show Interno
    // there.
    f.columns = {{0, "Código"}, {1, "Descrição"}, {3, "Valor"}, {4, "Data"}, {5, "Observação"}};
    f.expected.push_back({textToken("Código"),
                          textToken("Descrição"),
                          textToken("Valor"),
                          textToken("Data"),
                          textToken("Observação")});

    const QString wideText = QString(3000, QChar(0x20AC)) + "fim";     // € is beyond Latin-1
    const QString longText = QString(9000, QChar(0xE7)) + "ção final"; // spans a record
    for (int i = 0; i < 320; ++i) {
        // Mixes signs, whole numbers and fractions: i = 0 gives -0.5, i = 1 gives 1000.75, i = 2
        // gives 2001 and i = 3 gives -3001.25.
        const double value = (i % 3 == 0 ? -1 : 1) * (i * 1000.25 + 0.5);
        QString text = QString("Açougue Coração %1").arg(i);
        if (i == 7)
            text = wideText;
        if (i == 200)
            text = longText;
        // The dates run from 01/03/2024 to 14/01/2025, across a year end.
        const QDateTime date(QDate(2024, 3, 1).addDays(i), QTime(0, 0));
        // Three rows in four have no note, so the last column mixes text with empty cells.
        const bool noNote = i % 4 != 0;
        const QString note = noNote ? QString() : QString("Ω nota %1").arg(i);
        // The displayed text of Valor differs from its number on purpose: writing what the grid
        // shows instead of the raw value fails the comparison.
        f.model.cells.push_back({
            {qlonglong(i + 1), QString::number(i + 1)},
            {text, text},
            {QString("x"), QString("x")},
            {value, QString("(displayed %1)").arg(value)},
            {date, date.toString("dd/MM/yyyy")},
            {noNote ? QVariant() : QVariant(note), note},
        });
        // Numbers are expected as raw values, dates as text in the displayed form, and a missing
        // note as an empty token rather than an empty text.
        f.expected.push_back({numberToken(i + 1),
                              textToken(text),
                              numberToken(value),
                              textToken(date.toString("dd/MM/yyyy")),
                              noNote ? std::string() : textToken(note)});
    }
}

// Compares cell by cell, treating missing trailing cells as empty.
void expectSheet(const TokenGrid &expected, const TokenGrid &actual)
{
    const size_t rows = std::max(expected.size(), actual.size());
    for (size_t r = 0; r < rows; ++r) {
        // The conditional yields a temporary, a copy of the row or an empty row past the end, and
        // the reference keeps it alive for the loop body.
        const auto &want = r < expected.size() ? expected[r] : std::vector<std::string>{};
        const auto &got = r < actual.size() ? actual[r] : std::vector<std::string>{};
        for (size_t c = 0; c < std::max(want.size(), got.size()); ++c) {
            const std::string w = c < want.size() ? want[c] : std::string();
            const std::string g = c < got.size() ? got[c] : std::string();
            // Comparing the first 80 bytes first keeps the message short when a cell of thousands
            // of characters differs early; the full comparison then catches a later difference. A
            // failed ASSERT leaves this function, not the calling test.
            ASSERT_EQ(w.substr(0, 80), g.substr(0, 80)) << "row " << r << " column " << c;
            ASSERT_EQ(w, g) << "row " << r << " column " << c;
        }
    }
}

struct FormatCase
{
    const char *name;
    const char *fileName;
    // Must match the extension in fileName, because the export picks its format from that
    // extension.
    ReadBackSheet (*read)(const QString &);
};

// GoogleTest finds this through the argument's namespace and prints the name instead of the
// struct's bytes, so it has to stay beside FormatCase.
void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << c.name;
}

class GridExportRoundTrip : public ::testing::TestWithParam<FormatCase>
{
protected:
    // Each test instance gets its own directory, removed with the fixture.
    QTemporaryDir dir;
};

TEST_P(GridExportRoundTrip, EveryRowComesBackWithItsTypes)
{
    Fixture f;
    fillSalesGrid(f);
    const QString file = dir.filePath(GetParam().fileName);
    exportGrid(file, f.model, f.columns);

    const ReadBackSheet sheet = GetParam().read(file);
    // A file that gives the right cells but makes the reader complain still fails.
    EXPECT_TRUE(sheet.warnings.isEmpty()) << sheet.warnings.toStdString();
    EXPECT_EQ("Planilha1", sheet.name.toStdString());
    expectSheet(f.expected, sheet.cells);
}

TEST_P(GridExportRoundTrip, GridWithoutRowsGivesTheHeaderOnly)
{
    GridModel model;
    model.captions = {"Empresa", "Espécie"};
    const QString file = dir.filePath(GetParam().fileName);
    exportGrid(file, model, allColumns(model));

    const ReadBackSheet sheet = GetParam().read(file);
    EXPECT_TRUE(sheet.warnings.isEmpty()) << sheet.warnings.toStdString();
    expectSheet({{textToken("Empresa"), textToken("Espécie")}}, sheet.cells);
}

TEST_P(GridExportRoundTrip, ReplacesAnExistingFile)
{
    const QString file = dir.filePath(GetParam().fileName);
    {
        // The block closes the old file before the export writes to the same path.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'z'));
    }
    GridModel model;
    model.captions = {"Peso"};
    // The raw value is -0.5 and the display uses a decimal comma; the sheet must hold the number.
    model.cells = {{{-0.5, "-0,50"}}};
    exportGrid(file, model, allColumns(model));
    expectSheet({{textToken("Peso")}, {numberToken(-0.5)}}, GetParam().read(file).cells);
}

INSTANTIATE_TEST_SUITE_P(Formats,
                         GridExportRoundTrip,
                         ::testing::Values(FormatCase{"Xlsx", "grid.xlsx", readXlsx},
                                           FormatCase{"Xls", "grid.xls", readXls}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(GridExport, FormatFollowsTheExtension)
{
    struct Case
    {
        const char *fileName;
        // Empty means that exportFormatOf must throw for this name.
        std::optional<ExportFormat> format;
    };
    // Letter case does not matter and just the last suffix counts: dados.2024.xls is accepted,
    // f.xlsx.bak is not.
    const Case cases[] = {
        {"/tmp/a.xlsx", ExportFormat::Xlsx},
        {"/tmp/A.XLSX", ExportFormat::Xlsx},
        {"/tmp/b.XLS", ExportFormat::Xls},
        {"/tmp/c.Xls", ExportFormat::Xls},
        {"/tmp/dados.2024.xls", ExportFormat::Xls},
        {"/tmp/d.csv", std::nullopt},
        {"/tmp/sem_extensao", std::nullopt},
        {"/tmp/e.Null", std::nullopt},
        {"/tmp/f.xlsx.bak", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fileName);
        if (c.format) {
            EXPECT_EQ(*c.format, exportFormatOf(c.fileName));
            continue;
        }
        try {
            exportFormatOf(c.fileName);
            // Reached only when the call did not throw.
            ADD_FAILURE() << "accepted";
        } catch (const erp::Error &e) {
            EXPECT_EQ("Extensão de arquivo não suportada!", e.message().toStdString());
        }
    }
}

TEST(GridExport, UnsupportedExtensionWritesNothing)
{
    QTemporaryDir dir;
    GridModel model;
    model.captions = {"A"};
    const QString file = dir.filePath("grid.csv");
    EXPECT_THROW(exportGrid(file, model, allColumns(model)), erp::Error);
    EXPECT_FALSE(QFile::exists(file));
}

TEST(GridExport, UnwritablePlaceIsAClearError)
{
    QTemporaryDir dir;
    GridModel model;
    model.captions = {"A"};
    // The directory missing is not created, so neither format has a place to write its file.
    for (const char *name : {"missing/grid.xlsx", "missing/grid.xls"}) {
        SCOPED_TRACE(name);
        const QString file = dir.filePath(name);
        try {
            exportGrid(file, model, allColumns(model));
            ADD_FAILURE() << "no error";
        } catch (const erp::Error &e) {
            EXPECT_TRUE(e.message().startsWith("Não foi possível gravar o arquivo")) << e.what();
            EXPECT_TRUE(e.message().contains(file)) << e.what();
        }
    }
}

TEST(GridExport, GridTooLargeForXlsIsRefusedAndTheOldFileKept)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("grande.xls");
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous content");
    }
    GridModel model;
    model.captions = {"A"};
    // The model holds no cells, so the refusal must rest on the row count alone: reading even row
    // 0 would throw from at().
    model.rowsReported = 65536; // plus the header: one row beyond the format
    try {
        exportGrid(file, model, allColumns(model));
        ADD_FAILURE() << "no error";
    } catch (const erp::Error &e) {
        EXPECT_TRUE(e.message().contains("65536")) << e.what();
    }
    // The old content must survive byte for byte, so the size has to be checked before the target
    // is replaced.
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(QByteArray("previous content"), kept.readAll());
}

TEST(GridExport, UnknownColumnIsRefused)
{
    QTemporaryDir dir;
    GridModel model;
    model.captions = {"A"};
    // Index 3 lies outside a model whose one column is 0.
    EXPECT_THROW(exportGrid(dir.filePath("g.xlsx"), model, {{3, "D"}}), erp::Error);
}

} // namespace
