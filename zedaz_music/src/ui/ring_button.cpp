/*
 * Sizes and paints the button from a fixed ring and a label whose font decides the rest. Each
 * setter repaints, but only a new label can change the size and so asks for a new layout.
 */
#include "ring_button.h"

#include "theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace zedaz {

namespace {

constexpr qreal ring = 38;
constexpr qreal ringIconPx = 22;
constexpr qreal labelGap = 3;

// Used for both measuring and painting, so the label fits the size reported for it.
QFont labelFont()
{
    QFont font = AppTheme::font(TextStyle::labelSmall, 700);
    font.setPixelSize(10);
    return font;
}

} // namespace

RingButton::RingButton(QWidget* parent)
    : ScaledButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

void RingButton::setIcon(const QString& icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    update();
}

void RingButton::setLabel(const QString& label)
{
    if (label == m_label)
        return;
    m_label = label;
    updateGeometry();
    update();
}

void RingButton::setRing(const QColor& fill, const QColor& border)
{
    m_fill = fill;
    m_border = border;
    update();
}

QSize RingButton::naturalSize() const
{
    const QFontMetrics metrics(labelFont());
    // At least 38 + 8 = 46 pixels wide; a label of 60 pixels makes it 66.
    const int width = qMax(int(ring) + 8, metrics.horizontalAdvance(m_label) + 6);
    return {width, int(ring + labelGap) + metrics.height()};
}

void RingButton::paintNatural(QPainter& painter)
{
    if (!isEnabled())
        painter.setOpacity(0.4);
    const QSize natural = naturalSize();
    // The 2-pixel pen straddles the outline, so a circle of 36 set in by 1 fills exactly 38
    // pixels.
    const QRectF circle((natural.width() - ring) / 2.0 + 1, 1, ring - 2, ring - 2);
    painter.setPen(QPen(m_border, 2));
    QColor fill = m_fill;
    // Hover swaps the fill for white, 0.1 more opaque than the fill, or 0.2 while pressed. A
    // transparent fill thus becomes white at 0.1.
    if (isEnabled() && (hovered() || isDown()))
        fill = AppTheme::withAlpha(Qt::white, qMin(1.0, m_fill.alphaF() + (isDown() ? 0.2 : 0.1)));
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    AppTheme::drawIcon(painter, QRectF(circle.center() - QPointF(ringIconPx / 2, ringIconPx / 2), QSizeF(ringIconPx, ringIconPx)),
                       m_icon, Qt::white);
    painter.setFont(labelFont());
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, ring + labelGap, natural.width(), natural.height() - ring - labelGap),
                     Qt::AlignHCenter | Qt::AlignTop, m_label);
}

} // namespace zedaz
