#include "platform_audio_player.h"

#include <QAudioOutput>
#include <QDebug>
#include <QMediaPlayer>
#include <QUrl>

#include <QCoro/QCoroSignal>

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
    if (source.value.isEmpty()) {
        m_loading = false;
        m_player->stop();
        co_return Result{false, QStringLiteral("no source to play")};
    }

    // Errors and status changes may be reported while the source is being set, before
    // this coroutine waits; they are kept here for this request.
    struct Outcome { bool settled = false; bool ok = true; QString error; };
    auto outcome = std::make_shared<Outcome>();
    auto keep = connect(this, &PlatformAudioPlayer::requestSettled, this,
                        [outcome, request](quint64 settled, bool ok, const QString& error) {
                            if (settled != request || outcome->settled)
                                return;
                            *outcome = Outcome{true, ok, error};
                        });
    // Clearing the source first makes the framework load again even when the address is the
    // one it already holds (a song played again, a source that failed before).
    m_player->setSource(QUrl());
    m_loading = true;
    m_player->setSource(urlOf(source));
    m_player->play();

    while (!outcome->settled && request == m_request) {
        const auto signal = co_await qCoro(this, &PlatformAudioPlayer::requestSettled, loadLimit);
        if (!signal && request == m_request && !outcome->settled) {
            m_loading = false;
            m_player->stop();
            outcome->settled = true;
            outcome->ok = false;
            outcome->error = QStringLiteral("the source did not load in time");
        }
    }
    disconnect(keep);

    if (!outcome->settled || outcome->ok || request != m_request)
        co_return Result{};
    // A failed source leaves nothing playing, whatever state the framework reached.
    m_player->stop();
    co_return Result{false, outcome->error};
}

void PlatformAudioPlayer::stop()
{
    const quint64 overtaken = m_request++;
    if (m_loading) {
        m_loading = false;
        Q_EMIT requestSettled(overtaken, true, {});
    }
    m_player->stop();
}

void PlatformAudioPlayer::pause()
{
    if (m_player->playbackState() == QMediaPlayer::PlayingState)
        m_player->pause();
}

void PlatformAudioPlayer::resume()
{
    if (m_player->playbackState() == QMediaPlayer::PausedState)
        m_player->play();
}

void PlatformAudioPlayer::seek(std::chrono::milliseconds position)
{
    if (m_player->mediaStatus() == QMediaPlayer::NoMedia)
        return;
    m_player->setPosition(std::max<qint64>(0, position.count()));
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
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
        if (m_loading) {
            m_loading = false;
            Q_EMIT requestSettled(m_request, true, {});
        }
        break;
    case QMediaPlayer::EndOfMedia: {
        if (m_loading) {
            m_loading = false;
            Q_EMIT requestSettled(m_request, true, {});
        }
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
        if (m_loading)
            onError(m_player->errorString().isEmpty() ? QStringLiteral("the source cannot be played")
                                                      : m_player->errorString());
        break;
    default:
        break;
    }
}

void PlatformAudioPlayer::onError(const QString& error)
{
    if (m_loading) {
        m_loading = false;
        Q_EMIT requestSettled(m_request, false, error);
        return;
    }
    // The framework repeats an error while it winds down a failed source; only errors that
    // interrupt a source that played are news.
    if (m_state != State::stopped)
        qWarning().noquote() << "audio player" << m_playerId << ":" << error;
}

} // namespace zedaz
