#pragma once

// Internal to the report engine: what elements see while a band is laid out, and the text
// measuring and drawing that layout and painting must agree on.

#include "core/Value.h"
#include "report/Document.h"

#include <QDateTime>
#include <QFont>
#include <QString>

class QPainter;

namespace erp::report {

/// Field values of one record (the current one, or the last one printed).
class FieldReader
{
public:
    virtual ~FieldReader() = default;
    virtual erp::Value value(const QString &name) const = 0;
    virtual QString displayText(const QString &name) const = 0;
};

struct RenderContext
{
    const FieldReader *fields = nullptr; ///< nullptr: there is no record (fields print empty)
    int pageNumber = 1;
    QDateTime printTime;
    double bandWidth = 0;
    /// Lowest point of the page body (report units from the band's top): a stretched memo that
    /// would run past it is cut there.
    double bodyLimit = 1e9;
};

/// The page being filled.
struct PageBuilder
{
    Page page;
    /// Text ops whose "%2" waits for the page count.
    std::vector<size_t> pendingPageCount;

    void add(DrawOp op) { page.ops.push_back(std::move(op)); }
};

// Text is drawn with pixel-sized fonts in a coordinate system textScale times finer than report
// units, so its size never depends on a device's resolution and stays exact at any zoom.
inline constexpr double textScale = 64;

/// The font at textScale pixels per report unit (point sizes converted at 96 dpi).
QFont scaledFont(const QFont &font);
/// Width of one line of text, in report units.
double textWidth(const QFont &font, const QString &text);
/// Height of one line of the font, in report units.
double lineHeight(const QFont &font);
/// Height of text wrapped at word boundaries within width, in report units.
double wrappedHeight(const QFont &font, const QString &text, double width);
/// Draws text inside rect (report units) with Qt alignment and text flags; clipped to rect.
void drawText(QPainter &painter,
              const QRectF &rect,
              int flags,
              const QString &text,
              const QFont &font,
              const QColor &color);

} // namespace erp::report
