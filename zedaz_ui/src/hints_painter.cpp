/*
 * Draws what lies behind the overlay's labels: the scrim over the whole area, then for each hint a
 * rounded outline and a connector. connector() is geometry alone: it picks where the line leaves
 * the label and where it meets the outline, and point() draws that result. A hint without a label
 * still gets its outline, and its control still counts as an obstacle for the other connectors.
 */
#include "hints_painter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace zedaz {

namespace {

// Strictly inside: a point on the edge of a neighbour's bounds is still outside it.
bool inside(const QRectF& box, QPointF point)
{
    return point.x() > box.left() && point.x() < box.right() && point.y() > box.top() && point.y() < box.bottom();
}

} // namespace

std::optional<HintConnector> HintsPainter::connector(const QList<HintLayout::Placed>& placed, qsizetype index)
{
    const HintLayout::Placed& p = placed.at(index);
    if (!p.rect)
        return std::nullopt;
    const QRectF& label = *p.rect;
    const QRectF& target = p.target;
    const QRectF outline = outlineOf(target);
    const QPointF centre = target.center();
    // The straight part of each side of the outline, between its rounded corners.
    const auto within = [](qreal v, qreal low, qreal high) { return v >= low + outlineRadius && v <= high - outlineRadius; };

    HintConnector c;
    QList<QPointF> ends;
    switch (p.side) {
    case HintLayout::Side::above:
    case HintLayout::Side::below: {
        // The start follows the control's centre but keeps 12 pixels off the label's ends: for a
        // label from 100 to 200 and a centre at 90, x is 112. The max() is for labels narrower
        // than 24, where the upper bound would fall below the lower one, which std::clamp does not
        // allow.
        const qreal x = std::clamp(centre.x(), label.left() + 12, std::max(label.left() + 12, label.right() - 12));
        const bool above = p.side == HintLayout::Side::above;
        const qreal edge = above ? outline.top() : outline.bottom();
        c.from = {x, above ? label.bottom() - 1 : label.top() + 1};
        c.half = {6, 0};
        // A control from 60 to 120 has a straight edge from 66 to 114, so a start at 112 goes
        // straight across; a start beyond it slants to the middle.
        if (within(x, outline.left(), outline.right()))
            ends.append({x, edge});
        ends.append({centre.x(), edge});
        ends.append({outline.left(), centre.y()});
        ends.append({outline.right(), centre.y()});
        ends.append({centre.x(), above ? outline.bottom() : outline.top()});
        break;
    }
    case HintLayout::Side::left:
    case HintLayout::Side::right: {
        const qreal y = std::clamp(centre.y(), label.top() + 8, std::max(label.top() + 8, label.bottom() - 8));
        const bool left = p.side == HintLayout::Side::left;
        const qreal edge = left ? outline.left() : outline.right();
        c.from = {left ? label.right() - 1 : label.left() + 1, y};
        c.half = {0, 6};
        if (within(y, outline.top(), outline.bottom()))
            ends.append({edge, y});
        ends.append({edge, centre.y()});
        ends.append({centre.x(), outline.top()});
        ends.append({centre.x(), outline.bottom()});
        ends.append({left ? outline.right() : outline.left(), centre.y()});
        break;
    }
    }
    // Ends lie 2 pixels outside their own control, so a neighbour that touches it can contain
    // them.
    const auto free = [&](QPointF end) {
        for (qsizetype i = 0; i < placed.size(); ++i) {
            if (i != index && inside(placed.at(i).target, end))
                return false;
        }
        return true;
    };
    // The list is in order of preference, and its first end stays when none is free.
    c.to = ends.first();
    for (const QPointF& end : std::as_const(ends)) {
        if (free(end)) {
            c.to = end;
            break;
        }
    }
    return c;
}

void HintsPainter::paint(QPainter& painter, const QSizeF& size) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(QPointF(), size), scrimColor);
    for (qsizetype i = 0; i < placed.size(); ++i) {
        // Set again on each turn, as point() can leave its own pen behind.
        painter.setPen(QPen(outlineColor, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(outlineOf(placed.at(i).target), outlineRadius, outlineRadius);
        if (const std::optional<HintConnector> c = connector(placed, i))
            point(painter, c->from, c->to, c->half, badgeColor);
    }
    painter.restore();
}

void HintsPainter::point(QPainter& painter, QPointF from, QPointF to, QPointF half, const QColor& color)
{
    const QPointF way = to - from;
    const qreal d = std::hypot(way.x(), way.y());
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
