#pragma once
// A button that knows whether the pointer is over it and whether focus reached it from the
// keyboard, and repaints when either changes. The kit's painted buttons draw their hover,
// press and focus layers from these.

#include <QAbstractButton>

namespace zedaz {

class HoverButton : public QAbstractButton {
    Q_OBJECT
public:
    using QAbstractButton::QAbstractButton;

    bool hovered() const { return m_hovered; }
    // Focus given by Tab, Backtab or a shortcut; a click leaves no mark.
    bool keyboardFocus() const { return m_keyboardFocus; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_hovered = false;
    bool m_keyboardFocus = false;
};

} // namespace zedaz
