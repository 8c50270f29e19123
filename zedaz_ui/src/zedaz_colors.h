#pragma once
// The colours that carry the product's identity beside the generated scheme: the soft
// lavender-pink-peach gradient of icons and rims, the brand gradient of the music screens,
// and two accents. ZedazTint derives the ink and fill of tinted glyphs from the theme.

#include "theme.h"

#include <QLinearGradient>
#include <QRgb>

namespace zedaz {

class ZedazColors {
public:
    static constexpr QRgb softStart = 0xFF9585F2;
    static constexpr QRgb softMiddle = 0xFFD67FE6;
    static constexpr QRgb softEnd = 0xFFEDBB86;
    static constexpr QRgb pinkAccent = softMiddle;
    static constexpr QRgb orangeAccent = 0xFFEF6C00;
    static constexpr QRgb brandPurple = 0xFF4A148C;
    static constexpr QRgb brandMagenta = 0xFF880E4F;
    static constexpr QRgb brandOrange = 0xFFEF6C00;

    // The soft gradient with each colour at `alpha`, stops 0, 0.55 and 1, from the top-left to
    // the bottom-right corner of whatever shape it fills (object-bounding coordinates).
    static QLinearGradient soft(qreal alpha);
    // The brand gradient, evenly spread, top-left to bottom-right of the filled shape.
    static QLinearGradient brand();
};

class ZedazTint {
public:
    // The colour of a glyph drawn in `color`: in the dark theme itself, or the same hue at a
    // lighter tone where that is needed to stand out at least 3:1 from its fill; 15 % of the
    // way to on-surface in the light theme.
    static QColor inkOn(const ColorScheme& scheme, const QColor& color);
    static QColor inkOn(const QColor& color) { return inkOn(AppTheme::scheme(), color); }
    // The opaque fill behind such a glyph: `color` at alpha 0.28 (dark) or 0.16 (light) over surface.
    static QColor fillOn(const ColorScheme& scheme, const QColor& color);
    static QColor fillOn(const QColor& color) { return fillOn(AppTheme::scheme(), color); }

    // The contrast ratio of two opaque colours (1 to 21), by their relative luminance.
    static double contrast(const QColor& a, const QColor& b);
    static constexpr double minContrast = 3.0;
};

} // namespace zedaz
