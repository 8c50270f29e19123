#pragma once
// The player's own volume: one level from 0 to 100 percent for everything it plays, heard
// through both backends (our engine's output gain, after the limiter, and the platform
// player's volume) and stored. The level follows a cubic curve, as desktop mixers do, so
// that equal steps sound like equal steps. UI thread only.

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace zedaz {

class KeyValueStore;
class PlaybackBackend;

class OutputVolume {
public:
    static constexpr int maxPercent = 100;

    // `changed` runs after every change that is heard.
    OutputVolume(KeyValueStore& store, QList<PlaybackBackend*> backends, std::function<void()> changed);

    // Reads the stored volume and hands it to the backends; a failure text when its key held a
    // value of another type (the volume then stays full).
    std::optional<QString> readSettings();

    int percent() const { return m_percent; }
    // Clamped to 0..100; `store` false: heard at once but not written (a slider being dragged).
    void set(int percent, bool store = true);

    // The linear gain of a level: (percent / 100)^3.
    static double gainOf(int percent);

private:
    void send();

    KeyValueStore& m_store;
    QList<PlaybackBackend*> m_backends;
    std::function<void()> m_changed;
    int m_percent = maxPercent;
};

} // namespace zedaz
