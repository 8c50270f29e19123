#include "media_video_player.h"

#include <QAudioOutput>
#include <QDebug>
#include <QFileInfo>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <memory>

namespace zedaz {

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// How long a source may take to open before initialise gives up.
constexpr std::chrono::seconds openLimit{20};
// How long a file may take before it is opened once more (see initialize()).
constexpr std::chrono::seconds firstAnswerLimit{5};
constexpr int extraTries = 2;

microseconds fromMs(qint64 ms)
{
    return std::chrono::duration_cast<microseconds>(milliseconds(std::max<qint64>(0, ms)));
}

bool opaque(QVideoFrameFormat::PixelFormat format)
{
    switch (format) {
    case QVideoFrameFormat::Format_ARGB8888:
    case QVideoFrameFormat::Format_ARGB8888_Premultiplied:
    case QVideoFrameFormat::Format_BGRA8888:
    case QVideoFrameFormat::Format_BGRA8888_Premultiplied:
    case QVideoFrameFormat::Format_ABGR8888:
    case QVideoFrameFormat::Format_RGBA8888:
    case QVideoFrameFormat::Format_AYUV:
    case QVideoFrameFormat::Format_AYUV_Premultiplied:
        return false;
    default:
        return true;
    }
}

double ratioOf(const QSize& size)
{
    return size.width() > 0 && size.height() > 0 ? double(size.width()) / size.height() : 0.0;
}

} // namespace

MediaVideoPlayer::MediaVideoPlayer(VideoSource source, QObject* parent)
    : VideoPlayer(std::move(source), parent)
{
    makePlayer();
}

void MediaVideoPlayer::makePlayer()
{
    m_player = new QMediaPlayer(this);
    m_output = new QAudioOutput(this);
    m_sink = new QVideoSink(this);
    m_player->setAudioOutput(m_output);
    m_player->setVideoSink(m_sink);

    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) { onStatus(status); });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState state) { onState(state); });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& error) { onError(error); });
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
        if (m_ended)
            return; // an ended video stays at its end
        if (m_starting && m_player->playbackState() == QMediaPlayer::PlayingState && ms > 0)
            settleStart(); // a video without pictures
        update([ms](VideoValue& v) { v.position = fromMs(ms); });
    });
    connect(m_player, &QMediaPlayer::durationChanged, this,
            [this](qint64 ms) { update([ms](VideoValue& v) { v.duration = fromMs(ms); }); });
    // The framework hands frames over on this thread. (Asking the sink for its size while it
    // reports a change of size deadlocks in Qt 6.4, so the shape is read from the frames.)
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &MediaVideoPlayer::onFrame);
}

MediaVideoPlayer::~MediaVideoPlayer()
{
    // No frame or report may reach a half-destroyed player.
    m_sink->disconnect(this);
    m_player->disconnect(this);
    delete m_player;
    m_player = nullptr;
}

void MediaVideoPlayer::dropPlayer()
{
    m_sink->disconnect(this);
    m_player->disconnect(this);
    for (QObject* part : {static_cast<QObject*>(m_player), static_cast<QObject*>(m_output), static_cast<QObject*>(m_sink)})
        part->deleteLater();
    m_player = nullptr;
    m_output = nullptr;
    m_sink = nullptr;
}

