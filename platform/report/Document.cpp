/*
 * Replays the drawing instructions of finished pages on a painter, a recorded picture, a printer
 * or a PDF. The outputs share paintPage, so a preview and the paper show the same drawing.
 * Coordinates stay in report units until paintPages scales them to the device, and no layout
 * happens here.
 */
#include "report/Document.h"

#include "core/Error.h"
#include "report/RenderSupport.h"
#include "report/Report.h"

#include <QBuffer>
#include <QDir>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QPrinter>
#include <QSaveFile>

namespace erp::report {

namespace {

// The margins are zero because the instructions already count from the paper's corner; a margin
// here would shift them.
QPageLayout pageLayoutOf(QPageLayout::Orientation orientation)
{
    return QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(0, 0, 0, 0));
}

// Paints the pages on a device whose painter starts at the paper's corner, scaled from report
// units to the device's resolution.
void paintPages(const Document &document,
                QPaintDevice &device,
                QPagedPaintDevice &paged,
                int from,
                int to,
                const QString &what)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw Error(QStringLiteral("Não foi possível iniciar %1.").arg(what));
    // One factor serves both axes: a device of 600 dpi gets 600 / unitsPerInch.
    const double scale = device.logicalDpiX() / unitsPerInch;
    for (int i = from; i <= to; ++i) {
        // begin() has already opened the first sheet, so pages 2 to 4 need only two calls of
        // newPage.
        if (i > from && !paged.newPage())
            throw Error(QStringLiteral("Não foi possível continuar %1.").arg(what));
        // Without the save and restore, each page's scale would multiply the one before.
        painter.save();
        painter.scale(scale, scale);
        document.paintPage(painter, i);
        painter.restore();
    }
    painter.end();
}

} // namespace

Document::Document(QPageLayout::Orientation orientation, std::vector<Page> pages)
    : m_orientation(orientation)
    , m_pages(std::move(pages))
{}

QSizeF Document::pageSize() const
{
    return PageSetup::paperSize(m_orientation);
}

void Document::paintPage(QPainter &painter, int index) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Instructions are painted in list order, so later ones cover earlier ones.
    for (const DrawOp &op : page(index).ops) {
        switch (op.kind) {
        case DrawOp::Kind::Text:
            drawText(painter, op.rect, op.textFlags, op.text, op.font, op.color);
            break;
        case DrawOp::Kind::Line:
            painter.setPen(op.pen);
            painter.drawLine(op.line);
            break;
        case DrawOp::Kind::Rect:
        case DrawOp::Kind::Ellipse:
            painter.setPen(op.pen);
            // Set for each shape, as the painter would otherwise keep the fill of the shape before
            // it.
            painter.setBrush(op.color.isValid() ? QBrush(op.color) : QBrush(Qt::NoBrush));
            if (op.kind == DrawOp::Kind::Rect)
                painter.drawRect(op.rect);
            else
                painter.drawEllipse(op.rect);
            break;
        case DrawOp::Kind::Polyline:
            painter.setPen(op.pen);
            painter.drawPolyline(op.points);
            break;
        case DrawOp::Kind::Image:
            painter.drawImage(op.rect, op.image);
            break;
        }
    }
    painter.restore();
}

QPicture Document::picture(int index) const
{
    QPicture picture;
    QPainter painter(&picture);
    paintPage(painter, index);
    painter.end();
    // Recording leaves a bounding rectangle around what was drawn; this one covers the whole
    // sheet, blank edges included.
    picture.setBoundingRect(QRectF(QPointF(0, 0), pageSize()).toAlignedRect());
    return picture;
}

QStringList Document::texts(int index) const
{
    QStringList texts;
    for (const DrawOp &op : page(index).ops) {
        if (op.kind == DrawOp::Kind::Text)
            texts.append(op.text);
    }
    return texts;
}

void Document::print(QPrinter &printer) const
{
    if (m_pages.empty())
        return;
    // Puts the painter's origin at the paper's corner instead of the printable area's.
    printer.setFullPage(true);
    printer.setPageLayout(pageLayoutOf(m_orientation));
    int from = 0;
    int to = pageCount() - 1;
    // The printer counts pages from 1. With 5 pages, a range of 2 to 9 becomes indexes 1 to 4, and
    // one starting at 7 prints nothing.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(0, printer.fromPage() - 1);
        to = std::min(to, printer.toPage() > 0 ? printer.toPage() - 1 : to);
    }
    if (from > to)
        return;
    paintPages(*this, printer, printer, from, to, QStringLiteral("a impressão"));
}

void Document::writePdf(const QString &fileName) const
{
    // The PDF is built in memory first, so an error while painting leaves an existing file
    // untouched.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the writer, which completes the PDF, before the buffer is read.
        QPdfWriter writer(&buffer);
        writer.setPageLayout(pageLayoutOf(m_orientation));
        if (m_pages.empty()) {
            // A PDF needs a page; an empty report gives one blank page.
            QPainter blank(&writer);
        } else {
            paintPages(*this, writer, writer, 0, pageCount() - 1, QStringLiteral("o PDF"));
        }
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(buffer.data()) != buffer.size()
        || !file.commit()) {
        throw Error(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                        .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    }
}

} // namespace erp::report
