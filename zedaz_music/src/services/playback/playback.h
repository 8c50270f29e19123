#pragma once
// The transport: plays the current entry of the play queue on the backend that opens it (the
// engine adapter for every audio file the library lists; the platform audio player for what our
// engine cannot open, which is logged with the reason, and for addresses), follows that backend's state, position and length, and goes on at the end of a song
// by the play mode. Only the backend that holds the current song is listened to. UI thread only.

#include "library/song.h"
#include "playback/playback_backend.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace zedaz {

class KeyValueStore;
class PlayQueue;

class Playback : public QObject {
    Q_OBJECT
public:
    // `starting` is called as a song starts (with whether its play counts), before the change
    // is reported, also at a gapless joint; `changed` after every change of state but the
    // position, which positionChanged() reports alone; `soundFor`
    // gives the sound a song plays with (handed to the engine with a prepared next song).
    Playback(PlayQueue& queue, PlaybackBackend& engine, PlaybackBackend& platform, KeyValueStore& store,
             std::function<void(const Song& song, bool counted)> starting, std::function<void()> changed,
             std::function<SongSound(const Song& song)> soundFor, QObject* parent = nullptr);

    // Reads the stored play mode; a failure text when its key held a value of the wrong type.
    std::optional<QString> readSettings();

    bool playing() const { return m_playing; }
    std::chrono::milliseconds position() const { return m_position; }
    std::chrono::milliseconds duration() const { return m_duration; }
    PlayMode mode() const { return m_mode; }
    // Where a restored queue starts on the first Play, until then.
    std::optional<std::chrono::milliseconds> resumeAt() const { return m_resumeAt; }
    // The position the queue's record keeps.
    std::chrono::milliseconds savedPosition() const { return m_resumeAt.value_or(m_position); }

    // The queue's current entry was restored: it starts at `at` on the first Play.
    void restoredAt(std::chrono::milliseconds at);

    // Plays the queue's current entry from its start.
    QCoro::Task<void> playCurrent(bool count = true);
    // Play or pause the current entry; a restored queue starts at its saved position without
    // counting a play. The queue must have a current entry.
    QCoro::Task<void> toggle();
    QCoro::Task<void> next();
    QCoro::Task<void> previous();
    QCoro::Task<void> seek(std::chrono::milliseconds position);
    QCoro::Task<void> seekBy(std::chrono::milliseconds delta);
    // Stops the backend that plays; the queue is left to the caller.
    QCoro::Task<void> stop();
    void setMode(PlayMode mode);
    // Gapless: while a song plays on the engine, the next one of the play order (a pick drawn
    // once ahead in random) is prepared on the engine to follow without a gap. A queue edit, a
    // change of mode or another song starting throws it away and prepares anew. The position
    // in the play order of the prepared song, while there is one.
    std::optional<int> preparedIndex() const
    {
        return m_prepared ? std::optional<int>(m_prepared->index) : std::nullopt;
    }
    // The queue changed (an edit that keeps the current song): the prepared song is prepared anew.
    void queueEdited();
    // The sound songs play with may have changed (their levelling): the prepared song is
    // prepared anew when its sound is no longer the one it was prepared with.
    void soundsChanged();

    // Whether the song's file was handed to the platform player because our engine could not
    // open it (this run).
    bool engineRefused(const Song& song) const { return m_engineRefused.contains(song.id()); }

signals:
    // The position moved, by playing on or by a seek.
    void positionChanged(std::chrono::milliseconds position);

private:
    // Makes `backend` the one that speaks for the current song, stopping the one before.
    QCoro::Task<void> use(PlaybackBackend& backend);
    // Stops listening to the backend (another transport took it).
    void release();
    // The end of the current song: goes on by the play mode.
    QCoro::Task<void> finished();
    // Plays the current entry; what it came to.
    QCoro::Task<PlayResult::Status> start(bool count);
    // The position next() goes to (random draws it), or none.
    std::optional<int> following();
    // Drops what was prepared and prepares the song that follows the current one.
    QCoro::Task<void> prepareNext();
    // The engine went on into the prepared song.
    void joined(std::chrono::milliseconds length);

    PlayQueue& m_queue;
    PlaybackBackend& m_engine;
    PlaybackBackend& m_platform;
    KeyValueStore& m_store;
    std::function<void(const Song&, bool)> m_starting;
    std::function<void()> m_changed;
    std::function<SongSound(const Song&)> m_soundFor;

    PlaybackBackend* m_backend = nullptr; // the one that holds the current song
    QList<QMetaObject::Connection> m_subscriptions;
    bool m_playing = false;
    std::chrono::milliseconds m_position{0};
    std::chrono::milliseconds m_duration{0};
    PlayMode m_mode = PlayMode::inOrder;
    std::optional<std::chrono::milliseconds> m_resumeAt;
    QSet<QString> m_engineRefused; // ids of songs our engine could not open
    struct Prepared {
        int index;  // in the play order
        QString id; // the song there when it was prepared
        SongSound sound; // what it was prepared to play with
    };
    std::optional<Prepared> m_prepared;
    std::uint64_t m_prepareGeneration = 0; // bumped by every preparation and every start
};

} // namespace zedaz
