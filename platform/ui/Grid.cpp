/*
 * Shows the records of a Query in a table view, with designed or generated columns, optional
 * bands, a summary footer, column filters and a second level of detail rows. GridModel turns a
 * view row into a record or detail record through the grid's row list and reads the value from the
 * query. GridDelegate paints that value or edits it as text, and setData parses the text and hands
 * it to writeValue, which puts it in the dataset. Changes in the dataset rebuild the row list
 * first, then the footer values, then the measured widths, because the measuring reads both
 * earlier results. The current row and the dataset's record follow each other, and m_syncing keeps
 * one move from starting the opposite one. Handlers that Qt's event code would call directly run
 * inside guard, whose result tells whether they finished without an exception.
 */
#include "ui/Grid.h"

#include "core/Error.h"
#include "core/Format.h"
#include "db/DatasetModel.h"
#include "db/Query.h"
#include "ui/Dialogs.h"
#include "ui/Handlers.h"
#include "ui/Scale.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyleOption>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <optional>
#include <unordered_map>

namespace erp::ui {

using erp::Value;
using erp::db::DataSetState;
using erp::db::Field;
using erp::db::FieldType;
using erp::db::Query;

namespace {

bool isNumeric(FieldType type)
{
    return type == FieldType::Integer || type == FieldType::Real;
}

bool isDate(FieldType type)
{
    return type == FieldType::Date || type == FieldType::DateTime;
}

// What the user typed into a cell, read by the field's type with the module's separators.
Value valueFromText(const QString &typed, FieldType type)
{
    const QString text = typed.trimmed();
    // Blank input clears the field whatever its type: a cell holding only spaces gives a null
    // value, not a text of spaces.
    if (text.isEmpty())
        return Value();
    if (isNumeric(type)) {
        double number = 0;
        if (!erp::parseFloat(text, number))
            throw erp::Error(QStringLiteral("'%1' não é um valor numérico válido").arg(text));
        // The number is read as a real first and then tested for a fraction, so a whole number
        // typed with zero decimals still becomes an integer, while a typed value of 12 and a half
        // is refused instead of being cut to 12.
        if (type == FieldType::Integer) {
            if (number != std::trunc(number))
                throw erp::Error(QStringLiteral("'%1' não é um valor inteiro válido").arg(text));
            return Value(static_cast<qint64>(number));
        }
        return Value(number);
    }
    if (isDate(type)) {
        // The forms are tried from the most to the least detailed, because fromString accepts a
        // text only when all of it matches. "5/3/2024 8:30" fails with seconds, passes the second
        // form and means 5 March; "5/3/2024" passes just the last one and becomes the start of
        // that day.
        QDateTime at = QDateTime::fromString(text, QStringLiteral("d/M/yyyy H:m:s"));
        if (!at.isValid())
            at = QDateTime::fromString(text, QStringLiteral("d/M/yyyy H:m"));
        if (!at.isValid()) {
            const QDate day = QDate::fromString(text, QStringLiteral("d/M/yyyy"));
            if (day.isValid())
                at = day.startOfDay();
        }
        if (!at.isValid())
            throw erp::Error(QStringLiteral("'%1' não é uma data válida").arg(text));
        return Value(at);
    }
    // Text is stored as typed, with the blanks around it; the trimmed copy serves only the empty
    // test and the parsing of numbers and dates.
    return Value(typed);
}

// A number's or date's value as a key: its kind and the bits of the real or the milliseconds of
// the date; nothing for a value of another kind or none.
std::optional<std::pair<int, qint64>> figureKey(const Value &v)
{
    // The first half of the key picks one of the two width maps in fitFigures, 0 for numbers and 1
    // for dates, so the bits of a real never meet a count of milliseconds. Because bits are
    // compared and not values, 0.0 and -0.0 get separate keys, which lets their texts have
    // different widths.
    switch (v.type()) {
    case Value::Type::Integer:
    case Value::Type::Real:
        // integers and reals of one value read alike
        return std::pair{0, std::bit_cast<qint64>(v.toDouble())};
    // The Julian day is scaled to milliseconds and the time of day added. 1 January 1970 is Julian
    // day 2440588, so one second past its midnight gives 2440588 * 86400000 + 1000 =
    // 210866803201000, far beyond 32 bits, hence the qint64 factor.
    case Value::Type::DateTime:
        // by its wall-clock reading, as it is shown: no time-zone arithmetic per cell
        if (const QDateTime dt = v.toDateTime(); dt.isValid())
            return std::pair{1,
                             dt.date().toJulianDay() * qint64(86400000)
                                 + dt.time().msecsSinceStartOfDay()};
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Cells are edited as plain text: a line edit started with the module's own number and date text,
// whatever the edit role holds (the edit role keeps the plain value for readers such as exports).
class GridDelegate : public QStyledItemDelegate
{
public:
    explicit GridDelegate(Grid *grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {}

    QWidget *createEditor(QWidget *parent,
                          const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        // The editor takes the alignment the cell is shown with, so a number stays at the right
        // edge when editing starts.
        if (GridColumn *column = m_grid->column(index.column()))
            editor->setAlignment(column->effectiveAlignment());
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setText(m_grid->gridModel()->editText(index.row(), index.column()));
    }

    // The value leaves here as a string, and that is what makes GridModel::setData parse it by the
    // field's type. The result of setData is not looked at, since a refusal has already gone
    // through guard there.
    void setModelData(QWidget *editor,
                      QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            model->setData(index, line->text(), Qt::EditRole);
    }

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const QRect botao = m_grid->cellButtonRect(index);
        if (botao.isEmpty()) {
            QStyleOptionViewItem celula(option);
            // The filled copy is for paintPlainText only. The fallback gets the original option,
            // because QStyledItemDelegate::paint calls initStyleOption itself. A cell that falls
            // back therefore runs onCustomDrawCell twice in one repaint, so that handler must not
            // count its calls.
            initStyleOption(&celula, index);
            if (!paintPlainText(painter, celula))
                QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The text keeps clear of the button.
        QStyleOptionViewItem texto(option);
        // QRect::right is inclusive, so the text area ends on the pixel just before the button.
        texto.rect.setRight(botao.left() - 1);
        QStyledItemDelegate::paint(painter, texto, index);
        // The button is only a picture, not a child widget. Grid::mousePressEvent recognises a
        // press on it from the same cellButtonRect, so the drawn and the clickable area must keep
        // coming from that one method.
        QStyleOptionButton opcao;
        opcao.rect = botao;
        opcao.text = QStringLiteral("...");
        opcao.state = QStyle::State_Enabled | QStyle::State_Raised;
        m_grid->style()->drawControl(QStyle::CE_PushButton, &opcao, painter, m_grid);
    }

protected:
    // A cell whose text fits on one line, drawn as the style draws it (background, the text laid
    // out and placed as its item text, focus frame) but laid out once: the style lays a cell's text
    // out three times (to size it, to cut it short, to draw it), most of a grid's repaint.
    // Anything else (a check box, an icon, text that must wrap or be cut short) is the style's.
    bool paintPlainText(QPainter *painter, const QStyleOptionViewItem &opt) const
    {
        constexpr auto others = QStyleOptionViewItem::HasCheckIndicator
                                | QStyleOptionViewItem::HasDecoration;
        if ((opt.features & others) || (opt.state & QStyle::State_Editing)
            || opt.text.contains(QLatin1Char('\n')))
            return false;
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        // The same margin on each side is part of cellMargin in fitFigures. If the two drifted
        // apart, a column fitted to its widest figure could be too narrow for it here, and that
        // figure would be left to the style.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect area = opt.rect.adjusted(margin, 0, -margin, 0);
        // ManualWrap breaks a line only where the text asks for it, so the whole text lands in one
        // line whatever its width, and its natural width can be compared with the room below.
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::ManualWrap);
        textOption.setTextDirection(opt.direction);
        textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
        QTextLayout layout(opt.text, opt.font);
        layout.setTextOption(textOption);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) {
            line.setLineWidth(area.width());
            line.setPosition(QPointF(0, 0));
        }
        layout.endLayout();
        // Everything that can still refuse the cell comes before painter->save(), so a false
        // result leaves the painter untouched for the style to draw on.
        if (line.isValid() && line.naturalTextWidth() > area.width())
            return false;
        painter->save();
        painter->setClipRect(opt.rect);
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
        // The colour group is worked out by hand since the text is drawn without the style: a
        // disabled cell uses the disabled colours, and an enabled one in a window that is not
        // active uses the inactive ones.
        QPalette::ColorGroup cg = opt.state & QStyle::State_Enabled ? QPalette::Normal
                                                                    : QPalette::Disabled;
        if (cg == QPalette::Normal && !(opt.state & QStyle::State_Active))
            cg = QPalette::Inactive;
        if (!opt.text.isEmpty()) {
            painter->setPen(opt.palette.color(cg,
                                              opt.state & QStyle::State_Selected
                                                  ? QPalette::HighlightedText
                                                  : QPalette::Text));
            // Only the vertical place is taken from this rectangle. The horizontal one is already
            // in the layout, whose line is as wide as the area and carries the alignment, so
            // drawing starts at area.x(). In an area 20 high with its top at 100, a centred text
            // 14 high gets the top 103.
            const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto,
                                                     opt.displayAlignment,
                                                     layout.boundingRect().size().toSize(),
                                                     area);
            layout.draw(painter, QPointF(area.x(), placed.top()));
        }
        if (opt.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            // The qualified assignment copies the part both option types share, such as palette,
            // state and direction. The rectangle and the focus flags are then replaced, so they
            // must be set after it.
            focus.QStyleOption::operator=(opt);
            focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &opt, widget);
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            focus.backgroundColor = opt.palette.color(cg,
                                                      opt.state & QStyle::State_Selected
                                                          ? QPalette::Highlight
                                                          : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
        }
        painter->restore();
        return true;
    }

    // Builds the look of a cell in layers, each over the one before: the base class, the mark of a
    // selected record, the column's background, and last what onCustomDrawCell made of the style.
    // Both ways of painting in paint go through here, so a colour set in this method holds for
    // either.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        GridColumn *column = m_grid->column(index.column());
        if (!column)
            return;
        CellStyle style;
        style.background = column->background();
        const int record = m_grid->recordAt(index.row());
        // Records marked by multi-selection are kept as record numbers in the grid, not in the
        // view's selection model, so the view does not know them and the selected state is added
        // here. A row showing a detail record does not take the mark of its master.
        if (m_grid->detailRecordAt(index.row()) < 0 && m_grid->isRecordSelected(record))
            option->state |= QStyle::State_Selected;
        style.selected = option->state.testFlag(QStyle::State_Selected);
        const bool detail = m_grid->detailRecordAt(index.row()) >= 0
                            || m_grid->isDetailFooterRow(index.row());
        // The handler finds the column's background and the selected state already filled in and
        // may change the colours. It is asked for the dataset's own records only, so the record
        // number it gets belongs to the grid's main query.
        if (m_grid->onCustomDrawCell && !detail)
            guard([&] { m_grid->onCustomDrawCell(m_grid->recordAt(index.row()), column, style); });
        if (style.background.isValid()) {
            option->backgroundBrush = style.background;
            // A coloured column keeps its colour on the current row, so its text must stay dark
            // enough to read on it.
            if (style.selected) {
                option->palette.setColor(QPalette::Highlight, style.background);
                option->palette.setColor(QPalette::HighlightedText,
                                         option->palette.color(QPalette::Text));
            }
        }
        // A text colour from the handler goes into the highlighted role too, so it holds on the
        // current row. Coming after the background step, it also wins over the dark text chosen
        // there.
        if (style.text.isValid()) {
            option->palette.setColor(QPalette::Text, style.text);
            option->palette.setColor(QPalette::HighlightedText, style.text);
        }
    }

private:
    Grid *m_grid; // not owned (parent)
};

} // namespace

