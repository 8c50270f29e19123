#include "platform_audio_player.h"

#include <QAudioOutput>
#include <QDebug>
#include <QMediaPlayer>
#include <QUrl>

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <utility>

namespace zedaz {

namespace {

// How long a source may take to load before its play gives up.
constexpr std::chrono::seconds loadLimit{20};

QUrl urlOf(const PlatformAudioPlayer::Source& source)
{
    if (source.kind == PlatformAudioPlayer::Source::Kind::file)
        return QUrl::fromLocalFile(source.value);
    // Accepts full addresses as well as bare paths (which become file addresses).
    return QUrl::fromUserInput(source.value);
}

} // namespace

PlatformAudioPlayer::PlatformAudioPlayer(const QString& playerId, QObject* parent)
    : QObject(parent)
    , m_playerId(playerId)
    , m_player(new QMediaPlayer(this))
    , m_output(new QAudioOutput(this))
{
    qRegisterMetaType<zedaz::PlatformAudioPlayer::State>();
    setObjectName(playerId);
    m_player->setAudioOutput(m_output);

    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        switch (state) {
        case QMediaPlayer::PlayingState: setState(State::playing); break;
        case QMediaPlayer::PausedState: setState(State::paused); break;
        case QMediaPlayer::StoppedState: setState(State::stopped); break;
        }
    });
    connect(m_player, &QMediaPlayer::positionChanged, this,
            [this](qint64 ms) { Q_EMIT positionChanged(std::chrono::milliseconds(ms)); });
    connect(m_player, &QMediaPlayer::durationChanged, this,
            [this](qint64 ms) { Q_EMIT durationChanged(std::chrono::milliseconds(ms)); });
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) { onStatus(status); });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& error) { onError(error); });
}

PlatformAudioPlayer::~PlatformAudioPlayer() = default;

std::chrono::milliseconds PlatformAudioPlayer::position() const
{
    return std::chrono::milliseconds(m_player->position());
}

std::chrono::milliseconds PlatformAudioPlayer::duration() const
{
    return std::chrono::milliseconds(m_player->duration());
}

QCoro::Task<PlatformAudioPlayer::Result> PlatformAudioPlayer::play(Source source)
{
    const quint64 request = ++m_request;
    m_stopWhenOpened = false; // this play replaces the source anyway
    m_pauseWhenOpened = false;
    // The framework can hang for good when a source is replaced, stopped or paused while it is
    // still on its way to playing (see onStatus), so a new source waits until the one before
    // has opened or failed.
    while (m_opening) {
        if (!co_await settled())
            break;
    }
    if (request != m_request)
        co_return Result{};
    if (source.value.isEmpty()) {
        m_player->stop();
        co_return Result{false, QStringLiteral("no source to play")};
    }

    // The outcome may be reported while the source is being set, before this coroutine
    // waits; it is kept here.
    struct Outcome { bool settled = false; bool ok = true; QString error; };
    auto outcome = std::make_shared<Outcome>();
    auto keep = connect(this, &PlatformAudioPlayer::openingSettled, this,
                        [outcome, request](quint64 settled, bool ok, const QString& error) {
                            if (settled == request && !outcome->settled)
                                *outcome = Outcome{true, ok, error};
                        });
    // Clearing the source first makes the framework load again even when the address is the
    // one it already holds (a song played again, a source that failed before).
    m_player->setSource(QUrl());
    m_opening = request;
    m_mayRestart = true;
    m_player->setSource(urlOf(source));
    m_player->play();

    while (!outcome->settled) {
        if (!co_await settled() && !outcome->settled)
            settleOpening(false, QStringLiteral("the source did not load in time"));
    }
    disconnect(keep);

    if (outcome->ok || request != m_request)
        co_return Result{};
    // A failed source leaves nothing playing, whatever state the framework reached.
    m_player->stop();
    co_return Result{false, outcome->error};
}

QCoro::Task<bool> PlatformAudioPlayer::settled()
{
    // Named, not awaited in place: GCC 12 destroys temporaries of a co_await expression twice.
    auto signal = qCoro(this, &PlatformAudioPlayer::openingSettled, loadLimit);
    const auto result = co_await std::move(signal);
    co_return result.has_value();
}

