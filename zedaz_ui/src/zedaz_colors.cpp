/*
 * Builds the kit's gradients and derives readable glyph colours from a theme. inkOn depends on the
 * other two tint functions in the dark theme: fillOn gives the background to measure against, and
 * contrast decides whether the colour must be lightened.
 */
#include "zedaz_colors.h"

#include "hct.h"

#include <algorithm>
#include <cmath>

namespace zedaz {

QLinearGradient ZedazColors::soft(qreal alpha)
{
    QLinearGradient g(0, 0, 1, 1);
    // Coordinates from 0 to 1 are stretched to the bounds of the painted shape, so one gradient
    // suits every size.
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    const std::pair<qreal, QRgb> stops[] = {{0.0, softStart}, {0.55, softMiddle}, {1.0, softEnd}};
    for (const auto& [at, rgb] : stops)
        g.setColorAt(at, AppTheme::withAlpha(QColor::fromRgba(rgb), alpha));
    return g;
}

QLinearGradient ZedazColors::brand()
{
    QLinearGradient g(0, 0, 1, 1);
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setColorAt(0.0, QColor::fromRgba(brandPurple));
    g.setColorAt(0.5, QColor::fromRgba(brandMagenta));
    g.setColorAt(1.0, QColor::fromRgba(brandOrange));
    return g;
}

double ZedazTint::contrast(const QColor& a, const QColor& b)
{
    const double ya = Hct::yFromLstar(Hct::lstarFromArgb(a.rgb()));
    const double yb = Hct::yFromLstar(Hct::lstarFromArgb(b.rgb()));
    // Luminance runs from 0 to 100 here, so the usual 0.05 offset becomes 5: white on black gives
    // 105 / 5 = 21.
    return (std::max(ya, yb) + 5) / (std::min(ya, yb) + 5);
}

QColor ZedazTint::inkOn(const ColorScheme& scheme, const QColor& color)
{
    if (scheme.dark) {
        // A deep colour on the dark fill would all but vanish: the same hue, lighter, until
        // the glyph stands out 3:1.
        const QColor fill = fillOn(scheme, color);
        if (contrast(color, fill) >= minContrast)
            return color;
        const Hct hct = Hct::fromArgb(color.rgb());
        // Tries whole tones upwards, from 42 for a tone of 41.3, and stops at the first that
        // passes, so the colour changes as little as needed.
        for (double tone = std::ceil(hct.tone()); tone <= 100; tone += 1) {
            QColor lighter = QColor::fromRgb(Hct::solve(hct.hue(), hct.chroma(), tone));
            if (contrast(lighter, fill) >= minContrast) {
                // The tone search works on RGB alone, so the original alpha is put back.
                lighter.setAlphaF(color.alphaF());
                return lighter;
            }
        }
        return scheme.onSurface;
    }
    const QColor& to = scheme.onSurface;
    constexpr float t = 0.15f;
    // Moves a channel 15 % of the way: from 0.8 towards 0.1 it becomes 0.695.
    auto lerp = [](float a, float b) { return a + (b - a) * t; };
    return QColor::fromRgbF(lerp(color.redF(), to.redF()), lerp(color.greenF(), to.greenF()),
                            lerp(color.blueF(), to.blueF()), lerp(color.alphaF(), to.alphaF()));
}

QColor ZedazTint::fillOn(const ColorScheme& scheme, const QColor& color)
{
    return AppTheme::blend(AppTheme::withAlpha(color, scheme.dark ? 0.28 : 0.16), scheme.surface);
}

} // namespace zedaz
