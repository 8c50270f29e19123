#pragma once
// The list view of the queue rows. A row is moved by dragging its handle (and only its
// handle): the rows make room under the pointer as it moves, the view scrolls when the pointer
// nears its top or bottom edge, and the drop reports where the row was and where it is now,
// both counted in the list after the move. Escape, or a change of the rows, cancels a drag.
// A sheet that holds the view leaves drags from a handle to it. From the keyboard, Up and Down
// move the current row, Enter or Space plays it, Delete takes it out, Alt+Up and Alt+Down move
// it as a drag does, and Left and Right move onto its remove button and handle (Enter or
// Space presses the remove button).

#include "zedaz_sheets.h"

#include <QListView>
#include <QTimer>

#include <optional>

namespace zedaz {

class QueueRowDelegate;
class RowFocus;

class QueueView : public QListView, public ZedazOwnDrags {
    Q_OBJECT
public:
    QueueView(QueueRowDelegate& delegate, QWidget* parent = nullptr);

    bool ownsDragAt(const QPoint& point) const override;
    bool dragging() const { return m_drag.has_value(); }
    // In the sheet the view asks only for the height of its rows.
    void setFitRows(bool fit);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Ends a drag without moving anything.
    void cancelDrag();
    void setRowFocus(RowFocus* focus) { m_focus = focus; }

signals:
    void moved(int from, int to);
    void playRequested(int row);
    void removeRequested(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Drag {
        int from;
        int to;
        int y;    // the pointer, in viewport coordinates
        int grab; // the pointer's height within the row
    };

    // Where the dragged row would land with its middle at viewport height `y`.
    int rowAt(int y) const;
    // Where the dragged row is drawn: under the pointer, within the rows.
    QRect liftedRect() const;
    void follow(int y);
    void autoScroll();
    void hover(const QPoint& point);

    QueueRowDelegate& m_delegate;
    RowFocus* m_focus = nullptr;
    std::optional<Drag> m_drag;
    QTimer m_scroll;
    bool m_fitRows = false;
};

} // namespace zedaz
