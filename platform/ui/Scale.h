#pragma once

class QFont;
class QString;
class QWidget;

namespace erp::ui {

/// Average character width, over "a"–"z" and "A"–"Z", of the font the module's windows were
/// laid out in (Verdana at 11 pixels); the pixel sizes the windows carry were measured in it.
inline constexpr double DesignCharWidth = 6.85;

/// How much wider our font draws an average character than the design font does.
double fontScale(const QFont &font);

/// A design width in pixels (a column's, an edit's) in the pixels of `font`, so it holds the
/// same text it was made for.
int scaledWidth(int designWidth, const QFont &font);
/// As scaledWidth in the widget's own font.
int scaledWidth(int designWidth, const QWidget *widget);

/// Line height of the design font (Verdana at 11 pixels), the measure of the windows' heights.
inline constexpr double DesignLineHeight = 13;

/// A design height in pixels in the pixels of the widget's font.
int scaledHeight(int designHeight, const QWidget *widget);

/// The width a grid column needs to show its whole caption in `font`, header margins and the
/// sort mark included.
int captionWidth(const QString &caption, const QFont &font, const QWidget *header);

} // namespace erp::ui
