/*
 * Converts sizes laid out in the design font to the font in use: widths by the ratio of average
 * letter advance, heights by the ratio of line heights. A null widget falls back to the
 * application's font or style. Zero and negative design sizes come back unscaled.
 */
#include "ui/Scale.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QStyle>
#include <QWidget>

#include <cmath>

namespace erp::ui {

double fontScale(const QFont &font)
{
    static const QString sample = QStringLiteral(
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // An advance of 445.25 over the 52 letters averages 8.5625, which gives a scale of 1.25; a
    // width of 80 then becomes 100.
    const double average = QFontMetricsF(font).horizontalAdvance(sample) / sample.size();
    return average / DesignCharWidth;
}

int scaledWidth(int designWidth, const QFont &font)
{
    if (designWidth <= 0)
        return designWidth;
    return int(std::lround(designWidth * fontScale(font)));
}

int scaledWidth(int designWidth, const QWidget *widget)
{
    return scaledWidth(designWidth, widget ? widget->font() : QApplication::font());
}

int scaledHeight(int designHeight, const QWidget *widget)
{
    if (designHeight <= 0)
        return designHeight;
    const QFont font = widget ? widget->font() : QApplication::font();
    return int(std::lround(designHeight * QFontMetricsF(font).height() / DesignLineHeight));
}

int captionWidth(const QString &caption, const QFont &font, const QWidget *header)
{
    const QStyle *style = header ? header->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // The sort mark takes room beside the caption whenever a column is sorted.
    const int mark = style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
    // Rounded up, since a lost fraction of a pixel could clip the caption.
    const int text = int(std::ceil(QFontMetricsF(font).horizontalAdvance(caption)));
    return text + 2 * margin + mark + 2;
}

} // namespace erp::ui