void PlatformAudioPlayer::stop()
{
    ++m_request;
    m_pauseWhenOpened = false;
    if (m_opening) {
        // Stopped as soon as it has opened: see play().
        m_stopWhenOpened = true;
        return;
    }
    m_player->stop();
}

void PlatformAudioPlayer::settleOpening(bool ok, const QString& error)
{
    if (!m_opening)
        return;
    const quint64 opened = *m_opening;
    m_opening.reset();
    const bool pause = std::exchange(m_pauseWhenOpened, false);
    if (m_stopWhenOpened || (!ok && opened == m_request)) {
        m_stopWhenOpened = false;
        m_player->stop();
    } else if (pause && ok && m_player->playbackState() == QMediaPlayer::PlayingState) {
        m_player->pause();
    }
    Q_EMIT openingSettled(opened, ok, error);
}

void PlatformAudioPlayer::pause()
{
    if (m_opening) {
        // Paused as soon as it plays: see onStatus().
        m_pauseWhenOpened = true;
        return;
    }
    if (m_player->playbackState() == QMediaPlayer::PlayingState)
        m_player->pause();
}

void PlatformAudioPlayer::resume()
{
    if (m_opening) {
        m_pauseWhenOpened = false;
        return;
    }
    if (m_player->playbackState() == QMediaPlayer::PausedState)
        m_player->play();
}

void PlatformAudioPlayer::seek(std::chrono::milliseconds position)
{
    if (m_player->mediaStatus() == QMediaPlayer::NoMedia)
        return;
    m_player->setPosition(std::max<qint64>(0, position.count()));
}

void PlatformAudioPlayer::setVolume(double gain)
{
    m_output->setVolume(float(std::clamp(gain, 0.0, 1.0)));
}

double PlatformAudioPlayer::volume() const
{
    return m_output->volume();
}

void PlatformAudioPlayer::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void PlatformAudioPlayer::onStatus(int status)
{
    switch (status) {
    case QMediaPlayer::BufferedMedia:
        // A source counts as opened once the framework reports it playing, not when it is
        // merely loaded: between the two, GStreamer (1.22) finishes the switch to playing on a
        // thread of its own, and a pause or stop that lands in that window is taken as already
        // done and the pipeline stays half-way for good (no position, no end, a stop that
        // times out). The window is widest on a cold start or a busy machine.
        settleOpening(true, {});
        break;
    case QMediaPlayer::EndOfMedia: {
        if (std::exchange(m_mayRestart, false) && m_player->position() <= 0 && m_player->duration() > 0) {
            // Nothing of a source with a length played: Qt 6.4 ends setting a source with a seek
            // to the start whose end is the length known at that moment, which is none while the
            // source is still being read; when the decoder was linked that fast, the seek is
            // taken and the source ends as soon as it plays. Playing again seeks to the start
            // with the real length. Once per play, so a source that truly ends at once still ends.
            m_opening = m_request;
            m_player->play();
            break;
        }
        settleOpening(true, {});
        // Reported once the framework has finished with this source, so a listener may start
        // the next one at once; dropped when a play or stop came first.
        const quint64 request = m_request;
        QMetaObject::invokeMethod(this, [this, request] {
            if (request == m_request)
                Q_EMIT completed();
        }, Qt::QueuedConnection);
        break;
    }
    case QMediaPlayer::InvalidMedia:
        settleOpening(false, m_player->errorString().isEmpty() ? QStringLiteral("the source cannot be played")
                                                               : m_player->errorString());
        break;
    default:
        break;
    }
}

void PlatformAudioPlayer::onError(const QString& error)
{
    if (m_opening) {
        settleOpening(false, error);
        return;
    }
    // The framework repeats an error while it winds down a failed source; only errors that
    // interrupt a source that played are news.
    if (m_state != State::stopped)
        qWarning().noquote() << "audio player" << m_playerId << ":" << error;
}

} // namespace zedaz
