/*
 * Paints a glyph centred on a round state layer, with hover, press and focus taken from
 * HoverButton. Setters store their value and ask for a repaint, while the theme's colours are read
 * at each paint, so a change of theme needs only an update().
 */
#include "icon_button.h"

#include "theme.h"

#include <QFocusEvent>
#include <QPainter>

namespace zedaz {

IconButton::IconButton(const QString& icon, const QString& tooltip, QWidget* parent, int size)
    : HoverButton(parent)
    , m_icon(icon)
    , m_size(size)
{
    setTip(tooltip);
    setFixedSize(size, size);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(&AppTheme::instance(), &AppTheme::changed, this, qOverload<>(&QWidget::update));
}

void IconButton::setIcon(const QString& icon)
{
    m_icon = icon;
    update();
}

void IconButton::setTip(const QString& tooltip)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
}

void IconButton::setColor(const std::optional<QColor>& color)
{
    m_color = color;
    update();
}

void IconButton::setIconSize(qreal pixels)
{
    m_iconSize = pixels;
    update();
}

QSize IconButton::sizeHint() const
{
    return {m_size, m_size};
}

// The same centred square as the circle in paintEvent(), so the ring follows the circle when the
// button is not square: at 60 by 48 it is 48 wide and starts at x = 6.
QRectF IconButton::focusRingRect() const
{
    const qreal side = qMin(width(), height());
    return {QPointF((width() - side) / 2, (height() - side) / 2), QSizeF(side, side)};
}

void IconButton::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = AppTheme::scheme();
    QColor ink = m_color.value_or(s.onSurfaceVariant);
    // A disabled button keeps a colour of its own, faded to 38%; without one it fades on-surface,
    // not on-surface-variant.
    if (!isEnabled()) {
        ink = m_color.value_or(s.onSurface);
        ink.setAlphaF(0.38);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    const QRectF circle(QPointF((width() - side) / 2, (height() - side) / 2), QSizeF(side, side));
    if (isEnabled() && (hovered() || isDown() || keyboardFocus())) {
        QColor layer = ink;
        // One layer at a time: press wins over keyboard focus, and focus over hover.
        layer.setAlphaF(isDown() ? 0.12 : keyboardFocus() ? 0.10 : 0.08);
        painter.setPen(Qt::NoPen);
        painter.setBrush(layer);
        painter.drawEllipse(circle);
    }
    const QRectF glyph(circle.center() - QPointF(m_iconSize / 2, m_iconSize / 2), QSizeF(m_iconSize, m_iconSize));
    AppTheme::drawIcon(painter, glyph, m_icon, ink);
}

} // namespace zedaz
