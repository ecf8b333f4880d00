#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPageLayout>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <vector>

class QPainter;
class QPicture;
class QPrinter;

namespace erp::report {

/// One drawing instruction of a laid-out page, in report units from the paper's corner.
struct DrawOp
{
    enum class Kind { Text, Line, Rect, Ellipse, Polyline, Image };

    Kind kind = Kind::Text;
    QRectF rect;      ///< text, rectangle, ellipse and image
    QLineF line;      ///< line
    QPolygonF points; ///< polyline
    QString text;
    QFont font;
    int textFlags = 0; ///< Qt::AlignmentFlag and Qt::TextFlag
    QColor color;      ///< text colour, or fill of rectangles and ellipses (invalid: none)
    QPen pen;          ///< for lines and outlines, its width in report units (Qt::NoPen: none)
    QImage image;
};

/// A laid-out page.
struct Page
{
    std::vector<DrawOp> ops;
};

/// The pages a report rendered to, ready for a preview, a printer or a PDF file.
class Document
{
public:
    Document() = default;
    Document(QPageLayout::Orientation orientation, std::vector<Page> pages);

    int pageCount() const { return static_cast<int>(m_pages.size()); }
    const Page &page(int index) const { return m_pages.at(static_cast<size_t>(index)); }
    QPageLayout::Orientation orientation() const { return m_orientation; }
    /// The sheet in report units.
    QSizeF pageSize() const;

    /// Paints page index (0-based) with the painter's coordinates in report units from the
    /// paper's corner.
    void paintPage(QPainter &painter, int index) const;
    /// Page index recorded as a picture in report units.
    QPicture picture(int index) const;
    /// The texts of page index in drawing order (what a reader of the page sees).
    QStringList texts(int index) const;

    /// Prints every page, or the printer's page range when it has one; the printer takes the
    /// document's paper and orientation. Throws erp::Error when the printer cannot start.
    void print(QPrinter &printer) const;
    /// Writes the pages as a PDF file, replacing it only once it is whole; throws erp::Error.
    void writePdf(const QString &fileName) const;

private:
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    std::vector<Page> m_pages;
};

} // namespace erp::report
