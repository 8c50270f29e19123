/*
 * Derives the music screens' colours from a base scheme, changing a copy so that the app-wide
 * theme stays as it was.
 */
#include "music_colors.h"

#include <QRectF>

namespace zedaz {

ColorScheme MusicColors::scheme()
{
    return scheme(AppTheme::scheme());
}

ColorScheme MusicColors::scheme(const ColorScheme& base)
{
    ColorScheme s = base;
    s.primary = QColor(orange);
    s.secondary = QColor(deepPurple);
    QColor container(orange);
    // The container is translucent, so its look depends on the surface painted beneath it.
    container.setAlphaF(0.16f);
    s.secondaryContainer = container;
    s.onSecondaryContainer = QColor(deepPurple);
    return s;
}

QLinearGradient MusicColors::brand(const QRectF& box)
{
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0.0, QColor(deepPurple));
    gradient.setColorAt(0.5, QColor(magenta));
    gradient.setColorAt(1.0, QColor(orange));
    return gradient;
}

QColor MusicColors::mutedText(const ColorScheme& scheme)
{
    // A colour the scheme never set is an invalid QColor, which is what the test detects.
    return scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface;
}

} // namespace zedaz
