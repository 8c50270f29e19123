// Playback: starting the queue, playing the current song on the engine adapter or on the
// platform audio player, following position and state, the end of a song by play mode, the
// transport operations and the counting of plays.
#include "music_player.h"

#include "engine_music.h"
#include "music_settings.h"
#include "platform_audio_player.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <numeric>
#include <random>

namespace zedaz {

using namespace std::chrono_literals;

namespace {

constexpr auto tickInterval = 500ms;
// Within this much of its start, Previous goes to the song before instead of starting over.
constexpr auto previousWindow = 3s;

} // namespace

QCoro::Task<void> MusicPlayer::playQueue(QList<Song> songs, int start)
{
    if (songs.isEmpty())
        co_return;
    start = std::clamp(start, 0, int(songs.size()) - 1);
    QList<int> order(songs.size());
    std::iota(order.begin(), order.end(), 0);
    m_queue = std::move(songs);
    m_order = std::move(order);
    m_index = start;
    co_await playCurrent();
}

QCoro::Task<void> MusicPlayer::playCurrent(bool count)
{
    const std::optional<Song> current = this->current();
    if (!current)
        co_return;
    const Song song = *current;

    const quint64 start = ++m_starts;
    m_resumeAt.reset();
    m_position = 0ms;
    m_duration = song.duration();
    if (count)
        countPlay(song);
    const auto own = m_songSounds.constFind(song.id());
    m_currentSound = own == m_songSounds.cend() ? std::nullopt : std::optional<SongSound>(*own);
    notify();

    EngineMusic& engine = EngineMusic::instance();
    const std::optional<QString> path = song.path();
    const bool fileExists = path && QFileInfo::exists(*path);
    try {
        if (path && EngineMusic::opens(*path) && fileExists) {
            if (m_player)
                m_player->stop();
            // Runs from the event loop, not inside the adapter's call: the next song sets a
            // new callback while this one would still be running. A song started or stopped
            // in between has made this end old news.
            engine.onEnd = [self = QPointer<MusicPlayer>(this), start] {
                if (!self)
                    return;
                QMetaObject::invokeMethod(self, [self, start] {
                    if (self && self->m_starts == start)
                        self->finished();
                }, Qt::QueuedConnection);
            };
            m_onEngine = true;
            co_await sendSoundSettings();
            // Tasks whose arguments are objects are made before they are awaited: GCC 12
            // destroys temporaries of a co_await expression twice.
            QCoro::Task<std::chrono::milliseconds> started = engine.play(*path);
            const std::chrono::milliseconds length = co_await std::move(started);
            if (length > 0ms)
                m_duration = length;
            m_playing = true;
            notify();
            tickEngine();
            co_return;
        }

        if (m_onEngine) {
            m_onEngine = false;
            stopTicker();
            co_await engine.stop();
        }
        PlatformAudioPlayer& player = audio();
        player.stop();
        const PlatformAudioPlayer::Source source = fileExists
            ? PlatformAudioPlayer::Source::file(*path)
            : PlatformAudioPlayer::Source::address(song.uri().value_or(path.value_or(QString())));
        QCoro::Task<PlatformAudioPlayer::Result> started = player.play(source);
        const PlatformAudioPlayer::Result result = co_await std::move(started);
        if (!result.ok)
            throw std::runtime_error(result.error.toStdString());
    } catch (const EngineMusic::Superseded&) {
        // A later start overtook this one and decides what plays.
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("music: could not play %1: %2")
                                  .arg(song.title(), QString::fromStdString(error.what()));
        m_playing = false;
        notify();
    }
}

PlatformAudioPlayer& MusicPlayer::audio()
{
    if (m_player)
        return *m_player;
    m_player = new PlatformAudioPlayer(QStringLiteral("zedaz-music"), this);
    // Events of the platform player describe the current song only while it plays there; a
    // late event from a player that was just stopped for the engine must not touch it.
    m_subscriptions = {
        connect(m_player, &PlatformAudioPlayer::stateChanged, this,
                [this](PlatformAudioPlayer::State state) {
                    if (m_onEngine)
                        return;
                    const bool playing = state == PlatformAudioPlayer::State::playing;
                    if (playing == m_playing)
                        return;
                    m_playing = playing;
                    notify();
                }),
        connect(m_player, &PlatformAudioPlayer::positionChanged, this,
                [this](std::chrono::milliseconds position) {
                    if (m_onEngine)
                        return;
                    m_position = position;
                    notify();
                }),
        connect(m_player, &PlatformAudioPlayer::durationChanged, this,
                [this](std::chrono::milliseconds length) {
                    // A cleared source reports no length; the song's known one stays.
                    if (m_onEngine || length <= 0ms)
                        return;
                    m_duration = length;
                    notify();
                }),
        connect(m_player, &PlatformAudioPlayer::completed, this,
                [this] {
                    if (!m_onEngine)
                        finished();
                }),
    };
    return *m_player;
}

void MusicPlayer::tickEngine()
{
    if (!m_ticker) {
        m_ticker = new QTimer(this);
        m_ticker->setInterval(tickInterval);
        connect(m_ticker, &QTimer::timeout, this, &MusicPlayer::engineTicked);
    }
    m_ticker->start();
}

void MusicPlayer::engineTicked()
{
    if (!m_onEngine) {
        stopTicker();
        return;
    }
    m_position = EngineMusic::instance().position();
    notify();
}

void MusicPlayer::stopTicker()
{
    if (m_ticker)
        m_ticker->stop();
}

QCoro::Task<void> MusicPlayer::finished()
{
    if (m_mode == PlayMode::stopAtEnd && m_index + 1 >= m_order.size()) {
        m_playing = false;
        m_position = 0ms;
        stopTicker();
        notify();
        co_return;
    }
    if (m_order.size() == 1)
        co_await playCurrent();
    else
        co_await next();
}

QCoro::Task<void> MusicPlayer::next()
{
    const int count = m_order.size();
    if (count == 0)
        co_return;
    int to = 0;
    if (m_mode == PlayMode::random && count >= 2) {
        // Any position but the current one, each with the same chance.
        std::mt19937 generator(std::random_device{}());
        to = std::uniform_int_distribution<int>(0, count - 2)(generator);
        if (to >= m_index)
            ++to;
    } else if (m_index + 1 < count) {
        to = m_index + 1;
    } else if (m_mode == PlayMode::stopAtEnd) {
        co_return;
    }
    m_index = to;
    co_await playCurrent();
}

QCoro::Task<void> MusicPlayer::previous()
{
    if (m_order.isEmpty())
        co_return;
    if (m_position <= previousWindow && m_index > 0) {
        --m_index;
        co_await playCurrent();
    } else {
        co_await seek(0ms);
    }
}

QCoro::Task<void> MusicPlayer::toggle()
{
    if (!current()) {
        QList<Song> all = songs();
        if (!all.isEmpty()) {
            QCoro::Task<void> started = playQueue(std::move(all));
            co_await std::move(started);
        }
        co_return;
    }
    if (m_resumeAt) {
        // A restored queue starts where it stopped; its first play is not counted.
        const std::chrono::milliseconds resumeAt = *m_resumeAt;
        co_await playCurrent(false);
        if (resumeAt > 0ms)
            co_await seek(resumeAt);
        co_return;
    }
    if (m_onEngine) {
        EngineMusic& engine = EngineMusic::instance();
        if (m_playing) {
            engine.pause();
            m_playing = false;
            stopTicker();
        } else if (!engine.handle()) {
            // The voice ended by itself (stop at end): play the song again.
            co_await playCurrent();
            co_return;
        } else {
            engine.resume();
            m_playing = true;
            tickEngine();
        }
        notify();
        co_return;
    }
    if (m_playing) {
        if (m_player)
            m_player->pause();
        co_return;
    }
    if (!m_player || m_player->state() != PlatformAudioPlayer::State::paused)
        co_await playCurrent();
    else
        m_player->resume();
}

QCoro::Task<void> MusicPlayer::seek(std::chrono::milliseconds position)
{
    m_position = position;
    if (m_resumeAt) {
        // Nothing is loaded yet: only the point where Play will start moves.
        m_resumeAt = position;
        notify();
        co_return;
    }
    notify();
    if (m_onEngine)
        EngineMusic::instance().seek(position);
    else if (m_player)
        m_player->seek(position);
}

QCoro::Task<void> MusicPlayer::seekBy(std::chrono::milliseconds delta)
{
    std::chrono::milliseconds target = std::max(m_position + delta, 0ms);
    if (m_duration > 0ms && target > m_duration)
        target = m_duration;
    co_await seek(target);
}

QCoro::Task<void> MusicPlayer::stop()
{
    ++m_starts;
    if (m_onEngine) {
        m_onEngine = false;
        stopTicker();
        co_await EngineMusic::instance().stop();
    }
    if (m_player)
        m_player->stop();
    m_playing = false;
    m_position = 0ms;
    m_resumeAt.reset();
    m_queue = {};
    m_order = {};
    m_index = -1;
    notify();
}

QCoro::Task<void> MusicPlayer::jumpTo(int i)
{
    if (i < 0 || i >= m_order.size())
        co_return;
    m_index = i;
    co_await playCurrent();
}

QCoro::Task<void> MusicPlayer::setMode(PlayMode mode)
{
    m_mode = mode;
    notify();
    settings::mode.write(m_store, name(mode));
    co_return;
}

QCoro::Task<void> MusicPlayer::countPlay(Song song)
{
    QHash<QString, qint64> plays = m_plays;
    plays.insert(song.id(), timesPlayed(song) + 1);
    QHash<QString, qint64> lastPlayed = m_lastPlayed;
    lastPlayed.insert(song.id(), QDateTime::currentMSecsSinceEpoch());
    m_plays = std::move(plays);
    m_lastPlayed = std::move(lastPlayed);
    KeyValueStore::Transaction transaction(m_store);
    settings::plays.write(m_store, m_plays);
    settings::lastPlayed.write(m_store, m_lastPlayed);
    transaction.commit();
    co_return;
}

} // namespace zedaz
