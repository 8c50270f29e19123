#include "playback/playback.h"

#include "library/setting_codecs.h"
#include "queue/play_queue.h"

#include <QDebug>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <random>

namespace zedaz {

using namespace std::chrono_literals;

namespace {

const Setting<QString> modeSetting{QStringLiteral("music.mode")};
// The older setting that the mode replaced: "off" meant stop at the end.
const Setting<QString> repeatSetting{QStringLiteral("music.repeat")};

// Within this much of its start, Previous goes to the song before instead of starting over.
constexpr auto previousWindow = 3s;

} // namespace

Playback::Playback(PlayQueue& queue, PlaybackBackend& engine, PlaybackBackend& platform, KeyValueStore& store,
                   std::function<void(const Song&, bool)> starting, std::function<void()> changed,
                   std::function<SongSound(const Song&)> soundFor, QObject* parent)
    : QObject(parent), m_queue(queue), m_engine(engine), m_platform(platform), m_store(store),
      m_starting(std::move(starting)), m_changed(std::move(changed)), m_soundFor(std::move(soundFor))
{
}

std::optional<QString> Playback::readSettings()
{
    const StoreRead<QString> mode = modeSetting.read(m_store);
    if (mode.wrongType)
        return wrongTypeAt(modeSetting.key());
    if (auto named = mode.value ? playModeNamed(*mode.value) : std::nullopt) {
        m_mode = *named;
        return std::nullopt;
    }
    const StoreRead<QString> repeat = repeatSetting.read(m_store);
    if (repeat.wrongType)
        return wrongTypeAt(repeatSetting.key());
    m_mode = repeat.value == QStringLiteral("off") ? PlayMode::stopAtEnd : PlayMode::inOrder;
    return std::nullopt;
}

void Playback::restoredAt(std::chrono::milliseconds at)
{
    if (const std::optional<Song> current = m_queue.current())
        m_duration = current->duration();
    m_position = at;
    m_resumeAt = at;
}

QCoro::Task<void> Playback::playCurrent(bool count)
{
    QCoro::Task<PlayResult::Status> starting = start(count);
    co_await std::move(starting);
}

QCoro::Task<PlayResult::Status> Playback::start(bool count)
{
    const std::optional<Song> current = m_queue.current();
    if (!current)
        co_return PlayResult::Status::failed;
    const Song song = *current;
    // Whatever was prepared followed the song before; the backend's play() takes it back.
    ++m_prepareGeneration;
    m_prepared.reset();

    m_resumeAt.reset();
    m_position = 0ms;
    m_duration = song.duration();
    m_starting(song, count);
    m_changed();

    const std::optional<QString> path = song.path();
    const bool fileExists = path && QFileInfo::exists(*path);
    const PlaybackSource source = fileExists ? PlaybackSource::file(*path)
                                             : PlaybackSource::address(song.uri().value_or(path.value_or(QString())));
    // Our engine plays every file it opens; the platform player only what it cannot.
    const bool onEngine = m_engine.handles(source) && !m_engineRefused.contains(song.id());
    PlaybackBackend& backend = onEngine ? m_engine : m_platform;
    co_await use(backend);
    // Tasks whose arguments are objects are made before they are awaited: GCC 12 destroys
    // temporaries of a co_await expression twice.
    QCoro::Task<PlayResult> started = backend.play(source);
    PlayResult result = co_await std::move(started);
    if (onEngine && result.status == PlayResult::Status::failed) {
        qDebug().noquote() << QStringLiteral("music: our engine cannot open %1 (%2); the platform player plays it")
                                  .arg(song.title(), result.error);
        m_engineRefused.insert(song.id());
        m_changed(); // the song's sound panel now says that its settings are not heard
        co_await use(m_platform);
        QCoro::Task<PlayResult> fallback = m_platform.play(source);
        result = co_await std::move(fallback);
    }
    switch (result.status) {
    case PlayResult::Status::superseded:
        // A later start overtook this one and decides what plays.
        break;
    case PlayResult::Status::failed:
        qDebug().noquote() << QStringLiteral("music: could not play %1: %2").arg(song.title(), result.error);
        m_playing = false;
        m_changed();
        break;
    case PlayResult::Status::playing:
        if (result.length > 0ms)
            m_duration = result.length;
        m_playing = true;
        m_changed();
        prepareNext(); // runs on by itself; a later start or edit overtakes it
        break;
    }
    co_return result.status;
}

std::optional<int> Playback::following()
{
    const int count = m_queue.size();
    const int index = m_queue.index();
    if (count == 0)
        return std::nullopt;
    if (m_mode == PlayMode::random && count >= 2) {
        // Any position but the current one, each with the same chance.
        std::mt19937 generator(std::random_device{}());
        int to = std::uniform_int_distribution<int>(0, count - 2)(generator);
        if (to >= index)
            ++to;
        return to;
    }
    if (index + 1 < count)
        return index + 1;
    if (m_mode == PlayMode::stopAtEnd)
        return std::nullopt;
    return 0;
}

void Playback::queueEdited()
{
    if (m_backend == &m_engine && m_engine.canResume())
        prepareNext();
}

void Playback::soundsChanged()
{
    if (!m_prepared)
        return;
    const QList<int>& order = m_queue.order();
    if (m_prepared->index >= order.size())
        return;
    const Song& song = m_queue.songs()[order[m_prepared->index]];
    if (song.id() == m_prepared->id && m_soundFor(song) != m_prepared->sound)
        queueEdited();
}

QCoro::Task<void> Playback::prepareNext()
{
    const std::uint64_t generation = ++m_prepareGeneration;
    if (!m_engine.dropNext())
        co_return; // the voice already went on into the prepared song; joined() prepares the one after
    m_prepared.reset();
    if (m_backend != &m_engine || !m_engine.canResume() || m_resumeAt)
        co_return;
    const int index = m_queue.index();
    std::optional<int> to;
    if (m_queue.size() == 1)
        to = m_mode == PlayMode::stopAtEnd ? std::nullopt : std::optional<int>(index); // the song again
    else if (!(m_mode == PlayMode::stopAtEnd && index + 1 >= m_queue.size()))
        to = following();
    if (!to)
        co_return; // stopAtEnd at the last song prepares nothing
    const Song song = m_queue.songs()[m_queue.order()[*to]];
    const std::optional<QString> path = song.path();
    if (!path || !QFileInfo::exists(*path))
        co_return;
    const PlaybackSource source = PlaybackSource::file(*path);
    if (!m_engine.handles(source) || m_engineRefused.contains(song.id()))
        co_return; // it plays on the platform player, after a gap
    const SongSound sound = m_soundFor(song);
    m_prepared = Prepared{*to, song.id(), sound};
    // The preparation runs on by itself; the transport may be gone when it ends (a service
    // made for a while, as tests make them).
    const QPointer<Playback> alive(this);
    QCoro::Task<bool> preparing = m_engine.prepareNext(source, sound);
    const bool ready = co_await std::move(preparing);
    if (alive && generation == m_prepareGeneration && !ready)
        m_prepared.reset(); // the song ends as it would have, and the next one starts after it
}

void Playback::joined(std::chrono::milliseconds length)
{
    // What happens at the end of a song and the start of the next, without stopping anything.
    const std::optional<Prepared> prepared = std::exchange(m_prepared, std::nullopt);
    int index = prepared ? prepared->index : m_queue.index();
    const QList<int>& order = m_queue.order();
    const auto idAt = [&](int at) { return m_queue.songs()[order[at]].id(); };
    if (prepared && (index >= order.size() || idAt(index) != prepared->id)) {
        // The queue changed after the voice went on: the song is where the edit put it.
        index = m_queue.index();
        for (int at = 0; at < order.size(); ++at) {
            if (idAt(at) == prepared->id) {
                index = at;
                break;
            }
        }
    }
    m_queue.setIndex(index);
    const std::optional<Song> current = m_queue.current();
    if (!current)
        return;
    m_resumeAt.reset();
    m_position = 0ms;
    m_duration = length > 0ms ? length : current->duration();
    m_playing = true;
    m_starting(*current, true);
    m_changed();
    prepareNext();
}

QCoro::Task<void> Playback::use(PlaybackBackend& backend)
{
    if (m_backend == &backend)
        co_return;
    // Only the backend that holds the current song speaks for it: a late event of the one
    // just left must not touch the song that plays on the other.
    PlaybackBackend* previous = m_backend;
    release();
    m_backend = &backend;
    backend.claim(this);
    m_subscriptions = {
        connect(&backend, &PlaybackBackend::claimed, this,
                [this](QObject* holder) {
                    if (holder != this)
                        release();
                }),
        connect(&backend, &PlaybackBackend::playingChanged, this,
                [this](bool playing) {
                    if (playing == m_playing)
                        return;
                    m_playing = playing;
                    m_changed();
                }),
        connect(&backend, &PlaybackBackend::positionChanged, this,
                [this](std::chrono::milliseconds position) {
                    m_position = position;
                    emit positionChanged(position);
                }),
        connect(&backend, &PlaybackBackend::lengthChanged, this,
                [this](std::chrono::milliseconds length) {
                    m_duration = length;
                    m_changed();
                }),
        connect(&backend, &PlaybackBackend::ended, this, [this] { finished(); }),
        connect(&backend, &PlaybackBackend::joined, this,
                [this](std::chrono::milliseconds length) { joined(length); }),
    };
    if (previous)
        co_await previous->stop();
}

void Playback::release()
{
    for (const QMetaObject::Connection& subscription : std::as_const(m_subscriptions))
        disconnect(subscription);
    m_subscriptions.clear();
    m_backend = nullptr;
}

QCoro::Task<void> Playback::finished()
{
    m_prepared.reset();
    if (m_mode == PlayMode::stopAtEnd && m_queue.index() + 1 >= m_queue.size()) {
        m_playing = false;
        m_position = 0ms;
        m_changed();
        co_return;
    }
    if (m_queue.size() == 1) {
        co_await playCurrent();
        co_return;
    }
    // Playback goes on: a song that cannot be played on either backend is logged and passed
    // over, each at most once, until one plays.
    for (int tries = 0; tries < m_queue.size(); ++tries) {
        const std::optional<int> to = following();
        if (!to)
            co_return;
        m_queue.setIndex(*to);
        QCoro::Task<PlayResult::Status> starting = start(true);
        if (co_await std::move(starting) != PlayResult::Status::failed)
            co_return;
    }
}

QCoro::Task<void> Playback::next()
{
    if (const std::optional<int> to = following()) {
        m_queue.setIndex(*to);
        co_await playCurrent();
    }
}

QCoro::Task<void> Playback::previous()
{
    if (m_queue.isEmpty())
        co_return;
    if (m_position <= previousWindow && m_queue.index() > 0) {
        m_queue.setIndex(m_queue.index() - 1);
        co_await playCurrent();
    } else {
        co_await seek(0ms);
    }
}

QCoro::Task<void> Playback::toggle()
{
    if (m_resumeAt) {
        // A restored queue starts where it stopped; its first play is not counted.
        const std::chrono::milliseconds resumeAt = *m_resumeAt;
        co_await playCurrent(false);
        if (resumeAt > 0ms)
            co_await seek(resumeAt);
        co_return;
    }
    if (m_playing && m_backend) {
        m_backend->pause(); // the backend reports the pause
        co_return;
    }
    if (!m_backend || !m_backend->canResume()) {
        // Stopped, or ended by itself at the end of the queue: the song plays again.
        co_await playCurrent();
        co_return;
    }
    m_backend->resume();
}

QCoro::Task<void> Playback::seek(std::chrono::milliseconds position)
{
    m_position = position;
    if (m_resumeAt) {
        // Nothing is loaded yet: only the point where Play will start moves.
        m_resumeAt = position;
        emit positionChanged(position);
        co_return;
    }
    emit positionChanged(position);
    if (m_backend)
        m_backend->seek(position);
}

QCoro::Task<void> Playback::seekBy(std::chrono::milliseconds delta)
{
    std::chrono::milliseconds target = std::max(m_position + delta, 0ms);
    if (m_duration > 0ms && target > m_duration)
        target = m_duration;
    co_await seek(target);
}

QCoro::Task<void> Playback::stop()
{
    ++m_prepareGeneration;
    m_prepared.reset();
    if (m_backend)
        co_await m_backend->stop();
    m_playing = false;
    m_position = 0ms;
    m_resumeAt.reset();
}

void Playback::setMode(PlayMode mode)
{
    m_mode = mode;
    m_changed();
    modeSetting.write(m_store, name(mode));
    queueEdited(); // another mode, another next song
}

} // namespace zedaz
