#pragma once
// One way of playing a song's file: the engine adapter (MP3, FLAC, OGG, WAV on our own engine)
// or the platform audio player (everything else the media framework decodes). The transport
// holds whichever one plays the current song and never asks which one it is. Made, called and
// signalled on the UI thread; no call throws.

#include "library/song.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>

namespace zedaz {

// What to play: a file on this device, or an address the backend resolves.
struct PlaybackSource {
    QString location;
    bool isFile = true;

    static PlaybackSource file(const QString& path) { return {path, true}; }
    static PlaybackSource address(const QString& address) { return {address, false}; }
};

// What a play request came to.
struct PlayResult {
    enum class Status {
        playing,    // the source plays from its start
        superseded, // a later play or stop overtook this one and decides what plays; no failure
        failed,     // nothing plays; `error` says why
    };
    Status status = Status::playing;
    std::chrono::milliseconds length{0}; // when playing: the source's length, zero when unknown
    QString error;

    static PlayResult started(std::chrono::milliseconds length) { return {Status::playing, length, {}}; }
    static PlayResult overtaken() { return {Status::superseded, std::chrono::milliseconds{0}, {}}; }
    static PlayResult failure(QString error) { return {Status::failed, std::chrono::milliseconds{0}, std::move(error)}; }
};

class PlaybackBackend : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether this backend plays the source.
    virtual bool handles(const PlaybackSource& source) const = 0;
    // Replaces what played before with `source` and plays it from its start. Finishes once it
    // plays, or with why it does not.
    virtual QCoro::Task<PlayResult> play(PlaybackSource source) = 0;
    // Safe at any time, twice in a row or with nothing loaded; never leads to ended().
    virtual QCoro::Task<void> stop() = 0;
    // Pause, resume and seek never wait and do nothing without a source.
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void seek(std::chrono::milliseconds position) = 0;
    virtual std::chrono::milliseconds position() const = 0;
    // Whether resume() would go on with a paused source: false once it ended by itself or
    // was stopped, when only a new play() sounds again.
    virtual bool canResume() const = 0;
    // The level of everything this backend plays, now and later: a linear gain from 0 to 1.
    // Safe at any time, also before anything played.
    virtual void setVolume(double gain) = 0;

    // A backend serves one transport at a time (the engine adapter is the process's one). The
    // transport that takes it claims it; the one it served before hears claimed() and lets go.
    void claim(QObject* holder) { emit claimed(holder); }

    // Gapless: prepares `source` to follow what plays without a gap, with `sound` (equaliser and
    // amplify) in force from its first sample; joined() comes when it takes over. True once it
    // is ready; false when this backend cannot (the platform player), nothing plays, the file
    // cannot be opened (logged), or dropNext(), play() or stop() overtook it.
    virtual QCoro::Task<bool> prepareNext(PlaybackSource source, SongSound sound)
    {
        Q_UNUSED(source);
        Q_UNUSED(sound);
        co_return false;
    }
    // Drops what prepareNext() prepared or is preparing; false when what plays already went on
    // into it (joined() is on its way).
    virtual bool dropNext() { return true; }

Q_SIGNALS:
    // The source played to its end by itself: once, and never after stop() or a later play().
    // Not when it went on into a prepared one: joined() comes instead.
    void ended();
    // The prepared source took over at the end of the one before, without a gap, and plays from
    // its start; its length (zero when unknown).
    void joined(std::chrono::milliseconds length);
    // A change of state that the backend saw (a pause or resume, or one of the platform's own).
    void playingChanged(bool playing);
    // The position while the source plays, at the backend's own pace.
    void positionChanged(std::chrono::milliseconds position);
    // The source's length once known (never zero).
    void lengthChanged(std::chrono::milliseconds length);
    // Another transport took the backend.
    void claimed(QObject* holder);
};

} // namespace zedaz
