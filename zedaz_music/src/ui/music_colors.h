#pragma once
// The colours of the music screens: their orange accent, the deep purple beside it and the
// brand gradient, and the theme's scheme with the music screens' overrides (primary orange,
// secondary deep purple, secondary container orange at 0.16, on it deep purple).

#include "theme.h"
#include "zedaz_colors.h"

#include <QLinearGradient>
#include <QRgb>

namespace zedaz {

class MusicColors {
public:
    static constexpr QRgb orange = ZedazColors::brandOrange;
    static constexpr QRgb deepPurple = ZedazColors::brandPurple;
    static constexpr QRgb magenta = ZedazColors::brandMagenta;

    // The scheme in force with the overrides applied.
    static ColorScheme scheme();
    static ColorScheme scheme(const ColorScheme& base);

    // The brand gradient from the top-left to the bottom-right corner of `box`.
    static QLinearGradient brand(const QRectF& box);

    // The scheme's text colour for secondary content: on-surface-variant, or on-surface
    // when the scheme has none.
    static QColor mutedText(const ColorScheme& scheme);
};

} // namespace zedaz