// --- GridColumn ------------------------------------------------------------------------------

GridColumn::GridColumn(Grid *grid)
    : QObject(grid)
    , m_grid(grid)
{}

// The position is searched at each call and not stored, so it stays right when columns are added
// or removed. It counts within the column's own level: master column 2 and detail column 2 both
// answer 2 and share that header section. A column in neither list gives -1.
int GridColumn::index() const
{
    const auto &all = m_detail ? m_grid->m_detailColumns : m_grid->m_columns;
    const auto it = std::find(all.begin(), all.end(), this);
    return it == all.end() ? -1 : static_cast<int>(it - all.begin());
}

// A detail column has no header section of its own, so a repaint is enough for it. A master column
// goes through columnChanged, which applies the geometry, recomputes the footer and measures the
// widths again; code that sets up several properties at once writes the members directly to avoid
// that.
void GridColumn::changed()
{
    if (m_detail)
        m_grid->viewport()->update();
    else
        m_grid->columnChanged(this);
}

void GridColumn::setButton(bool on)
{
    m_button = on;
    changed();
}

void GridColumn::setCaption(const QString &caption)
{
    m_caption = caption;
    changed();
}

void GridColumn::setFieldName(const QString &name)
{
    m_fieldName = name;
    changed();
}

// The field is looked up by name at each call, so no pointer to it is kept here across a closing
// of the dataset. The result is null without a dataset, with a closed one, or when the column
// names no field.
Field *GridColumn::field() const
{
    Query *query = m_detail ? m_grid->detailDataSet() : m_grid->dataSet();
    if (!query || !query->isActive() || m_fieldName.isEmpty())
        return nullptr;
    return query->findField(m_fieldName);
}

// While the column is shown this is the size on screen, which can exceed m_width because
// shownWidth makes room for the caption and the figures. A hidden section has the size 0 in Qt, so
// the stored width is returned for it instead.
int GridColumn::width() const
{
    const int i = index();
    if (i >= 0 && m_visible && !m_grid->horizontalHeader()->isSectionHidden(i))
        return m_grid->horizontalHeader()->sectionSize(i);
    return m_width;
}

// Two widths are kept: the one given, in design pixels, and the one scaled for this grid. The
// given one is not rounded through the scaling, so it can be scaled anew without drifting.
void GridColumn::setWidth(int width)
{
    m_designWidth = width;
    m_width = scaledWidth(width, m_grid);
    changed();
}

void GridColumn::setVisible(bool visible)
{
    m_visible = visible;
    changed();
}

void GridColumn::setDisplayFormat(const QString &mask)
{
    m_displayFormat = mask;
    changed();
}

void GridColumn::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    changed();
}

// The column's own mask wins over the field's. The field is asked each time, so a mask it receives
// after the dataset opened still takes effect; datasetReset notices such a late change by
// comparing these texts in figureInputs.
QString GridColumn::effectiveDisplayFormat() const
{
    if (!m_displayFormat.isEmpty())
        return m_displayFormat;
    const Field *f = field();
    return f ? f->displayFormat() : QString();
}

// An alignment without a horizontal flag counts as not set, and its vertical flag is then dropped
// as well. The default puts numbers to the right and all else to the left, also when there is no
// field, and centres both vertically.
Qt::Alignment GridColumn::effectiveAlignment() const
{
    if (m_alignment & Qt::AlignHorizontal_Mask)
        return m_alignment;
    const Field *f = field();
    const Qt::Alignment horizontal = f && isNumeric(f->dataType()) ? Qt::AlignRight : Qt::AlignLeft;
    return horizontal | Qt::AlignVCenter;
}

void GridColumn::setHeaderAlignment(Qt::Alignment alignment)
{
    m_headerAlignment = alignment;
    changed();
}

void GridColumn::setBackground(const QColor &colour)
{
    m_background = colour;
    changed();
}

// The two values play different parts. A cell shows as ticked when its value equals the checked
// one and as unticked in every other case; the unchecked value is what setData writes when the
// user clears the box.
void GridColumn::setCheckBox(const Value &checked, const Value &unchecked)
{
    m_checkBox = true;
    m_checked = checked;
    m_unchecked = unchecked;
    changed();
}

void GridColumn::setEditing(ColumnEditing editing)
{
    m_editing = editing;
    changed();
}

// The column's setting wins in both directions: an Editable column can be edited in a read-only
// grid, and a ReadOnly one stays closed in an editable grid. Only Inherit asks the grid.
bool GridColumn::isEditable() const
{
    switch (m_editing) {
    case ColumnEditing::ReadOnly:
        return false;
    case ColumnEditing::Editable:
        return true;
    case ColumnEditing::Inherit:
        break;
    }
    return !m_grid->isReadOnly();
}

void GridColumn::setBand(int band)
{
    m_band = band;
    changed();
}

void GridColumn::setFooterSummary(SummaryKind kind, const QString &mask)
{
    m_footerKind = kind;
    m_footerFormat = mask;
    changed();
}

void GridColumn::setFooterCaption(const QString &text)
{
    m_footerCaption = text;
    changed();
}

void GridColumn::setFooterField(const QString &name)
{
    m_footerField = name;
    changed();
}

void GridColumn::setSortOrder(ColumnSort order)
{
    m_sort = order;
    changed();
}

// --- BandHeader ------------------------------------------------------------------------------

BandHeader::BandHeader(Grid *grid)
    : QHeaderView(Qt::Horizontal, grid)
    , m_grid(grid)
{}

int BandHeader::bandHeight() const
{
    if (!m_grid->bandHeadersVisible() || m_grid->bandCount() == 0)
        return 0;
    // The call names the base class on purpose: this class's own sizeHint adds bandHeight, so an
    // unqualified call would recurse without end. With a base hint of 22 the band strip is 22 high
    // and the whole header 44.
    return QHeaderView::sizeHint().height();
}

QSize BandHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    size.setHeight(size.height() + bandHeight());
    return size;
}

// The titles are pushed down by the height of the band strip, which leaves the top of the header
// free for the captions that paintEvent draws afterwards.
void BandHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    QHeaderView::paintSection(painter, rect.adjusted(0, bandHeight(), 0, 0), logicalIndex);
}

void BandHeader::paintEvent(QPaintEvent *event)
{
    QHeaderView::paintEvent(event);
    const int height = bandHeight();
    if (height == 0)
        return;
    // This painter is opened after the base class has finished with its own, since a widget's
    // viewport takes one active painter at a time. The captions are drawn over what the base
    // painted.
    QPainter painter(viewport());
    for (int band = 0; band < m_grid->bandCount(); ++band) {
        if (!m_grid->isBandVisible(band))
            continue;
        // The start values are crossed, so a band without a shown column keeps left above right
        // and is skipped below. Columns at x 40, 60 wide, and at x 100, 50 wide, give left 40 and
        // right 150, so the caption spans 110 pixels.
        int left = INT_MAX;
        int right = INT_MIN;
        for (GridColumn *column : m_grid->columns()) {
            const int i = column->index();
            if (column->band() != band || isSectionHidden(i))
                continue;
            const int x = sectionViewportPosition(i);
            left = std::min(left, x);
            right = std::max(right, x + sectionSize(i));
        }
        if (left >= right)
            continue;
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = QRect(left, 0, right - left, height);
        option.text = m_grid->bandCaption(band);
        option.textAlignment = Qt::AlignCenter;
        option.section = band;
        option.position = QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_Header, &option, &painter, this);
    }
}

