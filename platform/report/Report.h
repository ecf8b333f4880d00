#pragma once

#include "core/Value.h"
#include "report/Units.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace erp::report {

class Band;
class Document;
class RowSource;
struct RenderContext;
struct PageBuilder;

/// Paper, orientation and margins (report units) of every page of a report.
class PageSetup
{
public:
    QPageLayout::Orientation orientation() const { return m_orientation; }
    void setOrientation(QPageLayout::Orientation orientation) { m_orientation = orientation; }
    QMarginsF margins() const { return m_margins; }
    void setMargins(const QMarginsF &margins) { m_margins = margins; }

    /// The A4 sheet in the orientation given (report units).
    static QSizeF paperSize(QPageLayout::Orientation orientation);
    QSizeF paperSize() const { return paperSize(m_orientation); }
    /// The width between the side margins: the width of every band.
    double bandWidth(QPageLayout::Orientation orientation) const;
    double bandWidth() const { return bandWidth(m_orientation); }

private:
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    QMarginsF m_margins{mm(10), mm(10), mm(10), mm(10)};
};

/// Something printed on a band, placed relative to the band's top left corner (report units).
/// Its name works like a component name: Report::find looks elements up by it.
class Element
{
public:
    explicit Element(QString name)
        : m_name(std::move(name))
    {}
    virtual ~Element() = default;
    Element(const Element &) = delete;
    Element &operator=(const Element &) = delete;

    QString name() const { return m_name; }

    double left() const { return m_rect.left(); }
    double top() const { return m_rect.top(); }
    double width() const { return m_rect.width(); }
    double height() const { return m_rect.height(); }
    QRectF geometry() const { return m_rect; }
    void setGeometry(double left, double top, double width, double height)
    {
        m_rect = QRectF(left, top, width, height);
    }
    void setLeft(double left) { m_rect.moveLeft(left); }
    void setTop(double top) { m_rect.moveTop(top); }
    void setWidth(double width) { m_rect.setWidth(width); }
    void setHeight(double height) { m_rect.setHeight(height); }

    /// A hidden element prints nothing; hooks may switch it per band.
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

protected:
    friend class Band;
    friend struct LayoutEngine;

    /// How far below the band's top a stretching element reaches with its content; 0 for
    /// elements that do not stretch their band.
    virtual double stretchBottom(const RenderContext &context) const { return 0; }
    /// Adds the element's drawing to the page, the band's top left corner at origin.
    virtual void render(const RenderContext &context, PageBuilder &page, QPointF origin) const = 0;

private:
    QString m_name;
    QRectF m_rect;
    bool m_visible = true;
};

/// An element that prints one text: font, horizontal alignment, colour, auto-size and alignment to
/// the band. A height of 0 means one line of the font.
class TextElement : public Element
{
public:
    using Element::Element;

    QFont font() const { return m_font; }
    void setFont(const QFont &font) { m_font = font; }
    /// Horizontal alignment of the text (left, right or centre).
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment)
    {
        m_alignment = alignment & Qt::AlignHorizontal_Mask;
    }
    QColor color() const { return m_color; }
    void setColor(const QColor &color) { m_color = color; }
    /// The width follows the text; a right-aligned element keeps its right edge, a centred one
    /// its centre.
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on) { m_autoSize = on; }
    /// The element is placed at the band's left edge, right edge or centre by its alignment.
    bool alignToBand() const { return m_alignToBand; }
    void setAlignToBand(bool on) { m_alignToBand = on; }

    /// The text the element prints in this context.
    virtual QString textFor(const RenderContext &context) const = 0;

protected:
    /// The rectangle the text takes on a band of the context's width (auto-size and alignment to
    /// the band applied).
    QRectF placedRect(const RenderContext &context, const QString &text) const;
    void render(const RenderContext &context, PageBuilder &page, QPointF origin) const override;

private:
    QFont m_font{QStringLiteral("Arial"), 10};
    Qt::Alignment m_alignment = Qt::AlignLeft;
    QColor m_color = Qt::black;
    bool m_autoSize = false;
    bool m_alignToBand = false;
};

/// Fixed text.
class Label : public TextElement
{
public:
    using TextElement::TextElement;
    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    QString textFor(const RenderContext &) const override { return m_text; }

private:
    QString m_text;
};

/// A field of the current record, by a display mask or, without one, as the source displays it.
class DataField : public TextElement
{
public:
    using TextElement::TextElement;
    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString &name) { m_fieldName = name; }
    /// Mask of erp::formatValue ("#,0.00;(#,0.00)"); empty: the source's display text.
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &mask) { m_displayFormat = mask; }
    QString textFor(const RenderContext &context) const override;

private:
    QString m_fieldName;
    QString m_displayFormat;
};

