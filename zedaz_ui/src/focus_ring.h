#pragma once
// The kit's keyboard focus indicator: a ring 2 pixels wide in the theme's primary colour
// around the control that has the focus, or around the painted part of a control (a button
// drawn inside a list row). It shows only while the focus came from the keyboard; a click
// gives focus without it. A thin line of the surface colour around the ring keeps it visible
// on coloured backgrounds.

#include <QRectF>
#include <Qt>

class QPainter;
class QColor;

namespace zedaz::FocusRing {

inline constexpr qreal width = 2;

QColor color();
// Draws the ring just inside `box` (one pixel of surface colour, then the two-pixel ring), its
// outer edge rounded with `radius`.
void paint(QPainter& painter, const QRectF& box, qreal radius);
// Whether focus given for `reason` came from the keyboard.
bool byKeyboard(Qt::FocusReason reason);
// Whether focus given for `reason` neither comes from the keyboard nor from the pointer (a
// window coming back to the front, a menu closing): the control keeps the look it had.
bool restored(Qt::FocusReason reason);

} // namespace zedaz::FocusRing