// --- GridFooter ------------------------------------------------------------------------------

class GridFooter : public QWidget
{
public:
    explicit GridFooter(Grid *grid)
        : QWidget(grid)
        , m_grid(grid)
    {
        // It paints every pixel of itself: a repaint of its figures must not repaint the grid,
        // the window and the scroll bars behind it as well.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Since the widget is declared opaque, Qt does not erase it before painting. This fill
        // must cover the whole area, including the part to the right of the last column, or old
        // pixels would stay there.
        painter.fillRect(rect(), palette().button());
        QHeaderView *header = m_grid->horizontalHeader();
        for (int i = 0; i < m_grid->columnCount(); ++i) {
            if (header->isSectionHidden(i))
                continue;
            // The header's viewport positions are used unchanged because updateGeometries puts the
            // footer's left edge on that of the viewport. They already contain the horizontal
            // scroll offset, which is why the footer must be repainted after a sideways scroll.
            const QRect cell(header->sectionViewportPosition(i),
                             0,
                             header->sectionSize(i),
                             height());
            painter.setPen(palette().color(QPalette::Mid));
            // drawRect puts its right and bottom lines one pixel beyond the given size, so the
            // rectangle is made one smaller each way to keep the frame inside its own cell.
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
            painter.setPen(palette().color(QPalette::ButtonText));
            painter.drawText(cell.adjusted(3, 0, -3, 0),
                             int(m_grid->column(i)->effectiveAlignment()),
                             m_grid->footerText(i));
        }
    }

private:
    Grid *m_grid; // not owned (parent)
};

// --- GridScrollBar -------------------------------------------------------------------------------

// A scroll bar that keeps its last picture. The grid's area is painted again on every search and
// every move of the current row, its bars with it, though they seldom change; a bar as wide as the
// grid costs the style more to draw than the rows it sits under. While the pointer is over the
// bar or a button is down, the style draws it as it always does (its hover and pressed looks).
class GridScrollBar : public QScrollBar
{
public:
    GridScrollBar(Qt::Orientation orientation, QWidget *parent)
        : QScrollBar(orientation, parent)
    {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        option.subControls = QStyle::SC_All;
        const qreal ratio = devicePixelRatio();
        // Any pressed mouse button counts, not just one pressed on this bar. Transient bars, which
        // fade in and out by the style's own doing, are never taken from the picture either.
        if (underMouse() || isSliderDown() || QApplication::mouseButtons() != Qt::NoButton
            || style()->styleHint(QStyle::SH_ScrollBar_Transient, &option, this)) {
            // The picture is dropped here, so the first repaint after the pointer has left draws a
            // new one from the bar's state at that time.
            m_picture = QPixmap();
            QScrollBar::paintEvent(event);
            return;
        }
        if (m_picture.isNull() || m_pictureRatio != ratio || m_pictureStyle != style()
            || !sameLook(option, m_pictureOption)) {
            // The picture is made in device pixels: a bar of 200 by 16 at a ratio of 1.5 needs 300
            // by 24. The ratio is set before painting so the style can draw in the bar's own
            // coordinates, and the fill is needed because a new pixmap has undefined contents.
            m_picture = QPixmap((QSizeF(size()) * ratio).toSize());
            m_picture.setDevicePixelRatio(ratio);
            m_picture.fill(Qt::transparent);
            QPainter painter(&m_picture);
            style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
            m_pictureOption = option;
            m_pictureRatio = ratio;
            m_pictureStyle = style();
        }
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    // Compares the parts of the option that can change how the bar looks; palettes are compared by
    // their cache key, which is cheap. A property that begins to affect the drawing has to be
    // added here, or the bar would go on showing its old picture.
    static bool sameLook(const QStyleOptionSlider &a, const QStyleOptionSlider &b)
    {
        return a.rect == b.rect && a.state == b.state && a.direction == b.direction
               && a.palette.cacheKey() == b.palette.cacheKey() && a.subControls == b.subControls
               && a.activeSubControls == b.activeSubControls && a.orientation == b.orientation
               && a.minimum == b.minimum && a.maximum == b.maximum
               && a.sliderPosition == b.sliderPosition && a.sliderValue == b.sliderValue
               && a.singleStep == b.singleStep && a.pageStep == b.pageStep
               && a.upsideDown == b.upsideDown;
    }

    QPixmap m_picture;
    QStyleOptionSlider m_pictureOption;
    qreal m_pictureRatio = 0;
    // Compared with the current style and never followed, so it does no harm when the style it
    // points to is gone.
    const QStyle *m_pictureStyle = nullptr;
};

// --- GridNewItemRow ------------------------------------------------------------------------------

// The row under the titles that adds a record when clicked.
class GridNewItemRow : public QWidget
{
public:
    explicit GridNewItemRow(Grid *grid)
        : QWidget(grid)
        , m_grid(grid)
    {
        setObjectName(QStringLiteral("GridNewItemRow"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().base());
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(rect().bottomLeft(), rect().bottomRight());
        QFont italico = font();
        italico.setItalic(true);
        painter.setFont(italico);
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(rect().adjusted(6, 0, -6, 0),
                         int(Qt::AlignLeft | Qt::AlignVCenter),
                         m_grid->newItemRowText());
    }

    // The base method is not called: it would ignore the event, and the press would travel on to
    // the grid. Left as it is, the event counts as handled, also when another button was pressed
    // or no handler is set.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && m_grid->onNewItemRow)
            guard([this] { m_grid->onNewItemRow(); });
    }

private:
    Grid *m_grid; // not owned (parent)
};

// --- Grid --------------------------------------------------------------------------------------

Grid::Grid(QWidget *parent, Kind kind)
    : QTableView(parent)
    , m_kind(kind)
{
    // The header is replaced before anything else touches it. The settings and connections further
    // down belong to the header object that exists at that time, and would be lost with it if it
    // were replaced later.
    if (kind == Kind::BandedTableView)
        setHorizontalHeader(new BandHeader(this));
    m_model = new GridModel(this);
    setModel(m_model);
    setItemDelegate(new GridDelegate(this));
    setHorizontalScrollBar(new GridScrollBar(Qt::Horizontal, this));
    setVerticalScrollBar(new GridScrollBar(Qt::Vertical, this));
    // The footer must exist before the header's signals are connected, since the functions
    // connected below repaint it.
    m_footer = new GridFooter(this);
    m_footer->setObjectName(QStringLiteral("GridFooter"));
    m_footer->hide();

    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(kind == Kind::DbGrid ? QAbstractItemView::SelectItems
                                              : QAbstractItemView::SelectRows);
    // updateGeometries and scrollTo add the footer's height, in pixels, to the scroll bar's range
    // and value. That holds only while the bar counts pixels; in the per-item mode the same
    // numbers would mean rows.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The view does no sorting. A click on a title is only reported by titleClicked, and a
    // column's sort order just draws the arrow, so the order of the records is up to the code that
    // listens.
    setSortingEnabled(false);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    if (kind != Kind::DbGrid)
        verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);

    bind(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        if (GridColumn *c = column(logical))
            emit titleClicked(c);
    });
    connect(horizontalHeader(),
            &QHeaderView::sectionResized,
            this,
            [this](int logical, int, int size) {
                // A width the user drags is kept, in the design's pixels as well; the grid's
                // own sizing leaves the design width as it was given.
                if (GridColumn *c = column(logical); c && size > 0 && size != shownWidth(c)) {
                    // Hiding a section is reported with the size 0, which the test leaves out, so
                    // the column comes back with its earlier width. A section dragged to 150 at a
                    // font scale of 1.5 stores the width 150 and the design width 100.
                    c->m_width = size;
                    c->m_designWidth = int(std::lround(size / fontScale(font())));
                }
                m_footer->update();
            });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, m_footer, qOverload<>(&QWidget::update));
}

Grid::~Grid() = default;

void Grid::setDataSet(Query *query)
{
    if (m_datasetModel) {
        // The old model is disconnected before it is deleted, so nothing it still sends can start
        // a reset halfway through the change. The old query lives on, and its own connections are
        // cut too, or its moves would still drive this grid.
        m_datasetModel->disconnect(this);
        if (m_query)
            m_query->disconnect(this);
        delete m_datasetModel;
        m_datasetModel = nullptr;
    }
    m_query = query;
    if (query) {
        m_datasetModel = new erp::db::DatasetModel(query, this);
        // Inserted and removed records are treated as a full reset. They shift the numbers of the
        // records after them, and both the row list and the marked records are kept as record
        // numbers. Only dataChanged, which shifts nothing, takes the cheaper way through
        // datasetChanged.
        auto reset = [this] { datasetReset(); };
        connect(m_datasetModel, &QAbstractItemModel::modelReset, this, reset);
        connect(m_datasetModel, &QAbstractItemModel::layoutChanged, this, reset);
        connect(m_datasetModel, &QAbstractItemModel::rowsInserted, this, reset);
        connect(m_datasetModel, &QAbstractItemModel::rowsRemoved, this, reset);
        connect(m_datasetModel, &QAbstractItemModel::columnsInserted, this, reset);
        connect(m_datasetModel, &QAbstractItemModel::columnsRemoved, this, reset);
        connect(m_datasetModel,
                &QAbstractItemModel::dataChanged,
                this,
                [this](const QModelIndex &tl, const QModelIndex &br) {
                    datasetChanged(tl.row(), br.row());
                });
        connect(query, &Query::currentChanged, this, [this](int row) { syncToDataset(row); });
        connect(query, &Query::stateChanged, this, [this] { viewport()->update(); });
    }
    // This runs for a null query as well and then leaves the grid without rows.
    datasetReset();
}

