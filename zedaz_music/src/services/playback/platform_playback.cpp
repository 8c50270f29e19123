/*
 * Plays songs through the platform's audio player, which is created by the first play and then
 * kept. Its signals are passed on as backend signals, and calls made before it exists do nothing
 * or answer with a default, apart from the volume, which is remembered. A request counter tells a
 * finished start whether a newer start or a stop came in between.
 */
#include "playback/platform_playback.h"

#include "platform_audio_player.h"

namespace zedaz {

using namespace std::chrono_literals;

PlatformPlayback::PlatformPlayback(QObject* parent) : PlaybackBackend(parent) {}

PlatformPlayback::~PlatformPlayback() = default;

// Creates the player on first use, as a child of this object, and returns the same one afterwards.
// The remembered volume is set before any song can start, so the first one is not heard at the
// wrong level.
PlatformAudioPlayer& PlatformPlayback::player()
{
    if (m_player)
        return *m_player;
    m_player = new PlatformAudioPlayer(QStringLiteral("zedaz-music"), this);
    m_player->setVolume(m_volume);
    connect(m_player, &PlatformAudioPlayer::stateChanged, this, [this](PlatformAudioPlayer::State state) {
        emit playingChanged(state == PlatformAudioPlayer::State::playing);
    });
    connect(m_player, &PlatformAudioPlayer::positionChanged, this, &PlaybackBackend::positionChanged);
    connect(m_player, &PlatformAudioPlayer::durationChanged, this, [this](std::chrono::milliseconds length) {
        // A cleared source reports no length; the song's known one stays.
        if (length > 0ms)
            emit lengthChanged(length);
    });
    connect(m_player, &PlatformAudioPlayer::completed, this, &PlaybackBackend::ended);
    return *m_player;
}

QCoro::Task<PlayResult> PlatformPlayback::play(PlaybackSource source)
{
    PlatformAudioPlayer& player = this->player();
    // Taken before the wait and compared after it; the player's own result cannot tell a song that
    // plays from one that was overtaken.
    const quint64 request = ++m_requests;
    player.stop();
    const PlatformAudioPlayer::Source what = source.isFile ? PlatformAudioPlayer::Source::file(source.location)
                                                           : PlatformAudioPlayer::Source::address(source.location);
    // Named before it is awaited: GCC 12 destroys temporaries of a co_await expression twice.
    QCoro::Task<PlatformAudioPlayer::Result> started = player.play(what);
    const PlatformAudioPlayer::Result result = co_await std::move(started);
    // The player finishes an overtaken play ok without playing it.
    if (request != m_requests)
        co_return PlayResult::overtaken();
    if (!result.ok)
        co_return PlayResult::failure(result.error);
    co_return PlayResult::started(player.duration());
}

QCoro::Task<void> PlatformPlayback::stop()
{
    // Raised even without a player, so a play still waiting finishes as overtaken and not as
    // started.
    ++m_requests;
    if (m_player)
        m_player->stop();
    co_return;
}

void PlatformPlayback::pause()
{
    if (m_player)
        m_player->pause();
}

void PlatformPlayback::resume()
{
    if (m_player)
        m_player->resume();
}

void PlatformPlayback::seek(std::chrono::milliseconds position)
{
    if (m_player)
        m_player->seek(position);
}

std::chrono::milliseconds PlatformPlayback::position() const
{
    return m_player ? m_player->position() : 0ms;
}

bool PlatformPlayback::canResume() const
{
    // True only in a pause: a song that ended or was stopped has to be started again.
    return m_player && m_player->state() == PlatformAudioPlayer::State::paused;
}

void PlatformPlayback::setVolume(double gain)
{
    // The media framework starts only when a song needs it; the level waits until then.
    m_volume = gain;
    if (m_player)
        m_player->setVolume(gain);
}

} // namespace zedaz