QCoro::Task<VideoPlayer::Result> MediaVideoPlayer::initialize()
{
    if (value().initialized)
        co_return Result{};
    if (m_opening)
        co_return Result{false, QStringLiteral("the video is already opening")};

    QUrl url;
    switch (source().kind) {
    case VideoSource::Kind::file:
        if (!QFileInfo(source().value).isFile()) {
            qDebug().noquote() << QStringLiteral("video: could not open %1: no such file").arg(source().value);
            co_return Result{false, QStringLiteral("no such file")};
        }
        url = QUrl::fromLocalFile(source().value);
        break;
    case VideoSource::Kind::network:
        url = QUrl(source().value, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty())
            co_return Result{false, QStringLiteral("not a valid address")};
        break;
    case VideoSource::Kind::content:
        // Content addresses name media that a phone's content provider hands out; a desktop
        // has none to ask.
        co_return Result{false, QStringLiteral("content addresses cannot be opened on this device")};
    }

    // The outcome may be reported while the source is being set, before this coroutine waits.
    struct Outcome { bool settled = false; bool ok = true; QString error; };
    auto outcome = std::make_shared<Outcome>();
    auto keep = connect(this, &MediaVideoPlayer::openingSettled, this, [outcome](bool ok, const QString& error) {
        if (!outcome->settled)
            *outcome = Outcome{true, ok, error};
    });
    // GStreamer (1.22, under Qt 6.4) now and then loses the error of a file it cannot open and
    // never answers; a file that has not answered after a while gets another try on a fresh
    // pipeline. Files that open answer within a second or two even on a busy machine.
    const bool local = source().kind == VideoSource::Kind::file;
    for (int attempt = 0; !outcome->settled; ++attempt) {
        const bool last = !local || attempt >= extraTries;
        if (attempt > 0) {
            dropPlayer();
            makePlayer();
        }
        m_opening = true;
        m_player->setSource(url);
        while (!outcome->settled) {
            // Named, not awaited in place: GCC 12 destroys temporaries of a co_await expression twice.
            auto signal = qCoro(this, &MediaVideoPlayer::openingSettled, last ? openLimit : firstAnswerLimit);
            const auto result = co_await std::move(signal);
            if (result || outcome->settled)
                continue;
            if (last)
                settleOpening(false, QStringLiteral("the video did not open in time"));
            else
                break;
        }
    }
    disconnect(keep);

    if (!outcome->ok) {
        qDebug().noquote() << QStringLiteral("video: could not open %1: %2").arg(source().value, outcome->error);
        co_return Result{false, outcome->error};
    }
    const double ratio = ratioOf(m_player->metaData().value(QMediaMetaData::Resolution).toSize());
    update([&](VideoValue& v) {
        v.initialized = true;
        v.duration = fromMs(m_player->duration());
        v.volume = m_output->volume();
        if (ratio > 0)
            v.aspectRatio = ratio;
    });
    co_return Result{};
}

void MediaVideoPlayer::settleOpening(bool ok, const QString& error)
{
    if (!m_opening)
        return;
    m_opening = false;
    // Reported from the event loop, not from inside the framework's own report: whoever
    // awaits the opening may play, pause or release the player straight away.
    QMetaObject::invokeMethod(this, [this, ok, error] { Q_EMIT openingSettled(ok, error); }, Qt::QueuedConnection);
}

QCoro::Task<void> MediaVideoPlayer::play()
{
    if (!value().initialized)
        co_return;
    m_pauseWhenStarted = false;
    if (m_player->playbackState() == QMediaPlayer::PlayingState)
        co_return;
    if (m_ended) {
        // The framework starts an ended source from its beginning; say so at once.
        m_ended = false;
        update([](VideoValue& v) { v.position = {}; });
    }
    m_starting = true;
    m_mayRestart = m_frames == 0;
    m_player->play();
    co_return;
}

QCoro::Task<void> MediaVideoPlayer::pause()
{
    if (!value().initialized)
        co_return;
    if (m_starting) {
        m_pauseWhenStarted = true;
        co_return;
    }
    applyPause();
    co_return;
}

void MediaVideoPlayer::applyPause()
{
    m_pauseWhenStarted = false;
    if (m_player->playbackState() == QMediaPlayer::PausedState)
        return;
    // Pausing an ended source rewinds it in the framework; it still reports its end (m_ended)
    // until a seek or a play says otherwise.
    m_player->pause();
}

QCoro::Task<void> MediaVideoPlayer::seekTo(microseconds position)
{
    if (!value().initialized)
        co_return;
    position = std::max(position, microseconds(0));
    if (value().duration > microseconds(0))
        position = std::min(position, value().duration);
    const qint64 ms = std::chrono::duration_cast<milliseconds>(position).count();
    if (m_ended && m_player->playbackState() == QMediaPlayer::StoppedState) {
        // An ended source seeks from a paused one, or the framework forgets the place.
        m_player->pause();
    }
    m_ended = false;
    m_player->setPosition(ms);
    update([&](VideoValue& v) { v.position = position; });
    co_return;
}