GridColumn *Grid::addColumn(const QString &fieldName,
                            const QString &caption,
                            int width,
                            const QString &name)
{
    // The first designed column throws out the ones generated from the dataset, and
    // m_defaultColumns stays off until clearColumns. Pointers taken earlier to generated columns
    // are dead after this.
    if (m_defaultColumns) {
        qDeleteAll(m_columns);
        m_columns.clear();
        m_defaultColumns = false;
    }
    auto *c = new GridColumn(this);
    c->setObjectName(name);
    // The members are written directly because each setter would lay out and measure the whole
    // grid, and the column is not in the list yet. The work is done once, after it has been added.
    c->m_fieldName = fieldName;
    c->m_caption = caption;
    // A negative width keeps the column's default design width; 0 is taken as a width.
    c->m_designWidth = width >= 0 ? width : c->m_designWidth;
    c->m_width = scaledWidth(c->m_designWidth, this);
    if (m_kind == Kind::BandedTableView && !m_bands.empty())
        c->m_band = 0;
    m_model->beginResetModel();
    m_columns.push_back(c);
    m_model->endResetModel();
    applyColumnGeometry();
    recomputeFooter();
    return c;
}

void Grid::clearColumns()
{
    m_model->beginResetModel();
    qDeleteAll(m_columns);
    m_columns.clear();
    // The flag goes up before rebuildDefaultColumns, which returns at once without it. From here
    // on the columns follow the fields of the dataset again, until addColumn is called.
    m_defaultColumns = true;
    m_model->endResetModel();
    rebuildDefaultColumns();
}

// Out of range gives null, so the delegate, the model and the header's signals can pass an index
// as it comes and test the pointer only.
GridColumn *Grid::column(int index) const
{
    if (index < 0 || index >= columnCount())
        return nullptr;
    return m_columns[static_cast<size_t>(index)];
}

GridColumn *Grid::columnByField(const QString &fieldName) const
{
    for (GridColumn *c : m_columns)
        if (c->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

GridColumn *Grid::columnByName(const QString &name) const
{
    for (GridColumn *c : m_columns)
        if (c->objectName() == name)
            return c;
    return nullptr;
}

QList<GridColumn *> Grid::columns() const
{
    return QList<GridColumn *>(m_columns.begin(), m_columns.end());
}

int Grid::addBand(const QString &caption)
{
    m_bands.push_back(Band{caption, true, -1});
    applyColumnGeometry();
    return bandCount() - 1;
}

QString Grid::bandCaption(int band) const
{
    return band >= 0 && band < bandCount() ? m_bands[static_cast<size_t>(band)].caption : QString();
}

void Grid::setBandCaption(int band, const QString &caption)
{
    if (band < 0 || band >= bandCount())
        return;
    m_bands[static_cast<size_t>(band)].caption = caption;
    horizontalHeader()->viewport()->update();
}

bool Grid::isBandVisible(int band) const
{
    return band >= 0 && band < bandCount() && m_bands[static_cast<size_t>(band)].visible;
}

void Grid::setBandVisible(int band, bool visible)
{
    if (band < 0 || band >= bandCount())
        return;
    m_bands[static_cast<size_t>(band)].visible = visible;
    applyColumnGeometry();
}

int Grid::bandWidth(int band) const
{
    if (band < 0 || band >= bandCount())
        return 0;
    return m_bands[static_cast<size_t>(band)].width;
}

void Grid::setBandWidth(int band, int width)
{
    if (band < 0 || band >= bandCount())
        return;
    m_bands[static_cast<size_t>(band)].width = width;
}

void Grid::setBandHeadersVisible(bool visible)
{
    m_bandHeadersVisible = visible;
    // The header's size hint depends on the flag just set. updateGeometries makes the table ask
    // for it again and move the rows below the new header height.
    horizontalHeader()->updateGeometry();
    updateGeometries();
}

void Grid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    viewport()->update();
}

void Grid::setFooterVisible(bool visible)
{
    m_footerVisible = visible;
    m_footer->setVisible(visible);
    // The values are computed before the widths because fitFigures also measures the footer's
    // texts when the footer is visible. The geometry comes last and gives the footer its strip.
    recomputeFooter();
    fitFigures();
    updateGeometries();
}

Value Grid::footerValue(int column) const
{
    if (column < 0 || column >= static_cast<int>(m_footerValues.size()))
        return Value();
    return m_footerValues[static_cast<size_t>(column)];
}

// A column without a summary shows its fixed caption. One with a summary shows the formatted
// value, or nothing while that is null, as with a closed dataset or when no record had a value.
// The this-> is needed because the parameter hides the method column.
QString Grid::footerText(int column) const
{
    const GridColumn *c = this->column(column);
    if (c && c->footerKind() == SummaryKind::None)
        return c->footerCaption();
    if (!c)
        return {};
    const Value v = footerValue(column);
    if (v.isNull())
        return {};
    return erp::formatValue(v, c->footerFormat());
}

// A grid without rows has no current cell, so the last column that had the focus is remembered and
// answered instead. The result is -1 only when that column does not exist.
int Grid::selectedIndex() const
{
    const QModelIndex current = currentIndex();
    if (current.isValid())
        return current.column();
    return m_focusColumn < columnCount() ? m_focusColumn : -1;
}

void Grid::setSelectedIndex(int column)
{
    if (column < 0 || column >= columnCount())
        return;
    // The column is remembered even when there is no row to put the focus on, so the choice still
    // counts once records arrive. With rows but no current cell the first row is taken, and
    // currentChanged then moves the dataset there.
    m_focusColumn = column;
    if (m_model->rowCount() > 0)
        setCurrentIndex(m_model->index(std::max(currentIndex().row(), 0), column));
}

GridColumn *Grid::focusedColumn() const
{
    return column(selectedIndex());
}

// Steps through the shown columns in the order they have on screen, which differs from their index
// once the user has moved one. With the screen order 2, 0, 1 and column 1 current, it goes to 2
// and returns true for the wrap; selectNextCell uses that to go to the next record. A current
// column that is hidden leads to the first shown one, without counting as a wrap.
bool Grid::selectNextColumn()
{
    std::vector<int> visible;
    QHeaderView *header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            visible.push_back(logical);
    }
    if (visible.empty())
        return false;
    const auto it = std::find(visible.begin(), visible.end(), selectedIndex());
    if (it == visible.end()) {
        setSelectedIndex(visible.front());
        return false;
    }
    const bool wraps = std::next(it) == visible.end();
    setSelectedIndex(wraps ? visible.front() : *std::next(it));
    return wraps;
}

void Grid::selectNextCell()
{
    if (selectNextColumn() && m_query && m_query->isActive())
        m_query->next();
}

// Brings everything that depends on one column up to date. The footer values come before
// fitFigures, which measures their texts and lays the columns out again when a width changed.
// Without rows there is no valid cell range to report, so only the title is announced.
void Grid::columnChanged(GridColumn *column)
{
    applyColumnGeometry();
    recomputeFooter();
    fitFigures();
    const int i = column->index();
    if (i >= 0 && m_model->rowCount() > 0)
        emit m_model->dataChanged(m_model->index(0, i), m_model->index(m_model->rowCount() - 1, i));
    emit m_model->headerDataChanged(Qt::Horizontal, i, i);
}

void Grid::applyColumnGeometry()
{
    QHeaderView *header = horizontalHeader();
    int sorted = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    for (int i = 0; i < columnCount(); ++i) {
        GridColumn *c = m_columns[static_cast<size_t>(i)];
        // A column whose band number names no band is treated as belonging to none and stays
        // shown; only an existing band that is hidden takes its columns along.
        const bool bandShown = c->band() < 0 || c->band() >= bandCount()
                               || isBandVisible(c->band());
        const bool shown = c->isVisible() && bandShown;
        // Visibility is set before the size is compared, because a hidden section reports 0. The
        // section is resized only when it differs, and since the new size equals shownWidth, the
        // sectionResized handler does not take it for a width dragged by the user.
        setColumnHidden(i, !shown);
        if (shown && header->sectionSize(i) != shownWidth(c))
            header->resizeSection(i, shownWidth(c));
        // The header has a single sort arrow, so when several columns carry a sort order the last
        // one gets it.
        if (c->sortOrder() != ColumnSort::None) {
            sorted = i;
            order = c->sortOrder() == ColumnSort::Ascending ? Qt::AscendingOrder
                                                            : Qt::DescendingOrder;
        }
    }
    header->setSortIndicatorShown(sorted >= 0);
    if (sorted >= 0)
        header->setSortIndicator(sorted, order);
    header->viewport()->update();
    m_footer->update();
}

