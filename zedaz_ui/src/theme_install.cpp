// Installing a scheme for the whole application: the proxy style, the palette, the style
// sheet and the tooltips. Kept apart from the theme's colours and fonts, which the style
// itself reads, so that the two do not include each other.
#include "theme.h"

#include "tooltip_placement.h"
#include "zedaz_style.h"

#include <QApplication>
#include <QPalette>
#include <QToolTip>
#include <QWidget>

namespace zedaz {

namespace {

QPalette paletteFor(const ColorScheme& s)
{
    QPalette p;
    p.setColor(QPalette::Window, s.surface);
    p.setColor(QPalette::WindowText, s.onSurface);
    p.setColor(QPalette::Base, s.surface);
    p.setColor(QPalette::AlternateBase, s.surfaceContainerLow);
    p.setColor(QPalette::Text, s.onSurface);
    p.setColor(QPalette::PlaceholderText, AppTheme::withAlpha(s.onSurfaceVariant, 0.7));
    p.setColor(QPalette::Button, s.surfaceContainerLow);
    p.setColor(QPalette::ButtonText, s.onSurface);
    p.setColor(QPalette::BrightText, s.error);
    p.setColor(QPalette::Highlight, s.primary);
    p.setColor(QPalette::HighlightedText, s.onPrimary);
    p.setColor(QPalette::Link, s.primary);
    p.setColor(QPalette::LinkVisited, s.tertiary);
    p.setColor(QPalette::ToolTipBase, s.inverseSurface);
    p.setColor(QPalette::ToolTipText, s.onInverseSurface);
    p.setColor(QPalette::Light, s.surfaceContainerHighest);
    p.setColor(QPalette::Midlight, s.outlineVariant);
    p.setColor(QPalette::Mid, s.outline);
    p.setColor(QPalette::Dark, s.outline);
    p.setColor(QPalette::Shadow, s.shadow);
    const QColor disabled = AppTheme::withAlpha(s.onSurface, 0.38);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, AppTheme::withAlpha(s.onSurface, 0.12));
    return p;
}

} // namespace

void AppTheme::apply(QApplication& app, const ColorScheme& scheme)
{
    m_scheme = scheme;
    // Once: with a style sheet set, the application's style is the sheet's wrapper around it.
    static bool styled = false;
    if (!styled) {
        app.setStyle(new ZedazStyle);
        styled = true;
    }
    TooltipPlacement::install();
    app.setFont(font(TextStyle::bodyMedium));
    app.setPalette(paletteFor(scheme));
    app.setStyleSheet(styleSheet(scheme));
    QToolTip::setPalette(app.palette());
    QToolTip::setFont(tooltipFont());
    emit changed();
    for (QWidget* w : app.allWidgets())
        w->update();
}

} // namespace zedaz
