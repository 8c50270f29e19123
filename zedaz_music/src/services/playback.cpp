#include "playback.h"

#include "play_queue.h"
#include "setting_codecs.h"

#include <QDebug>
#include <QFileInfo>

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
                   std::function<void(const Song&, bool)> starting, std::function<void()> changed, QObject* parent)
    : QObject(parent), m_queue(queue), m_engine(engine), m_platform(platform), m_store(store),
      m_starting(std::move(starting)), m_changed(std::move(changed))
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
    const std::optional<Song> current = m_queue.current();
    if (!current)
        co_return;
    const Song song = *current;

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
        co_return;
    case PlayResult::Status::failed:
        qDebug().noquote() << QStringLiteral("music: could not play %1: %2").arg(song.title(), result.error);
        m_playing = false;
        m_changed();
        co_return;
    case PlayResult::Status::playing:
        if (result.length > 0ms)
            m_duration = result.length;
        m_playing = true;
        m_changed();
        co_return;
    }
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
                    m_changed();
                }),
        connect(&backend, &PlaybackBackend::lengthChanged, this,
                [this](std::chrono::milliseconds length) {
                    m_duration = length;
                    m_changed();
                }),
        connect(&backend, &PlaybackBackend::ended, this, [this] { finished(); }),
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
    if (m_mode == PlayMode::stopAtEnd && m_queue.index() + 1 >= m_queue.size()) {
        m_playing = false;
        m_position = 0ms;
        m_changed();
        co_return;
    }
    if (m_queue.size() == 1)
        co_await playCurrent();
    else
        co_await next();
}

QCoro::Task<void> Playback::next()
{
    const int count = m_queue.size();
    const int index = m_queue.index();
    if (count == 0)
        co_return;
    int to = 0;
    if (m_mode == PlayMode::random && count >= 2) {
        // Any position but the current one, each with the same chance.
        std::mt19937 generator(std::random_device{}());
        to = std::uniform_int_distribution<int>(0, count - 2)(generator);
        if (to >= index)
            ++to;
    } else if (index + 1 < count) {
        to = index + 1;
    } else if (m_mode == PlayMode::stopAtEnd) {
        co_return;
    }
    m_queue.setIndex(to);
    co_await playCurrent();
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
        m_changed();
        co_return;
    }
    m_changed();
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
}

} // namespace zedaz
