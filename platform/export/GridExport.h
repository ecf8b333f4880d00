#pragma once

#include <QString>

#include <vector>

class QAbstractItemModel;

namespace erp::exporting {

/// One exported column: the model column it reads and the caption of its header cell.
struct ExportColumn
{
    int modelColumn = 0;
    QString caption;
};

/// The spreadsheet formats a grid exports to.
enum class ExportFormat { Xlsx, Xls };

/// The format a file name asks for by its extension (".xlsx" or ".xls", any case). Any other
/// extension, or none, throws erp::Error "Extensão de arquivo não suportada!".
ExportFormat exportFormatOf(const QString &fileName);

/// Writes every row of the model (a flat table) to one worksheet: a header row with the captions,
/// then one row per model row. A cell whose edit value is a number is written as a number; any
/// other cell as its display text; an empty text leaves the cell empty. The file is replaced only
/// when it was written completely; on failure it stays as it was and erp::Error says why.
void exportGrid(const QString &fileName,
                ExportFormat format,
                const QAbstractItemModel &model,
                const std::vector<ExportColumn> &columns);

/// exportGrid with the format taken from the file's extension.
void exportGrid(const QString &fileName,
                const QAbstractItemModel &model,
                const std::vector<ExportColumn> &columns);

/// Every column of the model, captioned with its horizontal header's display text.
std::vector<ExportColumn> allColumns(const QAbstractItemModel &model);

} // namespace erp::exporting