/// What the printing system knows: the print date and time, the page number, the page count.
class SystemField : public TextElement
{
public:
    enum class Kind {
        Date,       ///< print date by `format` (default "dd/mm/yyyy")
        Time,       ///< print time by `format` (default "hh:nn:ss")
        DateTime,   ///< print date and time by `format` (default "dd/mm/yyyy hh:nn")
        PageNumber, ///< the page's number
        PageCount,  ///< the number of pages of the report
        PageOfCount ///< `format` with %1 the page's number and %2 the page count ("%1 de %2")
    };

    SystemField(QString name, Kind kind)
        : TextElement(std::move(name))
        , m_kind(kind)
    {}
    explicit SystemField(QString name)
        : SystemField(std::move(name), Kind::Date)
    {}

    Kind kind() const { return m_kind; }
    void setKind(Kind kind) { m_kind = kind; }
    /// Date mask (erp::formatDateTime letters) or page text; empty: the kind's default.
    QString format() const { return m_format; }
    void setFormat(const QString &format) { m_format = format; }
    QString textFor(const RenderContext &context) const override;

protected:
    void render(const RenderContext &context, PageBuilder &page, QPointF origin) const override;

private:
    Kind m_kind;
    QString m_format;
};

/// A total over the records printed: the sum of a field or the count of records. On a group
/// footer it covers the group; anywhere else the records printed so far.
class CalcField : public TextElement
{
public:
    enum class Kind { Sum, Count };

    CalcField(QString name, Kind kind)
        : TextElement(std::move(name))
        , m_kind(kind)
    {}
    explicit CalcField(QString name)
        : CalcField(std::move(name), Kind::Sum)
    {}

    Kind kind() const { return m_kind; }
    void setKind(Kind kind) { m_kind = kind; }
    /// The summed field (not needed for a count).
    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString &name) { m_fieldName = name; }
    /// Mask of erp::formatFloat; empty: the general number form.
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &mask) { m_displayFormat = mask; }
    /// The total at this point of the print.
    double total() const { return m_total; }
    QString textFor(const RenderContext &context) const override;

private:
    friend struct LayoutEngine;
    Kind m_kind;
    QString m_fieldName;
    QString m_displayFormat;
    double m_total = 0;
};

/// Text wrapped at word boundaries inside the element's width: fixed text, or a field's display
/// text when a field is named. A stretching memo makes its band as tall as the text needs.
class Memo : public TextElement
{
public:
    using TextElement::TextElement;
    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString &name) { m_fieldName = name; }
    bool stretch() const { return m_stretch; }
    void setStretch(bool on) { m_stretch = on; }
    QString textFor(const RenderContext &context) const override;

protected:
    double stretchBottom(const RenderContext &context) const override;
    void render(const RenderContext &context, PageBuilder &page, QPointF origin) const override;

private:
    double bottomFor(const RenderContext &context) const;

    QString m_text;
    QString m_fieldName;
    bool m_stretch = true;
};

/// Lines and shapes inside the element's rectangle.
class Shape : public Element
{
public:
    enum class Kind { Rectangle, Ellipse, HorizontalLine, VerticalLine };

    Shape(QString name, Kind kind)
        : Element(std::move(name))
        , m_kind(kind)
    {}
    explicit Shape(QString name)
        : Shape(std::move(name), Kind::Rectangle)
    {}

    Kind kind() const { return m_kind; }
    void setKind(Kind kind) { m_kind = kind; }
    /// Line width in report units.
    double penWidth() const { return m_penWidth; }
    void setPenWidth(double width) { m_penWidth = width; }
    QColor penColor() const { return m_penColor; }
    void setPenColor(const QColor &color) { m_penColor = color; }
    /// Fill of rectangles and ellipses; invalid: none.
    QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor &color) { m_fillColor = color; }

protected:
    void render(const RenderContext &context, PageBuilder &page, QPointF origin) const override;

private:
    Kind m_kind;
    double m_penWidth = 1;
    QColor m_penColor = Qt::black;
    QColor m_fillColor;
};

/// A picture (a company logo), stretched to the rectangle or fitted into it keeping its shape.
class Image : public Element
{
public:
    using Element::Element;
    QImage image() const { return m_image; }
    void setImage(const QImage &image) { m_image = image; }
    bool keepAspect() const { return m_keepAspect; }
    void setKeepAspect(bool on) { m_keepAspect = on; }

protected:
    void render(const RenderContext &context, PageBuilder &page, QPointF origin) const override;

private:
    QImage m_image;
    bool m_keepAspect = false;
};

/// A box, ticked or not.
class CheckMark : public Element
{
public:
    using Element::Element;
    bool isChecked() const { return m_checked; }
    void setChecked(bool checked) { m_checked = checked; }

protected:
    void render(const RenderContext &context, PageBuilder &page, QPointF origin) const override;

private:
    bool m_checked = false;
};

/// A horizontal strip of a page holding elements. The print hooks run each time the band is about
/// to print: beforePrint first (it may change texts, visibility, checks), then printWhen decides.
class Band
{
public:
    enum class Kind {
        PageHeader,
        Title,
        ColumnHeader,
        GroupHeader,
        Detail,
        GroupFooter,
        Summary,
        PageFooter
    };

