#pragma once
// A button that knows whether the pointer is over it and whether focus reached it from the
// keyboard, and repaints when either changes. The kit's painted buttons draw their hover,
// press and focus layers from these; the focus ring is drawn here, over what they paint.

#include <QAbstractButton>

namespace zedaz {

class HoverButton : public QAbstractButton {
    Q_OBJECT
public:
    using QAbstractButton::QAbstractButton;

    bool hovered() const { return m_hovered; }
    // Focus given by Tab, Backtab, a shortcut or an arrow key; a click leaves no mark. Focus
    // given otherwise (a menu or dialog closed, the window raised) shows while the user works
    // with the keyboard (FocusRing::shows).
    bool keyboardFocus() const { return m_keyboardFocus && hasFocus(); }

protected:
    bool event(QEvent* event) override;
    // Where the focus ring goes, and the rounding of its outer edge: by default the whole
    // button, as round as its shorter side allows.
    virtual QRectF focusRingRect() const { return rect(); }
    virtual qreal focusRingRadius() const;

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Enter presses the button, as Space does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_hovered = false;
    bool m_keyboardFocus = false;
};

} // namespace zedaz
