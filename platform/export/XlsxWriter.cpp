/*
 * Writes a Sheet to an xlsx file through libxlsxwriter, as one worksheet with each cell at its own
 * row and column index. Failures the library reports are thrown as an Error that names the file. A
 * smart pointer holds the workbook until the last step, where closing it is what writes the file.
 */
#include "core/Error.h"
#include "export/Sheet.h"

#include <QDir>
#include <QFile>

#include <xlsxwriter.h>

#include <memory>

namespace erp::exporting {

namespace {

struct WorkbookCloser
{
    void operator()(lxw_workbook *workbook) const { workbook_close(workbook); }
};

[[noreturn]] void fail(const QString &fileName, lxw_error error)
{
    throw Error(
        QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
            .arg(QDir::toNativeSeparators(fileName), QString::fromUtf8(lxw_strerror(error))));
}

void check(const QString &fileName, lxw_error error)
{
    if (error != LXW_NO_ERROR)
        fail(fileName, error);
}

} // namespace

void writeXlsxFile(const Sheet &sheet, const QString &fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    std::unique_ptr<lxw_workbook, WorkbookCloser> workbook(workbook_new(path.constData()));
    if (!workbook)
        fail(fileName, LXW_ERROR_MEMORY_MALLOC_FAILED);
    const QByteArray sheetName = exportSheetName().toUtf8();
    lxw_worksheet *worksheet = workbook_add_worksheet(workbook.get(), sheetName.constData());
    if (!worksheet)
        fail(fileName, LXW_ERROR_MEMORY_MALLOC_FAILED);

    for (size_t r = 0; r < sheet.rows.size(); ++r) {
        const auto row = static_cast<lxw_row_t>(r);
        for (size_t c = 0; c < sheet.rows[r].size(); ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            const Cell &cell = sheet.rows[r][c];
            // A cell that holds neither a number nor a text writes nothing, so its place in the
            // worksheet stays empty.
            if (const double *number = std::get_if<double>(&cell)) {
                check(fileName, worksheet_write_number(worksheet, row, col, *number, nullptr));
            } else if (const QString *text = std::get_if<QString>(&cell)) {
                const QByteArray utf8 = text->toUtf8();
                check(fileName,
                      worksheet_write_string(worksheet, row, col, utf8.constData(), nullptr));
            }
        }
    }

    // workbook_close writes the file and frees the workbook even when it fails, so release() gives
    // up ownership first; otherwise the deleter would close it a second time.
    check(fileName, workbook_close(workbook.release()));
}

} // namespace erp::exporting
