/*
 * Measures and draws text through one enlarged font, so a width or height computed during layout
 * matches what is painted later. Measurements are divided by textScale to return to report units,
 * and drawing shrinks the painter by the same factor.
 */
#include "report/RenderSupport.h"

#include "report/Units.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace erp::report {

QFont scaledFont(const QFont &font)
{
    QFont scaled(font);
    // pointSizeF is -1 for a font sized in pixels, whose pixel size then counts as report units. A
    // 10 point font is 13.33 units, giving 853 pixels at scale 64.
    const double units = font.pointSizeF() > 0 ? pt(font.pointSizeF()) : font.pixelSize();
    scaled.setPixelSize(std::max(1, int(std::lround(units * textScale))));
    // Advances are measured at this size and painted at another; hinting would make them differ.
    scaled.setHintingPreference(QFont::PreferNoHinting);
    return scaled;
}

double textWidth(const QFont &font, const QString &text)
{
    return QFontMetricsF(scaledFont(font)).horizontalAdvance(text) / textScale;
}

double lineHeight(const QFont &font)
{
    return QFontMetricsF(scaledFont(font)).height() / textScale;
}

double wrappedHeight(const QFont &font, const QString &text, double width)
{
    if (text.isEmpty())
        return 0;
    // The huge height leaves only the width to limit the text.
    const QRectF bounds(0, 0, width * textScale, 1e9);
    return QFontMetricsF(scaledFont(font)).boundingRect(bounds, Qt::TextWordWrap, text).height()
           / textScale;
}

void drawText(QPainter &painter,
              const QRectF &rect,
              int flags,
              const QString &text,
              const QFont &font,
              const QColor &color)
{
    // The translation, scale, font and pen must not leak into the caller's next drawing.
    painter.save();
    painter.translate(rect.topLeft());
    painter.scale(1 / textScale, 1 / textScale);
    painter.setFont(scaledFont(font));
    painter.setPen(color);
    painter.drawText(QRectF(0, 0, rect.width() * textScale, rect.height() * textScale), flags, text);
    painter.restore();
}

} // namespace erp::report