// The widest of three demands wins: with a set width of 60, a caption needing 72 and figures
// needing 85, the section gets 85. The figure widths may be shorter than the column list right
// after a column was added; a missing entry counts as 0.
int Grid::shownWidth(const GridColumn *column) const
{
    QHeaderView *header = horizontalHeader();
    const size_t i = size_t(std::max(column->index(), 0));
    const int figures = i < m_figureWidths.size() ? m_figureWidths[i] : 0;
    return std::max(
        {column->m_width, captionWidth(column->caption(), header->font(), header), figures});
}

// Finds the room each column needs for its figures, for the texts of generated columns and for its
// footer text, and lays the columns out again only if a width changed. Two caches carry the cost:
// one keeps widths by text, the other by mask and value, which saves the formatting as well.
void Grid::fitFigures()
{
    // A dataset closed to be searched again keeps its columns as they were: measuring an empty
    // grid would narrow them only to widen them again, and redraw the whole grid twice.
    if (m_query && !m_query->isActive())
        return;
    // Enough rows to find the widest figure of a listing; a longer one is measured on its head.
    constexpr int MeasuredRows = 500;
    // Design pixels: about 44 average characters.
    constexpr int MaxDefaultTextWidth = 300;
    // A column left at 0 makes no demand, and shownWidth then uses its set width and its caption.
    std::vector<int> widths(m_columns.size(), 0);
    const QFontMetrics fm = fontMetrics();
    // the item view's text margins on both sides and the grid line
    const int cellMargin = 2
                               * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this)
                                  + 1)
                           + (showGrid() ? 1 : 0) + 1;
    // Columns made from the statement have no designed width: their texts are measured too, up
    // to the room of a long name, so a lookup shows its names without the user widening them.
    const int textLimit = scaledWidth(MaxDefaultTextWidth, this);
    const int rows = std::min(m_model->rowCount(), MeasuredRows);
    // Texts repeat down a column and from one search to the next (zeros, dates, prices, names):
    // each one is measured once for the grid's font.
    if (m_textWidthsFont != font() || m_textWidths.size() > MaxRememberedWidths) {
        // Both caches hold widths of one font and go together. They are also emptied past the size
        // limit, so long use with many different texts does not let them grow without end.
        m_textWidths.clear();
        m_textWidthsFont = font();
        m_figureTextWidths.clear();
    }
    // These widths are found by value, not by text, so they also depend on the format settings:
    // new separators or another date form give the same value a different text. The cache by text
    // needs no such test.
    if (m_figureTextWidthCount > MaxRememberedWidths
        || m_figureTextWidthsSettings != formatSettings()) {
        m_figureTextWidths.clear();
        m_figureTextWidthsSettings = formatSettings();
    }
    // The count covers all masks and both kinds of key. It is set back here, once, for whichever
    // of the two steps above emptied the cache.
    if (m_figureTextWidths.isEmpty())
        m_figureTextWidthCount = 0;
    const auto widthOf = [&](const QString &text) {
        if (const auto at = m_textWidths.constFind(text); at != m_textWidths.constEnd())
            return *at;
        return *m_textWidths.insert(text, fm.horizontalAdvance(text));
    };
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const GridColumn *c = m_columns[i];
        // Of these 8 pixels, 6 are the 3 that GridFooter keeps clear on each side of its text; 2
        // are left over for the frame.
        if (m_footerVisible)
            widths[i] = fm.horizontalAdvance(footerText(int(i))) + 8;
        const Field *f = c->field();
        if (!f || c->isCheckBox())
            continue;
        const bool figure = isNumeric(f->dataType()) || isDate(f->dataType());
        // In a grid with designed columns a text keeps the width it was given; only numbers and
        // dates may widen their column.
        if (!figure && !m_defaultColumns)
            continue;
        // A figure's text depends on its value and the column's mask only: a repeated value
        // (a date, a zero, a price), in this search or an earlier one, is formatted once.
        const QString mask = c->effectiveDisplayFormat();
        // The entry belongs to the mask and not to the column, so columns with the same mask share
        // their widths. Within it, figureKey's first half picks the map for numbers or for dates.
        auto &byValue = m_figureTextWidths[mask];
        // Only a figure in a record's own row can use the cache by value. Detail rows and their
        // summary rows have other masks, so they are measured by the text the model returns. The
        // query is not null here, because the column has just found its field in it.
        for (int r = 0; r < rows; ++r) {
            const bool ownRow = figure && detailRecordAt(r) < 0 && !isDetailFooterRow(r);
            const Value v = ownRow ? m_query->valueAt(recordAt(r), f->index()) : Value();
            const auto key = ownRow ? figureKey(v) : std::nullopt;
            int needed = 0;
            if (key) {
                auto &known = byValue[size_t(key->first)];
                auto at = known.find(key->second);
                if (at == known.end()) {
                    at = known.emplace(key->second, widthOf(formatValue(v, mask))).first;
                    ++m_figureTextWidthCount;
                }
                // The margin is added after the lookup, so the cached widths stay good when the
                // grid lines are switched on or off.
                needed = at->second + cellMargin;
            } else {
                needed = widthOf(m_model->data(m_model->index(r, int(i))).toString()) + cellMargin;
            }
            // A number or date gets its full width, as one cut short could be misread; a text is
            // held to the limit.
            widths[i] = std::max(widths[i], figure ? needed : std::min(needed, textLimit));
        }
    }
    // Recorded even when no width changed, so the check queued by datasetReset finds nothing new
    // and does not measure a second time.
    m_figureInputs = figureInputs();
    if (widths != m_figureWidths) {
        m_figureWidths = std::move(widths);
        applyColumnGeometry();
    }
}

// Collects what the measured widths depend on besides the values themselves: the masks, and the
// footer's texts while it is visible. Comparing these lists is far cheaper than measuring again.
// Detail column i is included because it shares the header section of column i.
QStringList Grid::figureInputs() const
{
    QStringList inputs;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        inputs << m_columns[i]->effectiveDisplayFormat();
        if (i < m_detailColumns.size())
            inputs << m_detailColumns[i]->effectiveDisplayFormat();
        if (m_footerVisible)
            inputs << footerText(int(i));
    }
    return inputs;
}

void Grid::rebuildDefaultColumns()
{
    if (!m_defaultColumns)
        return;
    m_model->beginResetModel();
    qDeleteAll(m_columns);
    m_columns.clear();
    // With a closed dataset or none, a grid with generated columns ends up without any column.
    if (m_query && m_query->isActive()) {
        for (int i = 0; i < m_query->fieldCount(); ++i) {
            const Field &f = m_query->field(i);
            auto *c = new GridColumn(this);
            c->m_fieldName = f.fieldName();
            c->m_caption = f.displayLabel();
            c->m_visible = f.visible();
            // This is a starting width. fitFigures then widens the section to the values found,
            // for texts up to its limit of 300 design pixels.
            c->m_width = scaledWidth(64, this);
            m_columns.push_back(c);
        }
    }
    m_model->endResetModel();
}

void Grid::datasetReset()
{
    // The marks are record numbers, which may belong to other records after a reset. The row list
    // is rebuilt next, before the model is reset, because the view then asks for the row count and
    // that is read from the list.
    m_selected.clear();
    rebuildRows();
    // Designed columns outlive a change of rows (the header keeps their sections through the
    // model's reset): only their figures are measured again, below.
    if (m_defaultColumns) {
        rebuildDefaultColumns();
        applyColumnGeometry();
    } else {
        m_model->reset();
    }
    recomputeFooter();
    fitFigures();
    // A dataset sets its fields' display masks after it tells its rows changed (in its
    // after-open step): the figures are measured again once that step is over.
    if (!m_fitQueued) {
        // The flag makes several resets in a row share one queued check. With this as the context
        // object, Qt drops the call if the grid is destroyed first.
        m_fitQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Lowered before the measuring, so a reset that comes later can queue its own
                // check.
                m_fitQueued = false;
                if (figureInputs() != m_figureInputs)
                    fitFigures();
            },
            Qt::QueuedConnection);
    }
    // Resetting the model clears the view's current cell, so it is set again from the dataset's
    // record.
    if (m_query && m_query->isActive())
        syncToDataset(m_query->recNo());
}

void Grid::datasetChanged(int firstRow, int lastRow)
{
    const int records = m_query && m_query->isActive() ? m_query->recordCount() : 0;
    // The row list holds records in ascending order, so looking at its last entry is enough. A
    // list ending in record 9 while the dataset holds 9 records, 0 to 8, is out of date and
    // everything is rebuilt.
    if (m_identityRows ? m_model->rowCount() != records
                       : !m_rows.empty() && m_rows.back().first >= records) {
        datasetReset();
        return;
    }
    // Record numbers are view rows only without filters and expanded records. Otherwise one record
    // may fill several rows or none, so all rows are announced instead of translating the range.
    if (m_identityRows)
        m_model->rowsChanged(firstRow, lastRow);
    else
        m_model->rowsChanged(0, m_model->rowCount() - 1);
    recomputeFooter();
    fitFigures();
}

