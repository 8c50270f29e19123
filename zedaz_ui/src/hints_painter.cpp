#include "hints_painter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zedaz {

void HintsPainter::paint(QPainter& painter, const QSizeF& size) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(QPointF(), size), scrimColor);
    for (const HintLayout::Placed& p : placed) {
        painter.setPen(QPen(outlineColor, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(p.target.adjusted(-2, -2, 2, 2), 8, 8);
        if (!p.rect)
            continue;
        const QRectF& label = *p.rect;
        const QRectF& target = p.target;
        switch (p.side) {
        case HintLayout::Side::above:
        case HintLayout::Side::below: {
            const qreal x = std::clamp(target.center().x(), label.left() + 12, std::max(label.left() + 12, label.right() - 12));
            if (p.side == HintLayout::Side::above)
                point(painter, {x, label.bottom() - 1}, {x, target.top() - 2}, {6, 0}, badgeColor);
            else
                point(painter, {x, label.top() + 1}, {x, target.bottom() + 2}, {6, 0}, badgeColor);
            break;
        }
        case HintLayout::Side::left:
        case HintLayout::Side::right: {
            const qreal y = std::clamp(target.center().y(), label.top() + 8, std::max(label.top() + 8, label.bottom() - 8));
            if (p.side == HintLayout::Side::left)
                point(painter, {label.right() - 1, y}, {target.left() - 2, y}, {0, 6}, badgeColor);
            else
                point(painter, {label.left() + 1, y}, {target.right() + 2, y}, {0, 6}, badgeColor);
            break;
        }
        }
    }
    painter.restore();
}

void HintsPainter::point(QPainter& painter, QPointF from, QPointF to, QPointF half, const QColor& color)
{
    const QPointF way = to - from;
    const qreal d = std::abs(way.x()) + std::abs(way.y()); // along one axis
    if (d <= 0)
        return;
    const QPointF apex = from + way / d * std::min(d, 7.0);
    QPainterPath tail;
    tail.moveTo(from - half);
    tail.lineTo(from + half);
    tail.lineTo(apex);
    tail.closeSubpath();
    painter.fillPath(tail, color);
    if (d > 8) {
        painter.setPen(QPen(color, 2));
        painter.drawLine(apex, to);
    }
}

} // namespace zedaz
