#pragma once
// Blurred shadows and glows for the kit's painted controls: the rounded shape is drawn into an
// alpha mask, blurred (three box passes approximate a Gaussian) and tinted. Results are cached
// by size, radius, blur and colour, since the same card shadows repaint often.

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace zedaz {

// Paints the shadow of a rounded rectangle `shape` (radius `radius`; a circle when the radius
// is half the side) moved by `offset`, blurred by `blur` pixels, in `color`.
void paintSoftShadow(QPainter& painter, const QRectF& shape, qreal radius, const QColor& color, qreal blur,
                     QPointF offset = {});

} // namespace zedaz
