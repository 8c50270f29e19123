#pragma once
// The platform audio player as a playback backend: M4A, AAC, Opus, WMA and every other format
// the media framework decodes, and addresses. Its events carry over as the backend's signals;
// a cleared source's zero length is not passed on. UI thread only.

#include "playback/playback_backend.h"

namespace zedaz {

class PlatformAudioPlayer;

class PlatformPlayback : public PlaybackBackend {
    Q_OBJECT
public:
    explicit PlatformPlayback(QObject* parent = nullptr);
    ~PlatformPlayback() override;

    // Every source: the media framework decides what it can play.
    bool handles(const PlaybackSource&) const override { return true; }
    QCoro::Task<PlayResult> play(PlaybackSource source) override;
    QCoro::Task<void> stop() override;
    void pause() override;
    void resume() override;
    void seek(std::chrono::milliseconds position) override;
    std::chrono::milliseconds position() const override;
    bool canResume() const override;
    void setVolume(double gain) override;

private:
    // The player, made on first use: the media framework starts only when a song needs it.
    PlatformAudioPlayer& player();

    PlatformAudioPlayer* m_player = nullptr;
    quint64 m_requests = 0; // counts plays and stops: a play that a later one overtook says so
    double m_volume = 1.0;  // handed to the player when it is made
};

} // namespace zedaz
