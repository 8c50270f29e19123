#pragma once
// The sheets around the queue: the queue sheet, which shows the queue list over the screen
// that opened it, and the sort sheet, which reverses the queue or sorts it by one of the ten
// orders, either way round.

#include "song.h"

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace zedaz {

class MusicPlayer;

// A choice of the sort sheet: an order and its direction, or no order to reverse the queue.
struct QueueSortChoice {
    std::optional<SongOrder> order;
    bool reversed = false;
};

// Opens the queue sheet over the overlay of `context`; does not wait for it to close.
void showQueue(QWidget* context, MusicPlayer& music);

// Lets the user choose how to reorder the queue, reorders it and reports it in a banner;
// nothing when the sheet is dismissed or `context` is gone meanwhile.
QCoro::Task<void> sortQueue(QWidget* context, MusicPlayer& music);

// The banner after a sort by `order`.
QString sortedText(SongOrder order, bool reversed);

} // namespace zedaz
