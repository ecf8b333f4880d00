#pragma once

namespace erp::report {

// Reports are laid out in report units of 1/96 inch: the screen pixel of the original designs, in
// which grid column widths, band heights and offsets are given. 100 % zoom shows one unit per
// logical screen pixel.

/// Report units per inch.
inline constexpr double unitsPerInch = 96.0;

/// Millimetres in report units.
constexpr double mm(double millimetres)
{
    return millimetres * unitsPerInch / 25.4;
}

/// Typographic points in report units.
constexpr double pt(double points)
{
    return points * unitsPerInch / 72.0;
}

} // namespace erp::report
