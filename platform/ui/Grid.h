#pragma once

#include "core/Format.h"
#include "core/Value.h"
#include "db/Query.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QHeaderView>
#include <QPointer>
#include <QTableView>

#include <array>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

namespace erp::db {
class DatasetModel;
} // namespace erp::db

namespace erp::ui {

class Grid;
class GridModel;
class GridFooter;

/// What a column's footer cell shows about the dataset's records.
enum class SummaryKind { None, Sum, Count, Min, Max, Average };

/// How a column stands to editing: as the grid says, or always read-only or always editable.
enum class ColumnEditing { Inherit, ReadOnly, Editable };

/// A column's sort mark, shown in its header; the grid never sorts by itself.
enum class ColumnSort { None, Ascending, Descending };

/// The look of one cell as a custom-draw hook may change it.
struct CellStyle
{
    QColor text;       ///< invalid: the grid's own colour
    QColor background; ///< invalid: the grid's own colour (the column's background when it has one)
    bool selected = false;
};

/// One column of a grid: a field shown under a caption, with width, display mask, alignment,
/// background, an optional check box and an optional footer summary. Its objectName is the
/// column's component name (`cxGridItensDBTVNOME`). Owned by its grid.
class GridColumn : public QObject
{
    Q_OBJECT
public:
    Grid *grid() const { return m_grid; }
    /// Position among the grid's columns (the model column); a detail column's position among the
    /// detail columns.
    int index() const;
    /// True for a column of the detail level (its field is the detail dataset's).
    bool isDetail() const { return m_detail; }

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString &name);
    /// The field of the open dataset this column shows (the detail dataset's for a detail
    /// column); nullptr when closed or missing.
    erp::db::Field *field() const;

    /// Width on screen in pixels.
    int width() const;
    /// Sets the width as designed, in the design font's pixels: the column is shown that wide
    /// scaled to the grid's font (ui/Scale.h) and never narrower than its caption.
    void setWidth(int width);
    /// The width in the design font's pixels: as setWidth or addColumn gave it, or as the user
    /// dragged it (what a print-out of the grid lays its columns out by).
    int designWidth() const { return m_designWidth; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);

    /// Display mask ("##,###,##0.0"); empty: the field's own display format.
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &mask);
    /// The mask the cells are shown with (the field's when the column has none).
    QString effectiveDisplayFormat() const;
    /// Cell alignment; 0 picks right for numbers and left for everything else.
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);
    /// The alignment the cells are drawn with (the automatic one resolved).
    Qt::Alignment effectiveAlignment() const;
    Qt::Alignment headerAlignment() const { return m_headerAlignment; }
    void setHeaderAlignment(Qt::Alignment alignment);
    /// Background of every cell of the column; invalid: the grid's.
    QColor background() const { return m_background; }
    void setBackground(const QColor &colour);

    /// Shows the value as a check box: ticked when it equals `checked`; a tick writes `checked`
    /// or `unchecked` and posts the record at once.
    void setCheckBox(const erp::Value &checked = erp::Value(1),
                     const erp::Value &unchecked = erp::Value(0));
    bool isCheckBox() const { return m_checkBox; }
    erp::Value checkedValue() const { return m_checked; }
    erp::Value uncheckedValue() const { return m_unchecked; }

    ColumnEditing editing() const { return m_editing; }
    void setEditing(ColumnEditing editing);

    /// A button ("...") at the right edge of the column's cells; a click on it calls the grid's
    /// onButtonClick with the column, the record under it being the current one.
    bool hasButton() const { return m_button; }
    void setButton(bool on);
    /// True when a user may change this column's cells now.
    bool isEditable() const;

    /// Band of a banded view (0 based); -1 outside any band.
    int band() const { return m_band; }
    void setBand(int band);

    SummaryKind footerKind() const { return m_footerKind; }
    QString footerFormat() const { return m_footerFormat; }
    /// The footer cell under this column: a summary of every record, formatted by the mask
    /// ("##,###,##0.0", "Total:,0").
    void setFooterSummary(SummaryKind kind, const QString &mask = {});
    /// A fixed footer text, shown when the column has no summary.
    QString footerCaption() const { return m_footerCaption; }
    void setFooterCaption(const QString &text);
    /// The field the footer summarises when it is not the column's own (empty: the column's).
    QString footerField() const { return m_footerField; }
    void setFooterField(const QString &name);

    ColumnSort sortOrder() const { return m_sort; }
    void setSortOrder(ColumnSort order);