// Moves the view's current cell to the dataset's record, keeping the column. Moves made while the
// dataset has its controls disabled are ignored, and so is a record that a filter hides, for which
// viewRowOf gives -1. m_syncing is up during the move, or currentChanged would answer it with a
// move of the dataset.
void Grid::syncToDataset(int record)
{
    if (m_syncing || !m_query || m_query->controlsDisabled())
        return;
    const int row = viewRowOf(record);
    if (row < 0 || row >= m_model->rowCount())
        return;
    if (currentIndex().isValid() && currentIndex().row() == row)
        return;
    m_syncing = true;
    const int column = std::max(selectedIndex(), 0);
    setCurrentIndex(m_model->index(row, column));
    m_syncing = false;
}

void Grid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // The column is remembered before the tests below, so it is kept also for moves that started
    // in the dataset.
    if (current.isValid())
        m_focusColumn = current.column();
    if (m_syncing || !m_query || !current.isValid() || !m_query->isActive())
        return;
    const int record = recordAt(current.row());
    if (record < 0 || record == m_query->recNo())
        return;
    // Pending changes are posted before the dataset leaves the record. If the post or the move
    // throws, guard returns false and the view is taken back below.
    const bool moved = guard([&] {
        if (m_query->state() == DataSetState::Edit || m_query->state() == DataSetState::Insert)
            m_query->post();
        m_query->setRecNo(record);
    });
    if (!moved) {
        // The dataset refused to leave its record: the view goes back to it.
        const int row = viewRowOf(m_query->recNo());
        if (row >= 0 && row < m_model->rowCount()) {
            // With the flag up, the way back does not start another attempt to move the dataset.
            // The row returns to the old record, but the column stays the one the user went to.
            m_syncing = true;
            setCurrentIndex(m_model->index(row, current.column()));
            m_syncing = false;
        }
    }
}

void Grid::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    if (indexAt(event->position().toPoint()).isValid())
        emit dblClick();
}

void Grid::mousePressEvent(QMouseEvent *event)
{
    // Outside the cells the index is invalid and cellButtonRect gives an empty rectangle, which
    // contains no point, so such a press falls through to the ordinary handling.
    const QModelIndex botao = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton
        && cellButtonRect(botao).contains(event->position().toPoint())) {
        // The cell becomes current first, so the handler works on its record.
        setCurrentIndex(botao);
        if (onButtonClick)
            guard([&] { onButtonClick(column(botao.column())); });
        // The base class does not see this press, so it neither starts an edit nor clears the
        // marks of a multi-selection.
        event->accept();
        return;
    }
    // With Ctrl a press adds or removes the mark of one record; a plain press on a row clears all
    // marks. A press below the last row has no record and leaves them alone. On a detail row
    // recordAt gives the master, so that record is the one marked.
    if (m_multiSelect && event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        const int record = index.isValid() ? recordAt(index.row()) : -1;
        if (record >= 0 && event->modifiers().testFlag(Qt::ControlModifier))
            toggleRecordSelection(record);
        else if (record >= 0)
            clearRecordSelection();
    }
    QTableView::mousePressEvent(event);
}

void Grid::setMultiSelect(bool on)
{
    m_multiSelect = on;
    if (!on)
        clearRecordSelection();
}

void Grid::toggleRecordSelection(int record)
{
    if (!m_query || !m_query->isActive() || record < 0 || record >= m_query->recordCount())
        return;
    // removeOne tells whether the record was marked, so one call both tests and unmarks. New marks
    // go to the end, and the list keeps the order in which they were made.
    if (!m_selected.removeOne(record))
        m_selected << record;
    viewport()->update();
}

// Takes only the records that pass the column filters, so a later action on the marked records
// cannot reach one the user does not see.
void Grid::selectAllRecords()
{
    m_selected.clear();
    if (m_query && m_query->isActive())
        m_selected = shownRecords();
    viewport()->update();
}

void Grid::clearRecordSelection()
{
    m_selected.clear();
    viewport()->update();
}

void Grid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // The footer is not part of the scrolled contents, so Qt does not move it along. Its cells
    // follow the sections sideways only; a vertical scroll leaves it as it is.
    if (dx != 0)
        m_footer->update();
}

int Grid::footerHeight() const
{
    return m_footerVisible ? fontMetrics().height() + 8 : 0;
}

// The strip is created with the first text that is not empty. An empty text hides it but keeps the
// widget for later. The geometry runs at the end because the rows move down or up by the strip's
// height.
void Grid::setNewItemRowText(const QString &text)
{
    m_newItemText = text;
    if (!m_newItem && !text.isEmpty())
        m_newItem = new GridNewItemRow(this);
    if (m_newItem) {
        m_newItem->setVisible(!text.isEmpty());
        m_newItem->update();
    }
    updateGeometries();
}

QWidget *Grid::newItemRow() const
{
    return m_newItem && !m_newItemText.isEmpty() ? m_newItem : nullptr;
}

// Gives the place of the button at the right end of the cell, or an empty rectangle where there is
// none. A cell 100 wide and 20 high at left 200 and top 40 ends at x 299; the button is 24 wide
// and covers x 276 to 299 and y 41 to 58. In a cell narrower than that it takes the full width.
QRect Grid::cellButtonRect(const QModelIndex &index) const
{
    GridColumn *c = index.isValid() ? column(index.column()) : nullptr;
    if (!c || !c->hasButton() || detailRecordAt(index.row()) >= 0 || isDetailFooterRow(index.row()))
        return {};
    const QRect cell = visualRect(index);
    const int largura = std::min(cell.height() + 4, cell.width());
    return QRect(cell.right() - largura + 1, cell.top() + 1, largura, cell.height() - 2);
}

void Grid::updateGeometries()
{
    // The base class runs first, because it sets the viewport margins from the sizes of the
    // headers. Everything below adds to that result and would be overwritten if it came earlier.
    QTableView::updateGeometries();
    if (QWidget *novo = newItemRow()) {
        // The new-item row takes a strip between the titles and the rows.
        const int faixa = fontMetrics().height() + 6;
        const QMargins margins = viewportMargins();
        const int titulos = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height();
        // The larger top margin pushes the viewport down, but the headers still lie where the base
        // put them, so they are placed by hand from the new viewport. With titles 24 high, a strip
        // of 20 and the viewport's top at 45, the titles start at 1 and the strip at 25.
        setViewportMargins(margins.left(), titulos + faixa, margins.right(), margins.bottom());
        const QRect vg = viewport()->geometry();
        if (!horizontalHeader()->isHidden())
            horizontalHeader()->setGeometry(vg.left(),
                                            vg.top() - faixa - titulos,
                                            vg.width(),
                                            titulos);
        if (!verticalHeader()->isHidden())
            verticalHeader()->setGeometry(vg.left() - margins.left(),
                                          vg.top(),
                                          margins.left(),
                                          vg.height());
        novo->setGeometry(vg.left() - margins.left(),
                          vg.top() - faixa,
                          vg.width() + margins.left(),
                          faixa);
        novo->raise();
    }
    const int footer = footerHeight();
    if (footer <= 0)
        return;
    // The footer lies over the bottom strip of the rows and the vertical range grows by its
    // height, so the last row can still scroll above it. It must not take its strip through the
    // viewport margins: the table view sets those again on every pass, and each change lays the
    // scroll bars out anew, so a scroll bar that the footer's strip shows and the table view's
    // own margins hide kept the two changing each other forever.
    const QRect vg = viewport()->geometry();
    m_footer->setGeometry(vg.left(), vg.bottom() + 1 - footer, vg.width(), footer);
    m_footer->raise();
    // Fifty rows of 20 make 1000 pixels; with a viewport of 400 and a footer of 22 the range is
    // 622. Scrolled to its end, the last row finishes at 378, exactly where the footer begins.
    // When the rows fit above the footer the result is not positive and the base class's range
    // stands.
    const int range = verticalHeader()->length() - vg.height() + footer;
    if (range > 0 && verticalScrollBar()->maximum() != range)
        verticalScrollBar()->setRange(0, range);
}

void Grid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    QTableView::scrollTo(index, hint);
    const int footer = footerHeight();
    if (footer <= 0 || !index.isValid())
        return;
    // A row under the footer is not shown: it scrolls up above it.
    const int hidden = visualRect(index).bottom() + 1 - (viewport()->height() - footer);
    // The base class counts the strip under the footer as visible, so the rest is made up here.
    // With a viewport of 400, a footer of 22 and a row whose bottom pixel is 389, the row ends 12
    // pixels too low and the bar moves on by 12.
    if (hidden > 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + hidden);
}

void Grid::recomputeFooter()
{
    // All values start as null, so a column that gets no summary below, or loses its field, shows
    // no figure from before.
    m_footerValues.assign(m_columns.size(), Value());
    if (!m_query || !m_query->isActive()) {
        m_footer->update();
        return;
    }
    // Only the records that pass the filters count, and the detail rows do not: the footer sums up
    // the dataset's own records as they are shown.
    const QList<int> records = shownRecords();
    const int rows = static_cast<int>(records.size());
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const GridColumn *c = m_columns[i];
        if (c->footerKind() == SummaryKind::None)
            continue;
        // Count is the number of records, those with a null value included, and it needs no field.
        if (c->footerKind() == SummaryKind::Count) {
            m_footerValues[i] = Value(static_cast<qint64>(rows));
            continue;
        }
        // The footer field lets a column sum up another field than the one it shows.
        const Field *f = m_query->findField(c->footerField().isEmpty() ? c->fieldName()
                                                                       : c->footerField());
        if (!f)
            continue;
        double sum = 0;
        double low = 0;
        double high = 0;
        int counted = 0;
        // Nulls are skipped, and the first value found sets both extremes, so the zeros they start
        // with never count. The values 5, null and -2 give the sum 3, the minimum -2, the maximum
        // 5 and the average 1.5, over two values and not three.
        for (const int record : records) {
            const Value v = m_query->valueAt(record, f->index());
            if (v.isNull())
                continue;
            const double x = v.toDouble();
            sum += x;
            low = counted == 0 ? x : std::min(low, x);
            high = counted == 0 ? x : std::max(high, x);
            ++counted;
        }
        // With nothing but nulls the footer stays blank instead of showing a 0 that no record
        // holds.
        if (counted == 0)
            continue;
        switch (c->footerKind()) {
        case SummaryKind::Sum:
            m_footerValues[i] = Value(sum);
            break;
        case SummaryKind::Min:
            m_footerValues[i] = Value(low);
            break;
        case SummaryKind::Max:
            m_footerValues[i] = Value(high);
            break;
        case SummaryKind::Average:
            m_footerValues[i] = Value(sum / counted);
            break;
        case SummaryKind::None:
        case SummaryKind::Count:
            break;
        }
    }
    m_footer->update();
}

