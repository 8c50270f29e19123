/*
 * Keeps a single process-wide slot with the current owner and the way to pause it. take() swaps
 * the new owner in and then starts the previous one's pause; release() clears the slot only for
 * its holder, so a player that lost it cannot evict its successor.
 */
#include "one_playing.h"

#include <QDebug>

#include <exception>
#include <utility>

namespace zedaz {

namespace {

struct Slot {
    const void* owner = nullptr;
    OnePlaying::PauseAction pause;
};

Slot& slot()
{
    static Slot s;
    return s;
}

} // namespace

void OnePlaying::take(const void* owner, PauseAction pause)
{
    Slot& s = slot();
    if (owner == s.owner) {
        s.pause = std::move(pause);
        return;
    }
    // The new owner is fully stored before previous() runs, so code reached from that call already
    // sees the new state.
    PauseAction previous = std::exchange(s.pause, std::move(pause));
    s.owner = owner;
    if (!previous)
        return;
    try {
        // Started, not awaited: the task runs on by itself.
        previous();
    } catch (const std::exception& e) {
        qDebug().noquote() << QStringLiteral("video: pause of the previous player: %1").arg(QString::fromUtf8(e.what()));
    } catch (...) {
    }
}

void OnePlaying::release(const void* owner)
{
    if (slot().owner == owner && owner)
        slot() = Slot{};
}

const void* OnePlaying::owner()
{
    return slot().owner;
}

} // namespace zedaz
