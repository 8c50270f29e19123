#pragma once
// The sort sheet of the queue: reverses the queue or sorts it by one of the ten orders, either
// way round, and says so in a banner.

#include "library/song.h"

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

// Lets the user choose how to reorder the queue, reorders it and reports it in a banner;
// nothing when the sheet is dismissed or `context` is gone meanwhile.
QCoro::Task<void> sortQueue(QWidget* context, MusicPlayer& music);

// The banner after a sort by `order`.
QString sortedText(SongOrder order, bool reversed);

} // namespace zedaz
