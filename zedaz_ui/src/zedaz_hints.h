#pragma once
// "Show hints": labels every control of the screen in front with its tooltip. The collection
// walks the live widgets of the screen and keeps the tooltips that are really seen: shown, not
// under a hidden or fully transparent parent, at least 2 by 2 pixels on screen, and on top (at
// least 6 of 9 sample points hit the control or something inside it, so sheets, dialogs and
// the banner cover what they cover). Widgets that paint controls themselves take part through
// PaintedControls.

#include "hint_layout.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QRectF>

#include <optional>

class QWidget;

namespace zedaz {

class ZedazHints {
public:
    // Collects the hints of the screen that holds `context` and opens the overlay over it, or
    // shows the banner "No hints on this screen." when there are none; a sheet, dialog or menu
    // open in front of that screen is the screen then. Completes when the overlay closes; does
    // nothing when `context` is no longer on screen or the overlay is open already.
    static QCoro::Task<void> show(QWidget* context);
    // The same for the screen in front of `window`: the top sheet or dialog, else the top page
    // of its navigation stack, else the whole window. Nothing while the overlay is already open.
    static QCoro::Task<void> showFront(QWidget* window);

    // The hints of the screen that holds `context` (the page of its route, the sheet or dialog
    // it sits in, or else its whole window), in reading order, in the window's coordinates.
    static QList<Hint> find(const QWidget* context);

    // Whether `widget` or one of its parents is hidden or fully transparent.
    static bool invisible(const QWidget* widget);
    // Whether at least 6 of 9 points spread over `rect` (the window's coordinates) hit `control`,
    // one of its parents or something inside it.
    static bool onTop(const QWidget* control, const QRectF& rect);
    // Reading order: centres more than 8 pixels apart in height go top to bottom, others left
    // to right.
    static void sort(QList<Hint>& hints);

    // The overlay open now, or nullptr.
    static QWidget* openOverlay();

    ZedazHints() = delete;
};

} // namespace zedaz
