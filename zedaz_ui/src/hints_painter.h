#pragma once
// The backdrop of the hints overlay: the dimming scrim, an outline around every control that
// has a hint, and the connectors that join each label to its control, leaving the label as a
// small pointed tail and ending on the control's outline.

#include "hint_layout.h"

#include <QColor>
#include <QList>
#include <QPointF>

class QPainter;

namespace zedaz {

struct HintsPainter {
    QList<HintLayout::Placed> placed;
    QColor badgeColor;
    QColor scrimColor;
    QColor outlineColor;

    void paint(QPainter& painter, const QSizeF& size) const;

    // A connector from `from` to `to` along one axis: a triangle of half-width `half` at `from`
    // pointing towards `to`, then a 2-pixel line from its apex when the way is longer than 8.
    static void point(QPainter& painter, QPointF from, QPointF to, QPointF half, const QColor& color);
};

} // namespace zedaz
