#include "theme.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

namespace zedaz {

// Placeholder schemes until the generated ones exist: the Material 3 baseline.
namespace {

ColorScheme baseline(bool dark)
{
    ColorScheme s;
    s.dark = dark;
    auto c = [](quint32 argb) { return QColor::fromRgba(argb); };
    if (!dark) {
        s.primary = c(0xFF4355B9); s.onPrimary = c(0xFFFFFFFF); s.primaryContainer = c(0xFFDEE0FF); s.onPrimaryContainer = c(0xFF00105C);
        s.secondary = c(0xFF5B5D72); s.onSecondary = c(0xFFFFFFFF); s.secondaryContainer = c(0xFFE0E1F9); s.onSecondaryContainer = c(0xFF181A2C);
        s.tertiary = c(0xFF77536D); s.onTertiary = c(0xFFFFFFFF); s.tertiaryContainer = c(0xFFFFD7F1); s.onTertiaryContainer = c(0xFF2D1228);
        s.error = c(0xFFBA1A1A); s.onError = c(0xFFFFFFFF); s.errorContainer = c(0xFFFFDAD6); s.onErrorContainer = c(0xFF410002);
        s.background = c(0xFFFEFBFF); s.onBackground = c(0xFF1B1B1F);
        s.surface = c(0xFFFBF8FF); s.onSurface = c(0xFF1B1B21); s.surfaceVariant = c(0xFFE2E1EC); s.onSurfaceVariant = c(0xFF45464F);
        s.surfaceDim = c(0xFFDBD9E0); s.surfaceBright = c(0xFFFBF8FF);
        s.surfaceContainerLowest = c(0xFFFFFFFF); s.surfaceContainerLow = c(0xFFF5F2FA); s.surfaceContainer = c(0xFFEFEDF4);
        s.surfaceContainerHigh = c(0xFFE9E7EF); s.surfaceContainerHighest = c(0xFFE4E1E9);
        s.outline = c(0xFF767680); s.outlineVariant = c(0xFFC6C5D0);
        s.inverseSurface = c(0xFF303036); s.onInverseSurface = c(0xFFF2EFF7); s.inversePrimary = c(0xFFBAC3FF);
    } else {
        s.primary = c(0xFFBAC3FF); s.onPrimary = c(0xFF08218A); s.primaryContainer = c(0xFF293CA0); s.onPrimaryContainer = c(0xFFDEE0FF);
        s.secondary = c(0xFFC3C5DD); s.onSecondary = c(0xFF2D2F42); s.secondaryContainer = c(0xFF434659); s.onSecondaryContainer = c(0xFFE0E1F9);
        s.tertiary = c(0xFFE6BAD7); s.onTertiary = c(0xFF44263E); s.tertiaryContainer = c(0xFF5D3C55); s.onTertiaryContainer = c(0xFFFFD7F1);
        s.error = c(0xFFFFB4AB); s.onError = c(0xFF690005); s.errorContainer = c(0xFF93000A); s.onErrorContainer = c(0xFFFFDAD6);
        s.background = c(0xFF1B1B1F); s.onBackground = c(0xFFE4E1E6);
        s.surface = c(0xFF131318); s.onSurface = c(0xFFE4E1E9); s.surfaceVariant = c(0xFF45464F); s.onSurfaceVariant = c(0xFFC6C5D0);
        s.surfaceDim = c(0xFF131318); s.surfaceBright = c(0xFF39393F);
        s.surfaceContainerLowest = c(0xFF0E0E13); s.surfaceContainerLow = c(0xFF1B1B21); s.surfaceContainer = c(0xFF1F1F25);
        s.surfaceContainerHigh = c(0xFF2A292F); s.surfaceContainerHighest = c(0xFF35343A);
        s.outline = c(0xFF90909A); s.outlineVariant = c(0xFF45464F);
        s.inverseSurface = c(0xFFE4E1E9); s.onInverseSurface = c(0xFF303036); s.inversePrimary = c(0xFF4355B9);
    }
    s.shadow = c(0xFF000000); s.scrim = c(0xFF000000); s.surfaceTint = s.primary;
    return s;
}

} // namespace

AppTheme& AppTheme::instance()
{
    static auto* theme = [] { auto* t = new AppTheme; t->m_scheme = baseline(false); return t; }();
    return *theme;
}

ColorScheme AppTheme::light() { return baseline(false); }
ColorScheme AppTheme::dark() { return baseline(true); }
const ColorScheme& AppTheme::scheme() { return instance().m_scheme; }

void AppTheme::apply(QApplication& app, const ColorScheme& scheme)
{
    m_scheme = scheme;
    QPalette palette = app.palette();
    palette.setColor(QPalette::Window, scheme.surface);
    palette.setColor(QPalette::WindowText, scheme.onSurface);
    palette.setColor(QPalette::Base, scheme.surfaceContainerLow);
    palette.setColor(QPalette::Text, scheme.onSurface);
    palette.setColor(QPalette::Button, scheme.surfaceContainerLow);
    palette.setColor(QPalette::ButtonText, scheme.primary);
    palette.setColor(QPalette::Highlight, scheme.primary);
    palette.setColor(QPalette::HighlightedText, scheme.onPrimary);
    app.setPalette(palette);
    emit changed();
}

QFont AppTheme::font(TextStyle style, int weight)
{
    struct Spec { int px; int weight; };
    static const Spec specs[] = {
        {57, 400}, {45, 400}, {36, 400}, {32, 400}, {28, 400}, {24, 400},
        {22, 400}, {16, 500}, {14, 500}, {16, 400}, {14, 400}, {12, 400},
        {14, 500}, {12, 500}, {11, 500},
    };
    const Spec spec = specs[static_cast<int>(style)];
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(spec.px);
    font.setWeight(static_cast<QFont::Weight>(weight < 0 ? spec.weight : weight));
    return font;
}

QFont AppTheme::iconFont(qreal pixelSize)
{
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    return font;
}

void AppTheme::drawIcon(QPainter& painter, const QRectF& box, const QString& name, const QColor& color)
{
    painter.save();
    painter.setFont(iconFont(qMin(box.width(), box.height())));
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, name);
    painter.restore();
}

} // namespace zedaz