private:
    friend class Grid;
    explicit GridColumn(Grid *grid);
    void changed();

    Grid *m_grid;          // not owned (parent)
    bool m_detail = false; // a column of the detail level
    QString m_caption;
    QString m_fieldName;
    int m_designWidth = 64;
    int m_width = 64; // on screen, before the caption's minimum
    bool m_visible = true;
    QString m_displayFormat;
    Qt::Alignment m_alignment;
    Qt::Alignment m_headerAlignment = Qt::AlignCenter;
    QColor m_background;
    bool m_checkBox = false;
    erp::Value m_checked = erp::Value(1);
    erp::Value m_unchecked = erp::Value(0);
    ColumnEditing m_editing = ColumnEditing::Inherit;
    bool m_button = false;
    int m_band = -1;
    SummaryKind m_footerKind = SummaryKind::None;
    QString m_footerFormat;
    QString m_footerField;
    QString m_footerCaption;
    ColumnSort m_sort = ColumnSort::None;
};

/// The band row above the column titles of a banded view.
class BandHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit BandHeader(Grid *grid);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    int bandHeight() const;
    Grid *m_grid; // not owned
};

/// The module's data grid: a table view over a dataset (`Query`) through a DatasetModel, with
/// defined columns, an optional band row and footer, check-box columns, per-column colours and
/// masks, title-click and double-click signals, and the current row kept in step with the
/// dataset's current record both ways. It stands for the plain DB grid and for the table and
/// banded table views of the original; `kind()` tells which, since a few behaviours of the base
/// forms differ between them.
class Grid : public QTableView
{
    Q_OBJECT
public:
    enum class Kind { DbGrid, TableView, BandedTableView };

    explicit Grid(QWidget *parent = nullptr, Kind kind = Kind::DbGrid);
    ~Grid() override;

    Kind kind() const { return m_kind; }

    /// The dataset shown (not owned). A grid without defined columns makes one column per visible
    /// field each time the dataset's rows and columns are rebuilt.
    void setDataSet(erp::db::Query *query);
    erp::db::Query *dataSet() const { return m_query; }
    erp::db::DatasetModel *datasetModel() const { return m_datasetModel; }

    // --- columns -----------------------------------------------------------------------
    /// Adds a defined column; `name` becomes its objectName.
    GridColumn *addColumn(const QString &fieldName,
                          const QString &caption,
                          int width = -1,
                          const QString &name = {});
    /// Removes every column; with none defined the grid goes back to one column per field.
    void clearColumns();
    int columnCount() const { return static_cast<int>(m_columns.size()); }
    GridColumn *column(int index) const;
    GridColumn *columnByField(const QString &fieldName) const;
    GridColumn *columnByName(const QString &name) const;
    QList<GridColumn *> columns() const;

    // --- bands --------------------------------------------------------------------------
    int addBand(const QString &caption);
    int bandCount() const { return static_cast<int>(m_bands.size()); }
    QString bandCaption(int band) const;
    void setBandCaption(int band, const QString &caption);
    bool isBandVisible(int band) const;
    /// Hiding a band hides its columns.
    void setBandVisible(int band, bool visible);
    int bandWidth(int band) const;
    void setBandWidth(int band, int width);
    bool bandHeadersVisible() const { return m_bandHeadersVisible; }
    void setBandHeadersVisible(bool visible);

    // --- editing ----------------------------------------------------------------------
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    /// Posts each changed cell at once instead of when the current row changes.
    bool immediatePost() const { return m_immediatePost; }
    void setImmediatePost(bool on) { m_immediatePost = on; }

    // --- new-item row -------------------------------------------------------------------
    /// A row under the titles with `text` (empty: none); a click on it calls onNewItemRow.
    QString newItemRowText() const { return m_newItemText; }
    void setNewItemRowText(const QString &text);
    std::function<void()> onNewItemRow;
    /// Called when the button of a column's cell is clicked (see GridColumn::setButton).
    std::function<void(GridColumn *column)> onButtonClick;
    /// The rectangle of a cell's button in viewport coordinates (empty without one).
    QRect cellButtonRect(const QModelIndex &index) const;
    /// The new-item row's widget (nullptr when the grid has none).
    QWidget *newItemRow() const;

