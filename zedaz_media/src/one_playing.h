#pragma once
// The one-video-at-a-time rule: a player that starts playing takes the slot, and the one
// that held it before is asked to pause. Owners are compared by identity. UI thread only.

#include <QCoro/QCoroTask>

#include <functional>

namespace zedaz {

class OnePlaying {
public:
    using PauseAction = std::function<QCoro::Task<void>()>;

    // Makes `owner` the one that plays, with `pause` as the way to pause it. The same owner
    // again only replaces its pause action; a new owner runs the old one's, without waiting
    // and ignoring what goes wrong.
    static void take(const void* owner, PauseAction pause);
    // Empties the slot when `owner` holds it (an owner that goes away).
    static void release(const void* owner);
    static const void* owner();

    OnePlaying() = delete;
};

} // namespace zedaz
