/*
 * Converts report elements into drawing operations on a page. Each render method works out its
 * content from the context, shifts its band-relative rectangle by the band's origin and appends
 * operations to the PageBuilder; nothing is painted here. Text elements share one render method
 * that calls the virtual textFor, while Memo replaces it to wrap and stretch. The bands own their
 * elements, and the report searches across the bands by name.
 */
#include "report/Report.h"

#include "core/Format.h"
#include "report/Document.h"
#include "report/RenderSupport.h"

#include <QPageSize>

#include <algorithm>

namespace erp::report {

// --- PageSetup -------------------------------------------------------------------------------

QSizeF PageSetup::paperSize(QPageLayout::Orientation orientation)
{
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    const QSizeF units(mm(a4.width()), mm(a4.height()));
    return orientation == QPageLayout::Landscape ? units.transposed() : units;
}

double PageSetup::bandWidth(QPageLayout::Orientation orientation) const
{
    return paperSize(orientation).width() - m_margins.left() - m_margins.right();
}

// --- text elements ---------------------------------------------------------------------------

QRectF TextElement::placedRect(const RenderContext &context, const QString &text) const
{
    // Auto-size comes before band alignment, which needs the final width. A right-aligned element
    // at 100 with width 80 and a text 50 wide becomes 130 to 180; aligned to a band of 700 it then
    // moves to 650 to 700.
    QRectF r = geometry();
    if (r.height() <= 0)
        r.setHeight(lineHeight(m_font));
    if (m_autoSize) {
        const double w = textWidth(m_font, text);
        if (m_alignment & Qt::AlignRight)
            r.setLeft(r.right() - w);
        else if (m_alignment & Qt::AlignHCenter)
            r = QRectF(r.center().x() - w / 2, r.top(), w, r.height());
        else
            r.setWidth(w);
    }
    if (m_alignToBand) {
        if (m_alignment & Qt::AlignRight)
            r.moveRight(context.bandWidth);
        else if (m_alignment & Qt::AlignHCenter)
            r.moveLeft((context.bandWidth - r.width()) / 2);
        else
            r.moveLeft(0);
    }
    return r;
}

void TextElement::render(const RenderContext &context, PageBuilder &page, QPointF origin) const
{
    const QString text = textFor(context);
    // Empty text adds no operation at all, which SystemField::render has to allow for.
    if (text.isEmpty())
        return;
    DrawOp op;
    op.kind = DrawOp::Kind::Text;
    op.rect = placedRect(context, text).translated(origin);
    op.text = text;
    op.font = m_font;
    // An auto-sized element is exactly as wide as its text: rounding must not cut the last glyph.
    op.textFlags = int(m_alignment) | Qt::AlignTop | (m_autoSize ? Qt::TextDontClip : 0);
    op.color = m_color;
    page.add(std::move(op));
}

QString DataField::textFor(const RenderContext &context) const
{
    if (!context.fields)
        return {};
    if (m_displayFormat.isEmpty())
        return context.fields->displayText(m_fieldName);
    return erp::formatValue(context.fields->value(m_fieldName), m_displayFormat);
}

QString SystemField::textFor(const RenderContext &context) const
{
    switch (m_kind) {
    case Kind::Date:
        return erp::formatDateTime(m_format.isEmpty() ? QStringLiteral("dd/mm/yyyy") : m_format,
                                   context.printTime);
    case Kind::Time:
        return erp::formatDateTime(m_format.isEmpty() ? QStringLiteral("hh:nn:ss") : m_format,
                                   context.printTime);
    case Kind::DateTime:
        return erp::formatDateTime(m_format.isEmpty() ? QStringLiteral("dd/mm/yyyy hh:nn")
                                                      : m_format,
                                   context.printTime);
    case Kind::PageNumber:
        return QString::number(context.pageNumber);
    case Kind::PageCount:
        // The total is unknown while pages are still being filled, so this marker stays in the
        // text until it is.
        return QStringLiteral("%2");
    case Kind::PageOfCount:
        // Only %1 is filled in here. On page 3 the default becomes "3 de %2", with %2 left for the
        // page count.
        return QString(m_format.isEmpty() ? QStringLiteral("%1 de %2") : m_format)
            .replace(QLatin1String("%1"), QString::number(context.pageNumber));
    }
    return {};
}

void SystemField::render(const RenderContext &context, PageBuilder &page, QPointF origin) const
{
    // The size before the call is the index the new operation will get: with 5 operations present,
    // it lands at 5. An index stays valid when the vector grows, where a pointer would not.
    const size_t before = page.page.ops.size();
    TextElement::render(context, page, origin);
    const bool needsCount = m_kind == Kind::PageCount || m_kind == Kind::PageOfCount;
    if (needsCount && page.page.ops.size() > before)
        page.pendingPageCount.push_back(before);
}

// The context is ignored: the text shows whatever the running total holds at this moment, so the
// total must be up to date before the band renders.
QString CalcField::textFor(const RenderContext &) const
{
    if (m_displayFormat.isEmpty())
        return erp::floatToStr(m_total);
    return erp::formatFloat(m_displayFormat, m_total);
}

QString Memo::textFor(const RenderContext &context) const
{
    if (m_fieldName.isEmpty())
        return m_text;
    return context.fields ? context.fields->displayText(m_fieldName) : QString();
}

double Memo::bottomFor(const RenderContext &context) const
{
    // The fixed height is a minimum. With top 5 and height 20, text needing 48 units ends at 53,
    // and text needing 12 still ends at 25.
    const double fixed = height() > 0 ? height() : lineHeight(font());
    if (!stretch())
        return top() + fixed;
    return top() + std::max(fixed, wrappedHeight(font(), textFor(context), width()));
}

double Memo::stretchBottom(const RenderContext &context) const
{
    return stretch() ? bottomFor(context) : 0;
}

void Memo::render(const RenderContext &context, PageBuilder &page, QPointF origin) const
{
    const QString text = textFor(context);
    if (text.isEmpty())
        return;
    QRectF r = geometry();
    // Both values count from the band's top, so the cut must come before the rectangle is moved to
    // the origin. Text beyond it is clipped, as the flags lack TextDontClip.
    r.setBottom(std::min(bottomFor(context), context.bodyLimit));
    DrawOp op;
    op.kind = DrawOp::Kind::Text;
    op.rect = r.translated(origin);
    op.text = text;
    op.font = font();
    op.textFlags = int(alignment()) | Qt::AlignTop | Qt::TextWordWrap;
    op.color = color();
    page.add(std::move(op));
}

// --- graphics --------------------------------------------------------------------------------

void Shape::render(const RenderContext &, PageBuilder &page, QPointF origin) const
{
    const QRectF r = geometry().translated(origin);
    DrawOp op;
    op.pen = QPen(m_penColor, m_penWidth);
    switch (m_kind) {
    case Kind::Rectangle:
    case Kind::Ellipse:
        op.kind = m_kind == Kind::Rectangle ? DrawOp::Kind::Rect : DrawOp::Kind::Ellipse;
        op.rect = r;
        op.color = m_fillColor;
        break;
    case Kind::HorizontalLine:
        op.kind = DrawOp::Kind::Line;
        op.line = QLineF(r.left(), r.center().y(), r.right(), r.center().y());
        break;
    case Kind::VerticalLine:
        op.kind = DrawOp::Kind::Line;
        op.line = QLineF(r.center().x(), r.top(), r.center().x(), r.bottom());
        break;
    }
    page.add(std::move(op));
}

void Image::render(const RenderContext &, PageBuilder &page, QPointF origin) const
{
    if (m_image.isNull())
        return;
    QRectF r = geometry().translated(origin);
    if (m_keepAspect) {
        // The fitted picture is centred in the rectangle. A 200 by 100 image in a 50 by 50 space
        // becomes 50 by 25, placed 12.5 below the top.
        const QSizeF fitted = QSizeF(m_image.size()).scaled(r.size(), Qt::KeepAspectRatio);
        r = QRectF(r.left() + (r.width() - fitted.width()) / 2,
                   r.top() + (r.height() - fitted.height()) / 2,
                   fitted.width(),
                   fitted.height());
    }
    DrawOp op;
    op.kind = DrawOp::Kind::Image;
    op.rect = r;
    op.image = m_image;
    page.add(std::move(op));
}

void CheckMark::render(const RenderContext &, PageBuilder &page, QPointF origin) const
{
    // The box is a square of the shorter side, kept at the element's top left corner.
    const double side = std::min(width(), height());
    const QRectF box(geometry().topLeft() + origin, QSizeF(side, side));
    DrawOp frame;
    frame.kind = DrawOp::Kind::Rect;
    frame.rect = box;
    frame.pen = QPen(Qt::black, 1);
    page.add(std::move(frame));
    if (!m_checked)
        return;
    DrawOp tick;
    tick.kind = DrawOp::Kind::Polyline;
    // Maps fractions of the box to page positions, with y growing downwards. For a side of 20 the
    // tick runs from (4, 10) down to (8.4, 15) and up to (16, 5), relative to the box, with a pen
    // 2.4 wide.
    auto at = [&box](double x, double y) {
        return QPointF(box.left() + x * box.width(), box.top() + y * box.height());
    };
    tick.points << at(0.2, 0.5) << at(0.42, 0.75) << at(0.8, 0.25);
    tick.pen = QPen(Qt::black, side * 0.12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    page.add(std::move(tick));
}

// --- bands and report --------------------------------------------------------------------------

void Band::remove(const Element *element)
{
    // Matches by address, not by name. Erasing the owning pointer frees the element, so references
    // obtained from add or find become invalid.
    std::erase_if(m_elements, [element](const auto &e) { return e.get() == element; });
}

double Band::rightMostEdge() const
{
    double right = 0;
    for (const auto &e : m_elements) {
        if (e->isVisible())
            right = std::max(right, e->left() + e->width());
    }
    return right;
}

Report::Report() = default;
Report::~Report() = default;

// Each group is allocated on its own, so the returned reference survives later calls that make the
// vector grow.
Group &Report::addGroup(const QString &fieldName)
{
    m_groups.push_back(std::make_unique<Group>(fieldName));
    return *m_groups.back();
}

std::vector<Band *> Report::allBands() const
{
    // Callers get modifiable bands from a const report; the cast is needed for the bands held by
    // value, since the groups are reached through pointers that do not pass constness on.
    auto *self = const_cast<Report *>(this);
    std::vector<Band *> bands{&self->m_pageHeader,
                              &self->m_title,
                              &self->m_columnHeader,
                              &self->m_detail,
                              &self->m_summary,
                              &self->m_pageFooter};
    for (const auto &group : m_groups) {
        bands.push_back(&group->header());
        bands.push_back(&group->footer());
    }
    return bands;
}

// The first match in allBands order wins: fixed bands, then each group's header and footer. With
// duplicate names, find tests only that first element's type and returns nullptr if it differs,
// even when a later one would fit.
Element *Report::findElement(const QString &name) const
{
    for (Band *band : allBands()) {
        for (const auto &e : band->elements()) {
            if (e->name() == name)
                return e.get();
        }
    }
    return nullptr;
}

} // namespace erp::report