    // --- footer -----------------------------------------------------------------------
    bool isFooterVisible() const { return m_footerVisible; }
    void setFooterVisible(bool visible);
    /// The summary value under a column (null without a summary or a value to summarise).
    erp::Value footerValue(int column) const;
    /// The footer text under a column, formatted by the column's footer mask.
    QString footerText(int column) const;

    // --- user column filter ------------------------------------------------------------
    /// Shows only the records whose value in the column is one of `values` (the user's filter of
    /// a column; filters of several columns must all hold). An empty list removes the column's
    /// filter. Values compare as the dataset holds them (numbers by value).
    void setColumnFilter(int column, const QList<erp::Value> &values);
    void clearColumnFilters();
    bool isFiltered() const { return !m_filters.empty(); }
    /// The dataset records the grid shows, after its filter, in the grid's order.
    QList<int> shownRecords() const;

    // --- row multi-selection ------------------------------------------------------------
    /// Lets users mark several rows: Ctrl+click marks or unmarks a row, a plain click clears
    /// every mark (the current row moves as usual). Marks belong to records and go when the
    /// dataset's rows are rebuilt (open, close, refresh).
    bool isMultiSelect() const { return m_multiSelect; }
    void setMultiSelect(bool on);
    /// The marked records, in the order they were marked.
    QList<int> selectedRecords() const { return m_selected; }
    bool isRecordSelected(int record) const { return m_selected.contains(record); }
    /// Marks a record, or unmarks it when marked (what Ctrl+click on its row does).
    void toggleRecordSelection(int record);
    /// Marks every record the grid shows, in the grid's order.
    void selectAllRecords();
    void clearRecordSelection();

    // --- detail level ------------------------------------------------------------------
    /// Rows of a second dataset (not owned) under each row: the detail records whose
    /// `detailKey` equals the row's `masterKey`, shown under an expanded row, one detail column
    /// per grid column position. The detail dataset's own order is kept.
    void setDetail(erp::db::Query *detail, const QString &masterKey, const QString &detailKey);
    erp::db::Query *detailDataSet() const { return m_detailQuery; }
    /// Adds a column of the detail level; `name` becomes its objectName.
    GridColumn *addDetailColumn(const QString &fieldName,
                                const QString &caption,
                                const QString &name = {});
    QList<GridColumn *> detailColumns() const;
    /// The detail records under a record, in the detail dataset's order.
    QList<int> detailRecords(int record) const;
    /// True for the row that closes an expanded record's detail rows with the detail columns'
    /// summaries; it is shown only when some detail column has one.
    bool isDetailFooterRow(int viewRow) const;
    bool isExpanded(int record) const;
    void setExpanded(int record, bool expanded);
    /// Expands (collapses) every row the grid shows.
    void expandAll();
    void collapseAll();
    /// The record a view row stands for (for a detail row, its master's record); -1 outside.
    int recordAt(int viewRow) const;
    /// The detail record a view row shows; -1 for a master row.
    int detailRecordAt(int viewRow) const;
    /// The view row of a record; -1 when the filter hides it.
    int viewRowOf(int record) const;

    // --- focus --------------------------------------------------------------------------
    /// The focused column (its index among the columns); -1 when none.
    int selectedIndex() const;
    void setSelectedIndex(int column);
    GridColumn *focusedColumn() const;
    /// Moves the focused column one to the right among the visible columns, or back to the
    /// first one from the last (the Enter key of the base forms). True when it went back to the
    /// first column.
    bool selectNextColumn();
    /// As selectNextColumn, but going back to the first column also moves the dataset to its
    /// next record (at the last record the dataset reports its end and stays there).
    void selectNextCell();

    /// Called for every cell drawn; may change its colours.
    std::function<void(int row, GridColumn *column, CellStyle &style)> onCustomDrawCell;

    /// Called with the value a user typed into a cell, before it reaches the record. Setting
    /// `error` refuses it: `errorText` is shown and the cell keeps the value it had.
    std::function<void(GridColumn *column, erp::Value &value, QString &errorText, bool &error)>
        onValidate;

    /// Called when a user's edit has put a value into the record, before the record is posted
    /// (a check box's tick posts at once).
    std::function<void(GridColumn *column)> onEditValueChanged;

    /// Called after a user's edit wrote a value into the dataset (a tick of a check box
    /// included), with the column edited.
    std::function<void(GridColumn *column)> onValueChanged;

    GridModel *gridModel() const { return m_model; }

