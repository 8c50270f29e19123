#include "zedaz_icon_circle.h"

#include "theme.h"
#include "zedaz_colors.h"

#include <QPainter>

namespace zedaz {
namespace {

QColor mix(const QColor& a, const QColor& b, qreal t)
{
    auto l = [t](float x, float y) { return x + (y - x) * static_cast<float>(t); };
    return QColor::fromRgbF(l(a.redF(), b.redF()), l(a.greenF(), b.greenF()), l(a.blueF(), b.blueF()),
                            l(a.alphaF(), b.alphaF()));
}

} // namespace

ZedazIconCircle::ZedazIconCircle(const QString& icon, const QColor& color, qreal size, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_color(color), m_size(size)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
    m_fill = m_toFill = ZedazTint::fillOn(color);
    m_ink = m_toInk = ZedazTint::inkOn(color);
    m_fade.setDuration(200);
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_fill = mix(m_fromFill, m_toFill, v.toReal());
        m_ink = mix(m_fromInk, m_toInk, v.toReal());
        update();
    });
    connect(&AppTheme::instance(), &AppTheme::changed, this,
            [this] { fadeTo(ZedazTint::fillOn(m_color), ZedazTint::inkOn(m_color)); });
}

void ZedazIconCircle::setIcon(const QString& icon)
{
    m_icon = icon;
    update();
}

void ZedazIconCircle::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    fadeTo(ZedazTint::fillOn(color), ZedazTint::inkOn(color));
}

void ZedazIconCircle::fadeTo(const QColor& fill, const QColor& ink)
{
    m_fromFill = m_fill;
    m_fromInk = m_ink;
    m_toFill = fill;
    m_toInk = ink;
    m_fade.stop();
    if (!isVisible()) {
        m_fill = fill;
        m_ink = ink;
        return;
    }
    m_fade.start();
}

QSize ZedazIconCircle::sizeHint() const { return QSize(qCeil(m_size), qCeil(m_size)); }

void ZedazIconCircle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0.75, 0.75, m_size - 1.5, m_size - 1.5);
    p.setPen(QPen(AppTheme::withAlpha(m_ink, 0.7), 1.5));
    p.setBrush(m_fill);
    p.drawEllipse(circle);
    const qreal glyph = 20.8;
    AppTheme::drawIcon(p, QRectF((m_size - glyph) / 2, (m_size - glyph) / 2, glyph, glyph), m_icon, m_ink);
}

} // namespace zedaz
