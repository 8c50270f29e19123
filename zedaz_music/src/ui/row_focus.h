#pragma once
// The keyboard's place in a list of painted rows, shared by the song and queue lists. The
// list's current row has the focus; Left and Right move it onto the row's painted buttons and
// back. The focus shows (the kit's ring around the row, or around the focused button) only
// while it came from the keyboard. A focused button shows its tooltip, and is announced to
// the accessibility layer as a button named by that tooltip.

#include <QKeyEvent>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>

class QAbstractItemView;
class QAccessibleInterface;
class QPainter;

namespace zedaz {

class RowFocus {
public:
    // What a key does in a list of painted rows.
    enum class Key {
        none,
        activate,     // Enter or Space: play the row, or press its focused button
        menu,         // the Menu key or Shift+F10: the row's menu
        previous,     // Left: the previous button, or back to the row
        next,         // Right: the next button
        moveUp,       // Alt+Up: move the row up (lists that can reorder)
        moveDown,     // Alt+Down
    };
    static Key keyOf(const QKeyEvent* event);

    // How a list tells about its buttons: how many a row has, where a button of a row is in
    // the viewport, its tooltip, and what pressing it does.
    struct Buttons {
        int count = 0;
        std::function<QRect(int row, int button)> rect;
        std::function<QString(int row, int button)> tooltip;
        std::function<void(int row, int button)> press;
    };

    RowFocus(QAbstractItemView* view, Buttons buttons);
    ~RowFocus();
    RowFocus(const RowFocus&) = delete;
    RowFocus& operator=(const RowFocus&) = delete;

    bool shown() const { return m_shown; }
    void setShown(bool shown);
    // The focused button of the current row, or -1 for the row itself.
    int button() const { return m_button; }
    // Moves onto a button (or back to the row with -1): repaints, shows its tooltip and tells
    // the accessibility layer.
    void setButton(int button);
    // Left or Right: moves by one along the row's buttons; false at the end.
    bool step(int delta);
    // The current row changed: the tooltip follows the focused button to it.
    void rowChanged();
    // Called from the view's focus events.
    void focusIn(Qt::FocusReason reason);
    void focusOut();

    // Draws the focus of `row` (the current row of a focused view) into its row rectangle.
    void paint(QPainter& painter, const QRect& rowRect, int row, bool current) const;

    // The accessible name the focused button is announced by; empty when the row has it.
    QString focusedName() const;
    // The accessible interface of the focused button; nullptr when the row has the focus.
    QAccessibleInterface* focusedAccessible() const;

private:
    int currentRow() const;
    void announce();

    QPointer<QAbstractItemView> m_view;
    Buttons m_buttons;
    bool m_shown = false;
    bool m_keyboard = false;
    int m_button = -1;
    unsigned m_accessibleId = 0;
};

} // namespace zedaz
