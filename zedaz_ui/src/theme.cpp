#include "theme.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

#include "tonal_spot_scheme.h"

namespace zedaz {


AppTheme& AppTheme::instance()
{
    static auto* theme = [] { auto* t = new AppTheme; t->m_scheme = light(); return t; }();
    return *theme;
}

ColorScheme AppTheme::light() { return tonalSpotScheme(0xFF3D5AFE, false); }
ColorScheme AppTheme::dark() { return tonalSpotScheme(0xFF3D5AFE, true); }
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