    /// Scrolls a row into the rows' area, above the footer when the grid has one.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

signals:
    /// A column title was clicked.
    void titleClicked(erp::ui::GridColumn *column);
    /// A data cell was double-clicked.
    void dblClick();

protected:
    void updateGeometries() override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class GridColumn;
    friend class GridModel;
    friend class GridFooter;
    friend class BandHeader;

    void columnChanged(GridColumn *column);
    void applyColumnGeometry();
    /// The width a column is shown at: its own, at least its caption's and at least what its
    /// figures and footer need.
    int shownWidth(const GridColumn *column) const;
    /// Measures what the figures (numbers and dates) and footer texts of each column need; a
    /// figure is never shown cut, since a cut number reads as another number. Columns made from
    /// the statement also fit their texts, up to a long name's room.
    void fitFigures();
    /// What the figures' widths depend on besides the rows: each column's and detail column's
    /// mask, and the footer texts.
    QStringList figureInputs() const;
    void datasetReset();
    void datasetChanged(int firstRow, int lastRow);
    void syncToDataset(int row);
    void recomputeFooter();
    void rebuildDefaultColumns();
    int footerHeight() const;
    /// Rebuilds the view rows from the filter and the expanded rows.
    void rebuildRows();
    void detailReset();
    QString keyOf(int record) const;

    Kind m_kind;
    QPointer<erp::db::Query> m_query;
    erp::db::DatasetModel *m_datasetModel = nullptr; // owned (child)
    GridModel *m_model = nullptr;                    // owned (child)
    GridFooter *m_footer = nullptr;                  // owned (child)
    QWidget *m_newItem = nullptr;                    // owned (child), made on first use
    QString m_newItemText;
    std::vector<GridColumn *> m_columns; // owned (children)
    bool m_defaultColumns = true;
    struct Band
    {
        QString caption;
        bool visible = true;
        int width = -1;
    };
    std::vector<Band> m_bands;
    bool m_bandHeadersVisible = true;
    bool m_readOnly = true;
    bool m_immediatePost = false;
    bool m_footerVisible = false;
    std::vector<erp::Value> m_footerValues;
    int m_focusColumn = -1;
    std::map<int, QList<erp::Value>> m_filters; // by column index
    QPointer<erp::db::Query> m_detailQuery;
    QString m_masterKey, m_detailKey;
    std::vector<GridColumn *> m_detailColumns;         // owned (children)
    std::map<QString, std::vector<int>> m_detailIndex; // detail records by key text
    std::set<QString> m_expanded;                      // master keys shown expanded
    bool m_identityRows = true;                        // no filter and nothing expanded
    std::vector<std::pair<int, int>> m_rows; // (record, detail record, -1 or DetalheRodape)
    bool m_syncing = false;
    bool m_multiSelect = false;
    QList<int> m_selected;           // marked records, in marking order
    std::vector<int> m_figureWidths; // by column index, see fitFigures
    QStringList m_figureInputs;      // figureInputs() when they were measured
    static constexpr qsizetype MaxRememberedWidths = 50000;
    QHash<QString, int> m_textWidths; // measured texts in m_textWidthsFont, see fitFigures
    // Widths of figures as their masks show them, by the value's key (see fitFigures): numbers,
    // then dates.
    QHash<QString, std::array<std::unordered_map<qint64, int>, 2>> m_figureTextWidths;
    qsizetype m_figureTextWidthCount = 0;
    erp::FormatSettings m_figureTextWidthsSettings; // the formats those were measured in
    QFont m_textWidthsFont;
    bool m_fitQueued = false;
};

/// The item model of a grid: one row per record, one column per grid column.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit GridModel(Grid *grid);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    /// Display: the text by the column's mask; Edit: the plain value (number, date, text);
    /// CheckState for check-box columns; alignment, background and header roles.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    /// Writes into the dataset's current record (moving to the row first). Text is read by the
    /// field's type with the module's separators; a check state writes the column's values.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    /// The value behind a cell.
    erp::Value value(int row, int column) const;
    /// The text an editor starts with for a cell (plain number, date dd/mm/yyyy, text).
    QString editText(int row, int column) const;

private:
    friend class Grid;
    void reset();
    void rowsChanged(int first, int last);
    void writeValue(int row, GridColumn *column, const erp::Value &value, bool postNow);

    Grid *m_grid; // not owned (parent)
};

} // namespace erp::ui
