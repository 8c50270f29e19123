#pragma once
// Tells a tap on a painted row from a click on one of the row's painted buttons, for the item
// delegates of the music lists. A row tap is a left press and release on the same row outside
// every part; a button click is a press and release on the same button of the same row. The
// second press of a double-click and its release do nothing: the first click already acted.

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

class QEvent;
class QMouseEvent;

namespace zedaz {

class RowTaps {
public:
    // The event as a press, double-click or release of the left button; nullptr otherwise.
    static const QMouseEvent* leftButton(const QEvent* event);

    // What lies under the pointer: the row's body, a button (0 and up, numbered by the
    // delegate), or a part that takes the press but acts on nothing here (a drag handle).
    static constexpr int body = -1;
    static constexpr int inert = -2;

    struct Outcome {
        bool handled = false;  // the event is used up
        int tappedRow = -1;    // a row that was tapped
        int clickedRow = -1;   // the row of a button that was clicked
        int button = -1;       // and that button
    };

    // A press on `part` of `row`; true when the delegate keeps the event from the view.
    bool press(int row, int part);
    // The second press of a double-click; always used up.
    bool doubleClick();
    // A release on `part` of `row`.
    Outcome release(int row, int part);
    // Whether `part` of `row` is held down now (for drawing it pressed).
    bool holding(int row, int part) const { return m_pending && m_row == row && m_part == part; }

private:
    int m_row = -1;
    int m_part = body;
    bool m_pending = false;
    bool m_swallowRelease = false;
};

// Runs the work of a row's button, then takes away the stand-in widget that started it.
QCoro::Task<void> runFrom(QPointer<QWidget> anchor, QCoro::Task<void> work);

} // namespace zedaz
