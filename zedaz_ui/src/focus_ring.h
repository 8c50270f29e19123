#pragma once
// The kit's keyboard focus indicator: a ring 2 pixels wide in the theme's primary colour
// around the control that has the focus, or around the painted part of a control (a button
// drawn inside a list row). It shows only while the focus came from the keyboard (see
// shows()); a click gives focus without it. A thin line of the surface colour around the ring keeps it visible
// on coloured backgrounds.

#include <QRectF>
#include <Qt>

class QPainter;
class QColor;
class QWidget;

namespace zedaz::FocusRing {

inline constexpr qreal width = 2;

QColor color();
// Draws the ring just inside `box` (one pixel of surface colour, then the two-pixel ring), its
// outer edge rounded with `radius`.
void paint(QPainter& painter, const QRectF& box, qreal radius);
// Whether focus given for `reason` came from the keyboard.
bool byKeyboard(Qt::FocusReason reason);
// Whether focus given for `reason` shows the ring. Focus from the keyboard does, focus from a
// click does not. Focus given otherwise (the window opening or coming back to the front, a
// sheet or dialog closing, a screen pushed or popped) shows it while the user works with the
// keyboard: at start, as the window gives its first control the focus, and whenever the last
// press was a key's rather than the pointer's.
bool shows(Qt::FocusReason reason);

// Gives `control` the ring for controls that do not draw one themselves: while its focus came
// from the keyboard, the ring is drawn over what the control paints (`outset` 0), or around
// it by `outset` pixels on the nearest parent that holds the whole ring, for controls whose
// own face fills their box (the switch). The ring's outer edge is rounded with `radius`; a negative radius rounds it as
// far as the shorter side allows. A button given the ring takes Enter as it takes Space.
void follow(QWidget* control, qreal radius, qreal outset = 0);
// Whether the ring of a control given one by follow() shows now.
bool shown(const QWidget* control);

} // namespace zedaz::FocusRing
