#pragma once
// The backdrop of the hints overlay: the dimming scrim, an outline around every control that
// has a hint, and the connectors that join each label to its control, leaving the label as a
// small pointed tail and ending on the control's own outline. A label centred on its control
// gets a straight connector; one shifted sideways (or up and down) gets an angled one, so it
// never ends beside its control, and never inside another control.

#include "hint_layout.h"

#include <QColor>
#include <QList>
#include <QPointF>

#include <optional>

class QPainter;

namespace zedaz {

struct HintConnector {
    QPointF from; // on the label's edge that faces the control
    QPointF to;   // on the control's outline
    QPointF half; // the half-width of the tail, along that edge
    bool operator==(const HintConnector&) const = default;
};

struct HintsPainter {
    QList<HintLayout::Placed> placed;
    QColor badgeColor;
    QColor scrimColor;
    QColor outlineColor;

    void paint(QPainter& painter, const QSizeF& size) const;

    // The outline drawn around a control: its bounds grown by 2, with corners of radius 8.
    static QRectF outlineOf(const QRectF& target) { return target.adjusted(-2, -2, 2, 2); }
    static constexpr qreal outlineRadius = 8;

    // The connector of the placed label `index`, or none when it has no label. Where the
    // label's edge faces its control, straight across to the outline; else to the middle of
    // the outline's facing side. An end that would lie inside another control moves to the
    // middle of another side of the outline.
    static std::optional<HintConnector> connector(const QList<HintLayout::Placed>& placed, qsizetype index);

    // A connector from `from` to `to`: a triangle of half-width `half` at `from` pointing
    // towards `to`, then a 2-pixel line from its apex when the way is longer than 8.
    static void point(QPainter& painter, QPointF from, QPointF to, QPointF half, const QColor& color);
};

} // namespace zedaz
