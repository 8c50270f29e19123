#include "zedaz_colors.h"

namespace zedaz {

QLinearGradient ZedazColors::soft(qreal alpha)
{
    QLinearGradient g(0, 0, 1, 1);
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

QColor ZedazTint::inkOn(const ColorScheme& scheme, const QColor& color)
{
    if (scheme.dark)
        return color;
    const QColor& to = scheme.onSurface;
    constexpr float t = 0.15f;
    auto lerp = [](float a, float b) { return a + (b - a) * t; };
    return QColor::fromRgbF(lerp(color.redF(), to.redF()), lerp(color.greenF(), to.greenF()),
                            lerp(color.blueF(), to.blueF()), lerp(color.alphaF(), to.alphaF()));
}

QColor ZedazTint::fillOn(const ColorScheme& scheme, const QColor& color)
{
    return AppTheme::blend(AppTheme::withAlpha(color, scheme.dark ? 0.28 : 0.16), scheme.surface);
}

} // namespace zedaz