QCoro::Task<void> MediaVideoPlayer::setVolume(double volume)
{
    volume = std::clamp(volume, 0.0, 1.0);
    m_output->setVolume(float(volume));
    update([volume](VideoValue& v) { v.volume = volume; });
    co_return;
}

QImage MediaVideoPlayer::picture(QSize size)
{
    if (!m_frame.isValid() || (m_pictureOf == m_frames && m_pictureSize == size))
        return m_picture;
    m_pictureOf = m_frames;
    m_pictureSize = size;
    // Let go of the last picture first: the scaler writes the next one into its memory.
    m_picture = {};
    if (!size.isEmpty()) {
        m_picture = m_scaler.scale(m_frame, size);
        if (!m_picture.isNull())
            return m_picture;
    }
    m_picture = m_frame.toImage();
    // Video pictures are opaque: said so, painting them copies pixels instead of blending.
    if (opaque(m_frame.pixelFormat())
        && (m_picture.format() == QImage::Format_ARGB32_Premultiplied || m_picture.format() == QImage::Format_ARGB32))
        m_picture.reinterpretAsFormat(QImage::Format_RGB32);
    return m_picture;
}

void MediaVideoPlayer::onFrame(const QVideoFrame& frame)
{
    if (!frame.isValid())
        return;
    m_frame = frame;
    ++m_frames;
    if (m_starting && m_player->playbackState() == QMediaPlayer::PlayingState)
        settleStart();
    const double ratio = ratioOf(frame.size());
    if (ratio > 0)
        update([ratio](VideoValue& v) { v.aspectRatio = ratio; });
    Q_EMIT pictureChanged();
}

void MediaVideoPlayer::settleStart()
{
    // Pictures or time flow: the framework has finished its switch to playing, and a pause
    // now is safe.
    m_starting = false;
    if (m_pauseWhenStarted)
        applyPause();
}

void MediaVideoPlayer::onState(int state)
{
    const bool playing = state == QMediaPlayer::PlayingState;
    if (!playing)
        m_starting = false;
    update([playing](VideoValue& v) { v.playing = playing; });
}

void MediaVideoPlayer::onStatus(int status)
{
    switch (status) {
    case QMediaPlayer::LoadedMedia:
        settleOpening(true, {});
        break;
    case QMediaPlayer::EndOfMedia:
        if (std::exchange(m_mayRestart, false) && m_frames == 0 && m_player->duration() > 0) {
            // Nothing of a source with a length played: Qt 6.4 may end a source as soon as it
            // plays when it was opened that fast (its first seek took a length of none).
            // Playing again seeks with the real length; once, so a source that truly ends at
            // once still ends.
            m_player->play();
            break;
        }
        m_starting = false;
        // The framework reports the stop before the end: a listener may already have paused or
        // moved the video in between, and then it is no longer at its end.
        if (m_player->playbackState() != QMediaPlayer::StoppedState)
            break;
        m_ended = true;
        update([this](VideoValue& v) {
            v.playing = false;
            v.position = fromMs(m_player->duration());
        });
        break;
    case QMediaPlayer::InvalidMedia:
        settleOpening(false, m_player->errorString().isEmpty() ? QStringLiteral("the video cannot be played")
                                                               : m_player->errorString());
        break;
    default:
        break;
    }
}

void MediaVideoPlayer::onError(const QString& error)
{
    if (m_opening) {
        settleOpening(false, error);
        return;
    }
    if (!value().initialized)
        return; // a source that did not open was reported by initialize()
    qDebug().noquote() << QStringLiteral("video: %1: %2").arg(source().value, error);
}

void MediaVideoPlayer::update(const std::function<void(VideoValue&)>& change)
{
    VideoValue next = value();
    change(next);
    setValue(next);
}

void registerDesktopVideoPlayer()
{
    VideoPlayer::install([](const VideoSource& source) { return std::make_unique<MediaVideoPlayer>(source); });
}

} // namespace zedaz