    explicit Band(Kind kind)
        : m_kind(kind)
    {}
    Band(const Band &) = delete;
    Band &operator=(const Band &) = delete;

    Kind kind() const { return m_kind; }

    /// Height in report units; a band takes no room until it is given one (stretching memos
    /// aside).
    double height() const { return m_height; }
    void setHeight(double height) { m_height = height; }
    /// A hidden band prints nothing and takes no room.
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    /// Fill behind the band's elements; invalid: none.
    QColor background() const { return m_background; }
    void setBackground(const QColor &color) { m_background = color; }

    std::function<void()> beforePrint;
    std::function<bool()> printWhen;
    /// Runs after the band has printed.
    std::function<void()> afterPrint;

    /// Adds an element of type T (owned by the band) and returns it.
    template<class T, class... Args>
    T &add(const QString &name, Args &&...args)
    {
        auto element = std::make_unique<T>(name, std::forward<Args>(args)...);
        T &ref = *element;
        m_elements.push_back(std::move(element));
        return ref;
    }
    /// Removes and frees an element of this band (no-op when it is not here).
    void remove(const Element *element);
    const std::vector<std::unique_ptr<Element>> &elements() const { return m_elements; }
    /// Right edge of the right-most visible element; 0 on an empty band.
    double rightMostEdge() const;

private:
    Kind m_kind;
    double m_height = 0;
    bool m_visible = true;
    QColor m_background;
    std::vector<std::unique_ptr<Element>> m_elements;
};

/// Records with the same value of a field, between a header and a footer band.
class Group
{
public:
    explicit Group(QString fieldName)
        : m_fieldName(std::move(fieldName))
        , m_header(Band::Kind::GroupHeader)
        , m_footer(Band::Kind::GroupFooter)
    {}
    QString fieldName() const { return m_fieldName; }
    Band &header() { return m_header; }
    Band &footer() { return m_footer; }
    /// A group that starts while this is set starts on a new page (unless its page holds nothing
    /// yet); hooks may switch it between groups.
    bool newPage() const { return m_newPage; }
    void setNewPage(bool on) { m_newPage = on; }
    /// A group that does not fit in the rest of its page starts on a new one when it fits on a
    /// page of its own (only over a source that can go back to a record).
    bool keepTogether() const { return m_keepTogether; }
    void setKeepTogether(bool on) { m_keepTogether = on; }
    const Band &header() const { return m_header; }
    const Band &footer() const { return m_footer; }

private:
    QString m_fieldName;
    Band m_header;
    Band m_footer;
    bool m_newPage = false;
    bool m_keepTogether = false;
};

/// A banded report: page header and footer on every page, a title on the first page, the column
/// header under the page header, one detail band per record with groups around, and a summary
/// after the last record.
class Report
{
public:
    Report();
    ~Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    PageSetup &page() { return m_page; }
    const PageSetup &page() const { return m_page; }

    Band &pageHeader() { return m_pageHeader; }
    Band &title() { return m_title; }
    Band &columnHeader() { return m_columnHeader; }
    Band &detail() { return m_detail; }
    Band &summary() { return m_summary; }
    Band &pageFooter() { return m_pageFooter; }

    /// Adds a group level inside those added before.
    Group &addGroup(const QString &fieldName);
    const std::vector<std::unique_ptr<Group>> &groups() const { return m_groups; }

    /// Runs once when a rendering starts (loading a logo, setting header texts).
    std::function<void()> beforePrint;

    /// The date and time printed by system fields; invalid: the moment rendering starts.
    QDateTime printDateTime() const { return m_printDateTime; }
    void setPrintDateTime(const QDateTime &at) { m_printDateTime = at; }

    /// Whether a report without records still prints its page (headers, summary, footer).
    bool printIfEmpty() const { return m_printIfEmpty; }
    void setPrintIfEmpty(bool on) { m_printIfEmpty = on; }

    /// The element of that name on any band; nullptr when there is none or it is not a T.
    template<class T = Element>
    T *find(const QString &name) const
    {
        return dynamic_cast<T *>(findElement(name));
    }

    /// Lays the report out over the records of source (moved from its first record to its end;
    /// nullptr: no records). Throws erp::Error when an element names a field the source lacks.
    Document render(RowSource *source);

private:
    friend struct LayoutEngine;
    Element *findElement(const QString &name) const;
    std::vector<Band *> allBands() const;

    PageSetup m_page;
    Band m_pageHeader{Band::Kind::PageHeader};
    Band m_title{Band::Kind::Title};
    Band m_columnHeader{Band::Kind::ColumnHeader};
    Band m_detail{Band::Kind::Detail};
    Band m_summary{Band::Kind::Summary};
    Band m_pageFooter{Band::Kind::PageFooter};
    std::vector<std::unique_ptr<Group>> m_groups;
    QDateTime m_printDateTime;
    bool m_printIfEmpty = true;
};

} // namespace erp::report
