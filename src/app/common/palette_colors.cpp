/*
 * Chooses text colours by measured contrast: each colour is reduced to a relative luminance, which
 * decides between dark and light and feeds the ratio a link colour must reach.
 */
#include "common/palette_colors.h"

#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

double RelativeLuminance(const QColor &color)
{
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

} // namespace

bool IsDarkColor(const QColor &background)
{
    // Darker than the middle grey, whose contrast to black and to white is the same.
    return RelativeLuminance(background) < 0.18;
}

bool IsDarkPalette(const QPalette &palette)
{
    return IsDarkColor(palette.color(QPalette::Window));
}

double ContrastRatio(const QColor &a, const QColor &b)
{
    const double x = RelativeLuminance(a);
    const double y = RelativeLuminance(b);
    // The lighter colour goes on top, so the argument order does not matter; black and white give
    // 1.05 / 0.05 = 21.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

QColor ErrorTextColor(const QPalette &palette)
{
    return IsDarkPalette(palette) ? QColor(0xFF, 0x8A, 0x80) : QColor(0xB0, 0x00, 0x20);
}

QColor LinkTextColor(const QPalette &palette)
{
    const QColor link = palette.color(QPalette::Link);
    // 4.5 is the WCAG AA minimum for normal text; a palette link below it is replaced.
    if (ContrastRatio(link, palette.color(QPalette::Window)) >= 4.5)
        return link;
    return IsDarkPalette(palette) ? QColor(0x8A, 0xB4, 0xF8) : QColor(0x00, 0x00, 0xEE);
}
