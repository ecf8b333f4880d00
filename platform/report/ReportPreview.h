#pragma once

#include "report/Document.h"

#include <QScrollArea>

class QPrinter;

namespace erp::report {

/// Shows a rendered report one page at a time, on a grey desk with a margin of dead space, with
/// page navigation, zoom and scrolling. Pages are numbered from 1.
class ReportPreview : public QScrollArea
{
    Q_OBJECT
public:
    enum class ZoomMode {
        PageWidth, ///< the page's width fills the view
        WholePage, ///< the whole page fits the view
        Percent    ///< a fixed percentage; 100 % shows the page at its real size
    };

    /// Space around the page, in screen pixels.
    static constexpr int deadSpace = 30;

    explicit ReportPreview(QWidget *parent = nullptr);

    void setDocument(Document document);
    const Document &document() const { return m_document; }

    int pageCount() const { return m_document.pageCount(); }
    /// The page shown; 0 when there are no pages.
    int currentPage() const { return m_page; }
    /// Shows a page; numbers beyond the first or last page show that page.
    void setCurrentPage(int page);
    void firstPage() { setCurrentPage(1); }
    void priorPage() { setCurrentPage(m_page - 1); }
    void nextPage() { setCurrentPage(m_page + 1); }
    void lastPage() { setCurrentPage(pageCount()); }

    ZoomMode zoomMode() const { return m_zoomMode; }
    /// Page width or whole page (Percent keeps the current percentage).
    void setZoomMode(ZoomMode mode);
    /// A fixed zoom in percent (at least 1).
    void setZoomPercent(int percent);
    /// Screen pixels per report unit now shown.
    double zoomFactor() const { return m_zoom; }
    /// zoomFactor as a rounded percentage.
    int zoomPercent() const { return qRound(m_zoom * 100); }

    bool isAtTop() const;
    bool isAtBottom() const;
    void scrollToTop();
    void scrollToBottom();
    /// Scrolls by whole scroll increments (negative: up or left).
    void scrollVertically(int increments);
    void scrollHorizontally(int increments);
    /// Scrolls up ten increments; at the top of the page, shows the bottom of the previous page.
    void pageUp();
    /// Scrolls down ten increments; at the bottom of the page, shows the top of the next page.
    void pageDown();

    /// "Página N de M" for the page shown.
    QString statusText() const;

    /// Prints the document (every page, or the printer's range).
    void print(QPrinter &printer) const { m_document.print(printer); }

signals:
    void currentPageChanged(int page);
    void statusChanged(const QString &text);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class PageView;
    void applyZoom();

    Document m_document;
    PageView *m_view;
    int m_page = 0;
    ZoomMode m_zoomMode = ZoomMode::PageWidth;
    double m_zoom = 1;
};

} // namespace erp::report