// --- filter and detail level ------------------------------------------------------------------

namespace {

// The second of a view row that closes an expanded record's detail rows with their summaries.
constexpr int DetalheRodape = -2;

// Key text of a value: numbers by value, so a key read as 12 and one read as 12.0 meet.
QString textoChave(const Value &v)
{
    // Seventeen significant digits tell any two doubles apart, so two different numbers cannot end
    // up with the same key text.
    if (v.isNumber())
        return QString::number(v.toDouble(), 'g', 17);
    return v.toString();
}

} // namespace

// An empty list removes the column's filter; it does not hide all records. Filters are kept by
// column index, and the whole row list is rebuilt after each change.
void Grid::setColumnFilter(int column, const QList<Value> &values)
{
    if (values.isEmpty())
        m_filters.erase(column);
    else
        m_filters[column] = values;
    datasetReset();
}

void Grid::clearColumnFilters()
{
    m_filters.clear();
    datasetReset();
}

// Returns the record numbers that pass all filters, in ascending order, which the check in
// datasetChanged relies on. Each filtered column must match, and it matches with any one of its
// values: A or B on one column and 1 on another keep the records that have 1 together with A or B.
QList<int> Grid::shownRecords() const
{
    QList<int> out;
    if (!m_query || !m_query->isActive())
        return out;
    const int records = m_query->recordCount();
    if (m_filters.empty()) {
        out.reserve(records);
        for (int r = 0; r < records; ++r)
            out.append(r);
        return out;
    }
    std::vector<std::pair<int, const QList<Value> *>> tests;
    for (const auto &[column, values] : m_filters) {
        const GridColumn *c = this->column(column);
        const Field *f = c ? c->field() : nullptr;
        if (!f)
            return out; // a filter on a column the dataset lacks lets nothing through
        tests.emplace_back(f->index(), &values);
    }
    for (int r = 0; r < records; ++r) {
        bool keep = true;
        for (const auto &[field, values] : tests) {
            const Value v = m_query->valueAt(r, field);
            // Numbers are also compared as doubles, so a filter value read as the integer 12 finds
            // a record holding the real 12.0.
            const bool found = std::any_of(values->begin(), values->end(), [&](const Value &w) {
                return w == v || (w.isNumber() && v.isNumber() && w.toDouble() == v.toDouble());
            });
            if (!found) {
                keep = false;
                break;
            }
        }
        if (keep)
            out.append(r);
    }
    return out;
}

void Grid::setDetail(Query *detail, const QString &masterKey, const QString &detailKey)
{
    if (m_detailQuery)
        m_detailQuery->disconnect(this);
    m_detailQuery = detail;
    m_masterKey = masterKey;
    m_detailKey = detailKey;
    if (detail)
        connect(detail, &Query::layoutReset, this, [this] { detailReset(); });
    // This runs for a null detail query too, and then empties the index of the former one.
    detailReset();
}

// Detail columns have no sections of their own: the one added at position i is shown under master
// column i, so the order of the calls decides where each appears. The model's column count does
// not change, so no reset is needed. The m_detail mark must be set, as index, field and changed
// all branch on it.
GridColumn *Grid::addDetailColumn(const QString &fieldName,
                                  const QString &caption,
                                  const QString &name)
{
    auto *c = new GridColumn(this);
    c->m_detail = true;
    c->m_fieldName = fieldName;
    c->m_caption = caption;
    c->setObjectName(name);
    m_detailColumns.push_back(c);
    viewport()->update();
    return c;
}

QList<GridColumn *> Grid::detailColumns() const
{
    return QList<GridColumn *>(m_detailColumns.begin(), m_detailColumns.end());
}

// Gives the text that joins a record to its detail records. Callers take an empty result as no
// key, which is also the answer for a record out of range or a master key field that the dataset
// lacks.
QString Grid::keyOf(int record) const
{
    const Field *f = m_query && m_query->isActive() ? m_query->findField(m_masterKey) : nullptr;
    if (!f || record < 0 || record >= m_query->recordCount())
        return {};
    return textoChave(m_query->valueAt(record, f->index()));
}

QList<int> Grid::detailRecords(int record) const
{
    const auto it = m_detailIndex.find(keyOf(record));
    if (it == m_detailIndex.end() || keyOf(record).isEmpty())
        return {};
    return QList<int>(it->second.begin(), it->second.end());
}

bool Grid::isExpanded(int record) const
{
    const QString key = keyOf(record);
    return !key.isEmpty() && m_expanded.count(key) > 0;
}

// What is remembered is the key and not the record number. An expanded record therefore stays
// expanded when the dataset is reset and its number changes, and records with the same key open
// and close together.
void Grid::setExpanded(int record, bool expanded)
{
    const QString key = keyOf(record);
    if (key.isEmpty())
        return;
    if (expanded)
        m_expanded.insert(key);
    else
        m_expanded.erase(key);
    datasetReset();
}

// Collects the keys first and rebuilds once at the end, where a call of setExpanded per record
// would rebuild each time. Records hidden by a filter are not expanded.
void Grid::expandAll()
{
    for (const int record : shownRecords())
        if (const QString key = keyOf(record); !key.isEmpty())
            m_expanded.insert(key);
    datasetReset();
}

void Grid::collapseAll()
{
    m_expanded.clear();
    datasetReset();
}

void Grid::detailReset()
{
    m_detailIndex.clear();
    Query *detail = m_detailQuery;
    const Field *f = detail && detail->isActive() ? detail->findField(m_detailKey) : nullptr;
    if (f) {
        // Detail rows usually come grouped by their key: a run of one key is looked up once.
        const int records = detail->recordCount();
        std::vector<int> *grupo = nullptr;
        Value anterior;
        // With the keys 7, 7, 7, 9, 7 the index is searched three times, and key 7 still gets the
        // records 0, 1, 2 and 4. The group pointer is replaced with each search, so none is used
        // after a later insertion into the index.
        for (int r = 0; r < records; ++r) {
            const Value v = detail->valueAt(r, f->index());
            // 0 and -0.0 are equal numbers with different key texts
            const bool mesmaChave = grupo && v == anterior
                                    && (!v.isNumber()
                                        || std::signbit(v.toDouble())
                                               == std::signbit(anterior.toDouble()));
            if (!mesmaChave) {
                grupo = &m_detailIndex[textoChave(v)];
                anterior = v;
            }
            grupo->push_back(r);
        }
    }
    // The view's rows change only under expanded records.
    if (m_expanded.empty())
        viewport()->update();
    else
        datasetReset();
}

// Without filters and without expanded details, a view row is the record's number and the list
// stays empty, which spares building it for a plain listing. Otherwise each row is a pair: record
// 0 expanded with details 4 and 5 gives (0,-1), (0,4), (0,5), (0,-2), and record 1 follows as
// (1,-1).
void Grid::rebuildRows()
{
    m_rows.clear();
    m_identityRows = m_filters.empty() && (m_expanded.empty() || m_detailIndex.empty());
    if (m_identityRows || !m_query || !m_query->isActive())
        return;
    const Field *key = m_query->findField(m_masterKey);
    for (const int record : shownRecords()) {
        m_rows.emplace_back(record, -1);
        if (!key || m_expanded.empty())
            continue;
        const QString k = textoChave(m_query->valueAt(record, key->index()));
        if (!m_expanded.count(k))
            continue;
        const auto it = m_detailIndex.find(k);
        if (it == m_detailIndex.end())
            continue;
        for (const int d : it->second)
            m_rows.emplace_back(record, d);
        // The closing row is added only when at least one detail column has a summary to show in
        // it.
        if (std::any_of(m_detailColumns.begin(), m_detailColumns.end(), [](const GridColumn *c) {
                return c->footerKind() != SummaryKind::None;
            }))
            m_rows.emplace_back(record, DetalheRodape);
    }
}

// A detail row and a summary row answer with the record they belong to, so callers that care must
// also ask detailRecordAt or isDetailFooterRow. Outside the rows the answer is -1.
int Grid::recordAt(int viewRow) const
{
    if (m_identityRows)
        return viewRow >= 0 && m_query && m_query->isActive() && viewRow < m_query->recordCount()
                   ? viewRow
                   : -1;
    return viewRow >= 0 && viewRow < int(m_rows.size()) ? m_rows[size_t(viewRow)].first : -1;
}

