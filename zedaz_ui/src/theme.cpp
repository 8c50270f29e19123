#include "theme.h"

#include "tonal_spot_scheme.h"

#include <QPainter>

namespace zedaz {

AppTheme& AppTheme::instance()
{
    static auto* theme = [] {
        auto* t = new AppTheme;
        t->m_scheme = light();
        return t;
    }();
    return *theme;
}

ColorScheme AppTheme::light() { return tonalSpotScheme(seedColor, false); }
ColorScheme AppTheme::dark() { return tonalSpotScheme(seedColor, true); }
const ColorScheme& AppTheme::scheme() { return instance().m_scheme; }

QColor AppTheme::withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

QColor AppTheme::blend(const QColor& over, const QColor& onto)
{
    // Eight-bit source-over, as the toolkit's alpha blend computes it.
    const int a = over.alpha();
    const int inv = 255 - a;
    return QColor((a * over.red() + inv * onto.red()) / 255, (a * over.green() + inv * onto.green()) / 255,
                  (a * over.blue() + inv * onto.blue()) / 255);
}

FieldBorder FieldTheme::border(bool enabled, bool inError, bool focused) const
{
    FieldBorder b = AppTheme::fieldBorder(radius);
    if (!enabled) {
        b.color = AppTheme::withAlpha(outlineVariant, 0.5);
    } else if (inError) {
        b.color = error;
        b.width = focused ? 1.6 : 1.0;
    } else if (focused) {
        b.color = primary;
        b.width = 1.6;
    } else {
        b.color = outlineVariant;
    }
    return b;
}

FieldTheme AppTheme::fieldTheme(const ColorScheme& scheme)
{
    FieldTheme t;
    t.fill = scheme.surfaceContainerLow;
    t.radius = fieldBorder().radius;
    t.floatingLabel = scheme.primary;
    t.hint = withAlpha(scheme.onSurfaceVariant, 0.7);
    t.outlineVariant = scheme.outlineVariant;
    t.error = scheme.error;
    t.primary = scheme.primary;
    return t;
}

FieldBorder AppTheme::fieldBorder(qreal radius)
{
    FieldBorder b;
    b.radius = radius;
    return b;
}

namespace {

QString cssFont(TextStyle style, int weight = -1)
{
    const QFont f = AppTheme::font(style, weight);
    return QStringLiteral("font-family: \"%1\"; font-size: %2px; font-weight: %3;")
        .arg(f.family())
        .arg(f.pixelSize())
        .arg(f.weight());
}

} // namespace

QString AppTheme::styleSheet(const ColorScheme& s)
{
    // Labels take a type-scale style and a colour role by property:
    //   label->setProperty("textStyle", "titleMedium"); label->setProperty("textRole", "onSurfaceVariant");
    static const std::pair<const char*, TextStyle> styles[] = {
        {"displayLarge", TextStyle::displayLarge}, {"displayMedium", TextStyle::displayMedium},
        {"displaySmall", TextStyle::displaySmall}, {"headlineLarge", TextStyle::headlineLarge},
        {"headlineMedium", TextStyle::headlineMedium}, {"headlineSmall", TextStyle::headlineSmall},
        {"titleLarge", TextStyle::titleLarge}, {"titleMedium", TextStyle::titleMedium},
        {"titleSmall", TextStyle::titleSmall}, {"bodyLarge", TextStyle::bodyLarge},
        {"bodyMedium", TextStyle::bodyMedium}, {"bodySmall", TextStyle::bodySmall},
        {"labelLarge", TextStyle::labelLarge}, {"labelMedium", TextStyle::labelMedium},
        {"labelSmall", TextStyle::labelSmall},
    };
    const std::pair<const char*, QColor> roles[] = {
        {"onSurface", s.onSurface}, {"onSurfaceVariant", s.onSurfaceVariant}, {"primary", s.primary},
        {"error", s.error}, {"outline", s.outline}, {"onPrimaryContainer", s.onPrimaryContainer},
        {"onSecondaryContainer", s.onSecondaryContainer},
    };
    QString css;
    for (const auto& [name, style] : styles)
        css += QStringLiteral("QLabel[textStyle=\"%1\"] { %2 }\n").arg(QLatin1String(name), cssFont(style));
    for (const auto& [name, colour] : roles)
        css += QStringLiteral("QLabel[textRole=\"%1\"] { color: %2; }\n")
                   .arg(QLatin1String(name), colour.name(QColor::HexArgb));
    return css;
}

QFont AppTheme::font(TextStyle style, int weight)
{
    struct Spec { int px; int weight; qreal tracking; };
    static const Spec specs[] = {
        {57, 400, -0.25}, {45, 400, 0}, {36, 400, 0}, {32, 400, 0}, {28, 400, 0}, {24, 400, 0},
        {22, 400, 0}, {16, 500, 0.15}, {14, 500, 0.1}, {16, 400, 0.5}, {14, 400, 0.25}, {12, 400, 0.4},
        {14, 500, 0.1}, {12, 500, 0.5}, {11, 500, 0.5},
    };
    const Spec spec = specs[static_cast<int>(style)];
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(spec.px);
    font.setWeight(static_cast<QFont::Weight>(weight < 0 ? spec.weight : weight));
    font.setLetterSpacing(QFont::AbsoluteSpacing, spec.tracking);
    return font;
}

QFont AppTheme::iconFont(qreal pixelSize)
{
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setStyleStrategy(QFont::PreferAntialias);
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
