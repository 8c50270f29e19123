/*
 * Tracks hover and the reason for focus on top of QAbstractButton and asks for a repaint at each
 * change. Subclasses paint themselves from hovered() and keyboardFocus(); event() adds the ring
 * afterwards.
 */
#include "hover_button.h"

#include "focus_ring.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

namespace zedaz {

void HoverButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void HoverButton::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    m_keyboardFocus = FocusRing::shows(event->reason());
    update();
}

void HoverButton::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}

void HoverButton::keyPressEvent(QKeyEvent* event)
{
    // Enter on the number pad carries KeypadModifier, so that one is let through; with Ctrl or
    // Shift the key goes to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & ~Qt::KeypadModifier)
        && isEnabled()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

qreal HoverButton::focusRingRadius() const
{
    const QRectF box = focusRingRect();
    return qMin(box.width(), box.height()) / 2;
}

bool HoverButton::event(QEvent* event)
{
    // The base class runs the subclass's paintEvent() first; a ring painted before it could be
    // covered.
    const bool handled = QAbstractButton::event(event);
    if (event->type() == QEvent::Paint && keyboardFocus() && isEnabled()) {
        QPainter painter(this);
        FocusRing::paint(painter, focusRingRect(), focusRingRadius());
    }
    return handled;
}

} // namespace zedaz
