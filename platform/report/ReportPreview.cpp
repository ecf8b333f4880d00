/*
 * Draws one page of a report inside a scroll area and keeps its scale in step with the view.
 * Changes of document, of zoom and, unless the zoom is a fixed percentage, of view size go through
 * applyZoom(), which settles m_zoom and sizes the inner widget. That widget reads document, page
 * and zoom back from the preview when it paints. Page changes go through setCurrentPage(), which
 * repaints and emits the signals.
 */
#include "report/ReportPreview.h"

#include <QPainter>
#include <QScrollBar>

namespace erp::report {

class ReportPreview::PageView : public QWidget
{
public:
    explicit PageView(ReportPreview *preview)
        : QWidget(preview)
        , m_preview(preview)
    {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Dark));
        const int page = m_preview->currentPage();
        if (page < 1)
            return;
        const Document &document = m_preview->document();
        const double zoom = m_preview->zoomFactor();
        const QRectF sheet(deadSpace,
                           deadSpace,
                           document.pageSize().width() * zoom,
                           document.pageSize().height() * zoom);
        painter.fillRect(sheet.translated(3, 3), palette().color(QPalette::Shadow));
        painter.fillRect(sheet, Qt::white);
        painter.setClipRect(sheet);
        // Moving before scaling keeps the margin in screen pixels; from here on the painter works
        // in report units. At zoom 2, a point 10 units into the page lands at 30 + 10 * 2 = 50
        // pixels.
        painter.translate(sheet.topLeft());
        painter.scale(zoom, zoom);
        document.paintPage(painter, page - 1);
    }

private:
    ReportPreview *m_preview;
};

ReportPreview::ReportPreview(QWidget *parent)
    : QScrollArea(parent)
    , m_view(new PageView(this))
{
    // A bar that came and went with the page width would make the page-width zoom flicker.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setWidget(m_view);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    applyZoom();
}

void ReportPreview::setDocument(Document document)
{
    m_document = std::move(document);
    // Page 0 makes setCurrentPage(1) see a change, so a new document with pages is announced even
    // when page 1 was already showing.
    m_page = 0;
    applyZoom();
    setCurrentPage(1);
}

void ReportPreview::setCurrentPage(int page)
{
    // std::clamp needs a lower bound no greater than the upper one, so a document without pages is
    // handled apart.
    const int clamped = pageCount() == 0 ? 0 : std::clamp(page, 1, pageCount());
    if (clamped == m_page)
        return;
    m_page = clamped;
    m_view->update();
    emit currentPageChanged(m_page);
    emit statusChanged(statusText());
}

void ReportPreview::setZoomMode(ZoomMode mode)
{
    m_zoomMode = mode;
    applyZoom();
}

void ReportPreview::setZoomPercent(int percent)
{
    m_zoomMode = ZoomMode::Percent;
    m_zoom = std::max(percent, 1) / 100.0;
    applyZoom();
}

void ReportPreview::applyZoom()
{
    const QSizeF page = m_document.pageSize();
    const QSize room = viewport()->size() - QSize(2 * deadSpace, 2 * deadSpace);
    const double byWidth = room.width() / page.width();
    const double byHeight = room.height() / page.height();
    if (m_zoomMode == ZoomMode::PageWidth)
        m_zoom = byWidth;
    else if (m_zoomMode == ZoomMode::WholePage)
        m_zoom = std::min(byWidth, byHeight);
    // A view narrower than the two margins gives a negative room: 40 pixels wide leaves 40 - 60 =
    // -20. The floor of 1 % keeps the zoom positive.
    m_zoom = std::max(m_zoom, 0.01);
    m_view->resize(qCeil(page.width() * m_zoom) + 2 * deadSpace,
                   qCeil(page.height() * m_zoom) + 2 * deadSpace);
    m_view->update();
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    if (m_zoomMode != ZoomMode::Percent)
        applyZoom();
}

bool ReportPreview::isAtTop() const
{
    return verticalScrollBar()->value() <= verticalScrollBar()->minimum();
}

bool ReportPreview::isAtBottom() const
{
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum();
}

void ReportPreview::scrollToTop()
{
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
}

void ReportPreview::scrollToBottom()
{
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ReportPreview::scrollVertically(int increments)
{
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(bar->value() + increments * bar->singleStep());
}

void ReportPreview::scrollHorizontally(int increments)
{
    QScrollBar *bar = horizontalScrollBar();
    bar->setValue(bar->value() + increments * bar->singleStep());
}

void ReportPreview::pageUp()
{
    if (!isAtTop()) {
        scrollVertically(-10);
    } else if (m_page > 1) {
        priorPage();
        scrollToBottom();
    }
}

void ReportPreview::pageDown()
{
    // A page that fits the view is at its top and its bottom at once, so a call then turns the
    // page straight away if there is another.
    if (!isAtBottom()) {
        scrollVertically(10);
    } else if (m_page < pageCount()) {
        nextPage();
        scrollToTop();
    }
}

QString ReportPreview::statusText() const
{
    if (m_page == 0)
        return {};
    return QStringLiteral("Página %1 de %2").arg(m_page).arg(pageCount());
}

} // namespace erp::report
