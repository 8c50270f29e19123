#pragma once
// Tab order in reading order for the music screens. A screen lists its parts top to bottom
// (the app bar, the search field, the shown tab, the now-playing bar); the Tab stops of each
// part are its visible, enabled descendants that take focus by Tab, in the part's own order.
// Tab and Backtab then walk that list and wrap around within the screen, whatever order the
// parts' widgets were made or rebuilt in.

#include <QList>

class QWidget;

namespace zedaz::TabStops {

// The Tab stops inside `part`, in focus chain order.
QList<QWidget*> within(const QWidget* part);
// The same, left to right: for a single row of controls such as an app bar.
QList<QWidget*> leftToRight(const QWidget* part);
// The same in reading order, by where they are: line by line from the top, each line left to
// right. For a part whose controls are made or rebuilt after it (cards that fill in later).
QList<QWidget*> readingOrder(const QWidget* part);
// Moves the focus to the next (or previous) stop after the focused one; false when the
// focus lies on none of the stops.
bool move(const QList<QWidget*>& stops, bool next);
// Puts the stops in this order in the window's focus chain too, so that the first Tab into
// the window lands on the first of them.
void chain(const QList<QWidget*>& stops);

} // namespace zedaz::TabStops
