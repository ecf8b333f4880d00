#pragma once

#include "export/GridExport.h"

#include <QString>

#include <variant>
#include <vector>

class QAbstractItemModel;

namespace erp::exporting {

/// A cell of an exported sheet: empty, a number or a text.
using Cell = std::variant<std::monostate, double, QString>;

/// The cells of one worksheet, row by row; every row has columnCount cells.
struct Sheet
{
    int columnCount = 0;
    std::vector<std::vector<Cell>> rows;
};

/// The name of the one worksheet of an exported file.
QString exportSheetName();

/// Reads the header row and every model row into cells, by the rules of exportGrid.
Sheet readGrid(const QAbstractItemModel &model, const std::vector<ExportColumn> &columns);

/// Writes the sheet as an XLSX workbook to fileName (which is created or overwritten).
void writeXlsxFile(const Sheet &sheet, const QString &fileName);

/// The bytes of an XLS (BIFF8) workbook holding the sheet.
QByteArray buildXlsWorkbook(const Sheet &sheet);

} // namespace erp::exporting
