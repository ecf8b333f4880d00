/*
 * Turns a flat item model into the bytes of an XLS or XLSX workbook and saves them to disk. An
 * export first checks the columns and the size limits, then reads the whole model into a Sheet,
 * encodes that in memory and writes the file last. Because the target is touched only in that
 * final step, a failure in any earlier one leaves an existing file alone. Failures detected here
 * are thrown as Error with a message in Portuguese.
 */
#include "export/GridExport.h"

#include "core/Error.h"
#include "export/Sheet.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cmath>

namespace erp::exporting {

namespace {

// What one cell of a spreadsheet can hold (both formats share Excel's limit).
constexpr int maxCellText = 32767;

// The row limit counts the header row too, so a model may have at most rows - 1 rows.
struct FormatLimits
{
    int rows;
    int columns;
    const char *name;
};

FormatLimits limitsOf(ExportFormat format)
{
    if (format == ExportFormat::Xls)
        return {65536, 256, "XLS"};
    return {1048576, 16384, "XLSX"};
}

// Types not listed, such as bool or a date, are exported as display text.
bool isNumberType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

Cell textCell(QString text)
{
    // The empty braces build the variant's first alternative, std::monostate, which the XLS writer
    // skips without a record.
    if (text.isEmpty())
        return {};
    if (text.size() > maxCellText)
        text.truncate(maxCellText);
    return text;
}

Cell cellOf(const QAbstractItemModel &model, const QModelIndex &index)
{
    // The edit value keeps the number behind the formatting: a cell shown as "1.234,50" whose edit
    // value is the double 1234.5 is stored as 1234.5.
    const QVariant raw = model.data(index, Qt::EditRole);
    if (raw.isValid() && !raw.isNull() && isNumberType(raw.typeId())) {
        const double number = raw.toDouble();
        // A spreadsheet has no cell for NaN or infinity; keep what the grid shows instead.
        if (std::isfinite(number))
            return number;
    }
    return textCell(model.data(index, Qt::DisplayRole).toString());
}

QString fileError(const QString &fileName, const QString &reason)
{
    // The two-argument arg() fills both markers in one pass, so a "%2" inside the file name is not
    // taken for a marker.
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
        .arg(QDir::toNativeSeparators(fileName), reason);
}

void saveBytes(const QString &fileName, const QByteArray &bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(fileError(fileName, file.errorString()));
    // QSaveFile writes to a temporary file and replaces the target in commit(). After a short
    // write commit() is not reached, and the destructor discards the temporary file.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Error(fileError(fileName, file.errorString()));
}

// Here fileName only serves the error messages; the workbook itself goes through the scratch
// folder.
QByteArray xlsxBytes(const Sheet &sheet, const QString &fileName)
{
    // The XLSX library writes straight to a file name; it writes into a scratch folder so the
    // target is replaced only once the workbook is whole.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw Error(fileError(fileName, scratch.errorString()));
    const QString scratchFile = scratch.filePath(QStringLiteral("export.xlsx"));
    writeXlsxFile(sheet, scratchFile);
    QFile written(scratchFile);
    if (!written.open(QIODevice::ReadOnly))
        throw Error(fileError(fileName, written.errorString()));
    // The bytes are read before the locals are destroyed: first the file closes, then the folder
    // is deleted with its content.
    return written.readAll();
}

} // namespace

QString exportSheetName()
{
    return QStringLiteral("Planilha1");
}

ExportFormat exportFormatOf(const QString &fileName)
{
    // suffix() takes what follows the last dot, so "a.xls.xlsx" is XLSX.
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0)
        return ExportFormat::Xlsx;
    if (suffix.compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
        return ExportFormat::Xls;
    throw Error(QStringLiteral("Extensão de arquivo não suportada!"));
}

std::vector<ExportColumn> allColumns(const QAbstractItemModel &model)
{
    std::vector<ExportColumn> columns;
    for (int c = 0; c < model.columnCount(); ++c)
        columns.push_back({c, model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()});
    return columns;
}

// The captions take sheet row 0, so model row r lands in sheet row r + 1.
Sheet readGrid(const QAbstractItemModel &model, const std::vector<ExportColumn> &columns)
{
    Sheet sheet;
    sheet.columnCount = static_cast<int>(columns.size());
    const int rowCount = model.rowCount();
    sheet.rows.reserve(static_cast<size_t>(rowCount) + 1);

    std::vector<Cell> header;
    for (const ExportColumn &column : columns)
        header.push_back(textCell(column.caption));
    sheet.rows.push_back(std::move(header));

    for (int r = 0; r < rowCount; ++r) {
        std::vector<Cell> row;
        row.reserve(columns.size());
        for (const ExportColumn &column : columns)
            row.push_back(cellOf(model, model.index(r, column.modelColumn)));
        sheet.rows.push_back(std::move(row));
    }
    return sheet;
}

void exportGrid(const QString &fileName,
                ExportFormat format,
                const QAbstractItemModel &model,
                const std::vector<ExportColumn> &columns)
{
    for (const ExportColumn &column : columns) {
        if (column.modelColumn < 0 || column.modelColumn >= model.columnCount())
            throw Error(QStringLiteral("Coluna %1 inexistente no grid.").arg(column.modelColumn));
    }
    const FormatLimits limits = limitsOf(format);
    // Widened before adding the header, so the sum cannot overflow int. For XLS, 65535 model rows
    // give 65536 and pass, while 65536 give 65537 and are refused; the last row index, 65535,
    // still fits the 16-bit field of a cell record.
    const qint64 rows = qint64(model.rowCount()) + 1;
    if (rows > limits.rows || qint64(columns.size()) > limits.columns) {
        throw Error(QStringLiteral("O formato %1 comporta no máximo %2 linhas e %3 colunas; "
                                   "o grid tem %4 linhas (com o cabeçalho) e %5 colunas.")
                        .arg(QLatin1String(limits.name))
                        .arg(limits.rows)
                        .arg(limits.columns)
                        .arg(rows)
                        .arg(columns.size()));
    }

    const Sheet sheet = readGrid(model, columns);
    const QByteArray bytes = format == ExportFormat::Xls ? buildXlsWorkbook(sheet)
                                                         : xlsxBytes(sheet, fileName);
    saveBytes(fileName, bytes);
}

void exportGrid(const QString &fileName,
                const QAbstractItemModel &model,
                const std::vector<ExportColumn> &columns)
{
    // An unsupported extension throws here, before the model is read.
    exportGrid(fileName, exportFormatOf(fileName), model, columns);
}

} // namespace erp::exporting