// The marker -2 of a summary row is raised to -1 here, so a caller sees only a detail record or
// none. A summary row thus looks like a record's own row and has to be told apart with
// isDetailFooterRow.
int Grid::detailRecordAt(int viewRow) const
{
    if (m_identityRows || viewRow < 0 || viewRow >= int(m_rows.size()))
        return -1;
    return std::max(m_rows[size_t(viewRow)].second, -1);
}

bool Grid::isDetailFooterRow(int viewRow) const
{
    return !m_identityRows && viewRow >= 0 && viewRow < int(m_rows.size())
           && m_rows[size_t(viewRow)].second == DetalheRodape;
}

// A record's own row comes before its summary row, so the first pair with a negative second is the
// right one. A record hidden by a filter gives -1. In the plain case the number is returned
// unchecked, and callers test it against the row count.
int Grid::viewRowOf(int record) const
{
    if (m_identityRows)
        return record;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].first == record && m_rows[i].second < 0)
            return int(i);
    return -1;
}

// --- GridModel ---------------------------------------------------------------------------------

GridModel::GridModel(Grid *grid)
    : QAbstractTableModel(grid)
    , m_grid(grid)
{}

int GridModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows; Qt asks with a valid parent in the manner of trees and must get
    // 0.
    if (parent.isValid())
        return 0;
    if (!m_grid->m_identityRows)
        return static_cast<int>(m_grid->m_rows.size());
    const Query *query = m_grid->dataSet();
    return query && query->isActive() ? query->recordCount() : 0;
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_grid->columnCount();
}

Value GridModel::value(int row, int column) const
{
    if (row < 0 || row >= rowCount())
        return Value();
    // Summary rows are tested first. detailRecordAt gives -1 for them, so further down they would
    // be read as the record's own row and show its value.
    if (m_grid->isDetailFooterRow(row)) {
        // The summary of one detail column over the record's detail rows.
        const GridColumn *d = column >= 0 && column < int(m_grid->m_detailColumns.size())
                                  ? m_grid->m_detailColumns[size_t(column)]
                                  : nullptr;
        const Field *f = d && d->footerKind() == SummaryKind::Sum ? d->field() : nullptr;
        if (!f)
            return Value();
        double soma = 0;
        for (const int r : m_grid->detailRecords(m_grid->recordAt(row)))
            soma += m_grid->detailDataSet()->valueAt(r, f->index()).toDouble();
        return Value(soma);
    }
    const int detail = m_grid->detailRecordAt(row);
    if (detail >= 0) {
        const GridColumn *d = column >= 0 && column < int(m_grid->m_detailColumns.size())
                                  ? m_grid->m_detailColumns[size_t(column)]
                                  : nullptr;
        const Field *f = d ? d->field() : nullptr;
        return f ? m_grid->detailDataSet()->valueAt(detail, f->index()) : Value();
    }
    const GridColumn *c = m_grid->column(column);
    const Field *f = c ? c->field() : nullptr;
    if (!f)
        return Value();
    return m_grid->dataSet()->valueAt(m_grid->recordAt(row), f->index());
}

// The column's mask plays no part here: editing starts from the value itself and not from its
// shown form, which may be rounded. What this returns is read back by valueFromText when the edit
// is confirmed.
QString GridModel::editText(int row, int column) const
{
    const Value v = value(row, column);
    switch (v.type()) {
    case Value::Type::Null:
        return {};
    case Value::Type::Integer:
        return QString::number(v.toInt());
    case Value::Type::Real:
        return erp::floatToStr(v.toDouble());
    case Value::Type::DateTime:
        return erp::formatDateTime(QString(), v.toDateTime());
    case Value::Type::Text:
    case Value::Type::Bytes:
        break;
    }
    return v.toString();
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    GridColumn *c = m_grid->column(index.column());
    if (!c || !index.isValid())
        return {};
    if (m_grid->detailRecordAt(index.row()) >= 0 || m_grid->isDetailFooterRow(index.row())) {
        // Rows of the detail level: their own column's mask and alignment, the grid's colours.
        const GridColumn *d = index.column() < int(m_grid->m_detailColumns.size())
                                  ? m_grid->m_detailColumns[size_t(index.column())]
                                  : nullptr;
        if (!d)
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            const Value v = value(index.row(), index.column());
            if (role == Qt::EditRole)
                return v.toVariant();
            if (m_grid->isDetailFooterRow(index.row()))
                return erp::formatValue(v, d->footerFormat());
            return erp::formatValue(v, d->effectiveDisplayFormat());
        }
        if (role == Qt::TextAlignmentRole)
            return int(d->effectiveAlignment());
        return {};
    }
    switch (role) {
    case Qt::DisplayRole: {
        // The cell of a check box has no text; its value is seen through the check state alone.
        // The other columns in turn return nothing for that role, which keeps a box from being
        // drawn in them.
        if (c->isCheckBox())
            return {};
        return erp::formatValue(value(index.row(), index.column()), c->effectiveDisplayFormat());
    }
    case Qt::EditRole:
        return value(index.row(), index.column()).toVariant();
    case Qt::CheckStateRole:
        if (!c->isCheckBox())
            return {};
        return value(index.row(), index.column()) == c->checkedValue() ? Qt::Checked
                                                                       : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        return int(c->effectiveAlignment());
    case Qt::BackgroundRole:
        return c->background().isValid() ? QVariant(c->background()) : QVariant();
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    const GridColumn *c = m_grid->column(section);
    if (!c)
        return {};
    if (role == Qt::DisplayRole)
        return c->caption();
    if (role == Qt::TextAlignmentRole)
        return int(c->headerAlignment());
    return {};
}

// A check box column is checkable but not editable, so a double click or a key opens no text
// editor over the box. Without a field there is nowhere to write, and the rows of the detail level
// can only be looked at.
Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn *c = m_grid->column(index.column());
    if (!c || !c->isEditable() || !c->field() || m_grid->detailRecordAt(index.row()) >= 0
        || m_grid->isDetailFooterRow(index.row()))
        return flags;
    return flags | (c->isCheckBox() ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    GridColumn *c = m_grid->column(index.column());
    if (!c || !index.isValid() || !c->field() || m_grid->detailRecordAt(index.row()) >= 0
        || m_grid->isDetailFooterRow(index.row()))
        return false;
    // The result is guard's: false as soon as something inside throws, be it the parsing, the
    // validation or the dataset. Nothing is written when the text cannot be read, as the parsing
    // comes before writeValue.
    return guard([&] {
        if (role == Qt::CheckStateRole && c->isCheckBox()) {
            const bool ticked = value.toInt() == Qt::Checked;
            // A tick is a finished input and is posted at once. Typed text is posted only if the
            // grid asks for immediate posting; otherwise the record stays in edit.
            writeValue(index.row(), c, ticked ? c->checkedValue() : c->uncheckedValue(), true);
        } else if (role == Qt::EditRole) {
            Value typed = value.typeId() == QMetaType::QString
                              ? valueFromText(value.toString(), c->field()->dataType())
                              : Value::fromVariant(value);
            if (m_grid->onValidate) {
                QString errorText;
                bool error = false;
                m_grid->onValidate(c, typed, errorText, error);
                if (error) {
                    messageDlg(errorText, Icon::Error, {Result::Ok});
                    // The message has been shown already, so the way out is Abort, which stops the
                    // action silently; another exception would bring up a second message.
                    throw erp::Abort();
                }
            }
            writeValue(index.row(), c, typed, m_grid->immediatePost());
        } else {
            throw erp::Abort();
        }
    });
}

// Puts one value into the dataset. Exceptions from any step go up to the guard in setData, and the
// steps after the failing one do not run.
void GridModel::writeValue(int row, GridColumn *column, const Value &value, bool postNow)
{
    Query *query = m_grid->dataSet();
    const int record = m_grid->recordAt(row);
    // The field writes into the dataset's current record, so the dataset must stand on the cell's
    // record first. Pending changes of another record are posted before it is left.
    if (query->recNo() != record) {
        if (query->state() == DataSetState::Edit || query->state() == DataSetState::Insert)
            query->post();
        query->setRecNo(record);
    }
    // A record already in edit or insert goes on as it is, so several cells can be changed before
    // one post.
    if (query->state() == DataSetState::Browse)
        query->edit();
    column->field()->setValue(value);
    // This handler runs after the field has its value but before the post, so other fields it sets
    // go into the same post. onValueChanged comes last, when the record is posted, if asked for,
    // and the footer is up to date.
    if (m_grid->onEditValueChanged)
        m_grid->onEditValueChanged(column);
    if (postNow)
        query->post();
    rowsChanged(row, row);
    m_grid->recomputeFooter();
    if (m_grid->onValueChanged)
        m_grid->onValueChanged(column);
}

// The rows have been exchanged by rebuildRows already; the empty reset only makes the view read
// their number again.
void GridModel::reset()
{
    beginResetModel();
    endResetModel();
}

void GridModel::rowsChanged(int first, int last)
{
    if (columnCount() == 0 || rowCount() == 0)
        return;
    // The range is cut to the rows that exist now, since writeValue calls this after a post that
    // may have changed their number. With 10 rows, 3 to 12 becomes 3 to 9, and last never falls
    // below first. The return above keeps the clamp from getting an upper bound of -1.
    first = std::clamp(first, 0, rowCount() - 1);
    last = std::clamp(last, first, rowCount() - 1);
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

} // namespace erp::ui
