#pragma once
// The desktop video player: Qt Multimedia's QMediaPlayer (GStreamer underneath) with a video
// sink whose frames become pictures that the program paints itself, so rounded corners,
// symbols drawn over the picture, screen grabs and hit tests all see the video.

#include "video_frame_scaler.h"
#include "video_player.h"

#include <QVideoFrame>

class QAudioOutput;
class QMediaPlayer;
class QVideoSink;

namespace zedaz {

class MediaVideoPlayer final : public VideoPlayer {
    Q_OBJECT
public:
    explicit MediaVideoPlayer(VideoSource source, QObject* parent = nullptr);
    ~MediaVideoPlayer() override;

    QCoro::Task<Result> initialize() override;
    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> seekTo(std::chrono::microseconds position) override;
    QCoro::Task<void> setVolume(double volume) override;
    QImage picture(QSize size = {}) override;
    quint64 picturesReceived() const override { return m_frames; }

Q_SIGNALS:
    // Internal: the source opened, or failed to.
    void openingSettled(bool ok, const QString& error);

private:
    void makePlayer();
    // Lets go of the media framework's player (from the event loop) without a word from it.
    void dropPlayer();
    void onStatus(int status);
    void onState(int state);
    void onError(const QString& error);
    void onFrame(const QVideoFrame& frame);
    void settleOpening(bool ok, const QString& error);
    void settleStart();
    void applyPause();
    void update(const std::function<void(VideoValue&)>& change);

    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
    QVideoSink* m_sink = nullptr;

    bool m_opening = false;
    // play() was asked and the framework has not yet reported it playing: a pause that lands
    // in between is kept until then (see onStatus).
    bool m_starting = false;
    bool m_pauseWhenStarted = false;
    bool m_mayRestart = false;
    bool m_ended = false;

    QVideoFrame m_frame;
    quint64 m_frames = 0;
    // The newest frame's picture, made when it is first painted (frames that are never painted
    // are never converted), at the size it was asked for.
    QImage m_picture;
    quint64 m_pictureOf = 0; // the frame number m_picture was made from
    QSize m_pictureSize;     // the size it was asked at
    VideoFrameScaler m_scaler;
};

// Installs MediaVideoPlayer as the video player of the program; call once at start-up.
void registerDesktopVideoPlayer();

} // namespace zedaz
