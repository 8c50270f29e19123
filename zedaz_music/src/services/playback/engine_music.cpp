/*
 * Plays one audio file at a time on the audio engine and lets a prepared one follow it on the same
 * voice. A start stops the old voice, brings the engine up, loads the file on a worker thread and
 * hands the source to the engine, whose signals come back through two connections kept until the
 * next start or stop. Because these steps suspend, two counters mark the newest start and the
 * newest preparation; an older coroutine compares its number after waiting and gives up. The voice
 * handle is the shared state: calls that touch the voice check it first.
 */
#include "playback/engine_music.h"

#include "audio_engine.h"
#include "library/song.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>

#include <algorithm>
#include <array>
#include <cmath>

namespace zedaz {

namespace {

// In hertz; the index is the band number, so it must match the order of the levels given to
// apply(), and the array's size sets the band count.
constexpr std::array<float, 8> kBandCentres{63, 160, 400, 1000, 2500, 6300, 12000, 16000};
constexpr qint64 kMemoryLoadLimit = 41'943'040; // 40 MiB
constexpr int kStopWaitMs = 300;
constexpr std::chrono::milliseconds kTickInterval{500};

void logLine(const char* tag, const char* text)
{
    qDebug().noquote().nospace() << tag << text;
}

// 2000 millibels are a factor of ten in amplitude: 0 gives 1.0, 600 about 2.0 and -1200 about
// 0.25.
double factorOf(int millibels)
{
    return std::pow(10.0, millibels / 2000.0);
}

// Either a source or the text of what went wrong. Failures cross from the worker thread as a
// value, not as an exception.
struct Loaded
{
    std::shared_ptr<audio::Source> source;
    std::string error;
};

// Blocking (a worker's): the file at `path` loaded on `engine`, or why it is not.
Loaded loadFile(audio::Engine* engine, const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {nullptr, path.toStdString() + ": no such file"};
    try {
        return {engine->load(path, EngineMusic::loadModeFor(path, info.size())), {}};
    } catch (const std::exception& error) {
        return {nullptr, error.what()};
    }
}

} // namespace

EngineMusic& EngineMusic::instance()
{
    // Allocated once and never deleted, so the destructor does not run on it at process exit.
    static EngineMusic* music = new EngineMusic(audio::Engine::instance());
    return *music;
}

EngineMusic::EngineMusic(audio::Engine& engine, QObject* parent)
    : PlaybackBackend(parent), m_engine(engine), m_ticker(new QTimer(this))
{
    m_ticker->setInterval(kTickInterval);
    connect(m_ticker, &QTimer::timeout, this, [this] { emit positionChanged(position()); });
}

// A destructor cannot wait, so the voice is told to stop without waiting for its release. Both
// connections go first, so that no engine signal reaches a half-destroyed object.
EngineMusic::~EngineMusic()
{
    if (m_events)
        QObject::disconnect(*m_events);
    if (m_joins)
        QObject::disconnect(*m_joins);
    if (m_handle && m_engine.isInitialised())
        m_engine.stop(*m_handle);
}

bool EngineMusic::opens(const QString& path)
{
    if (path.isEmpty())
        return false;
    // Only the last dot counts: "a.b.FLAC" gives "flac". With no dot (-1) or a leading one (0), as
    // in ".mp3", there is no name before an extension.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return false;
    return isAudioExtension(path.mid(dot + 1).toLower());
}

audio::LoadMode EngineMusic::loadModeFor(const QString& path, qint64 sizeBytes)
{
    const bool smallMp3 = path.toLower().endsWith(QLatin1String(".mp3")) && sizeBytes <= kMemoryLoadLimit;
    return smallMp3 ? audio::LoadMode::Memory : audio::LoadMode::Stream;
}

std::optional<audio::LoadMode> EngineMusic::loadedMode() const
{
    return m_source ? std::optional(m_source->mode()) : std::nullopt;
}

double EngineMusic::volume() const
{
    return factorOf(m_amplifyMb);
}

// Starts the engine if it is not running and sets up the filters once. A filter failure is only
// logged, so songs still play without the complete set-up, while a failing init() leaves through
// the exception.
QCoro::Task<void> EngineMusic::ready()
{
    // A failing start-up throws; play() turns it into its failure, and the next play tries again.
    if (!m_engine.isInitialised())
        m_engine.init();
    if (m_filtersReady)
        co_return;
    m_filtersReady = true; // before the set-up: a failed set-up is not tried again
    try {
        // The setters report a refusal by returning false; this turns it into an exception, so the
        // first refusal skips the remaining steps and reaches the one log line below.
        auto check = [](bool taken, const char* what) {
            if (!taken)
                throw std::runtime_error(std::string("could not set ") + what);
        };
        m_engine.setEqualizerActive(true);
        audio::ParametricEqualizer& eq = m_engine.equalizer();
        check(eq.setBandCount(static_cast<int>(kBandCentres.size())), "the band count");
        for (std::size_t i = 0; i < kBandCentres.size(); ++i)
            check(eq.setBandFrequency(static_cast<int>(i), kBandCentres[i]), "a band frequency");
        m_engine.setLimiterActive(true);
        check(m_engine.limiter().setThreshold(-1.0f), "the limiter threshold");
        check(m_engine.limiter().setCeiling(-0.5f), "the limiter ceiling");
    } catch (const std::exception& error) {
        logLine("music zedaz engine filters: ", error.what());
    }
    // Levels given to apply() before the engine ran were only stored; this is where they reach the
    // equaliser.
    applyEq();
}

// Builds the sound a queued song carries with it, so that the joint needs no call from the UI
// thread. The limits are those of applyEq() and must stay the same, or a song would sound
// different when queued than when played directly.
audio::SourceSound EngineMusic::sourceSound(const SongSound& sound) const
{
    audio::SourceSound engineSound;
    engineSound.volume = static_cast<float>(factorOf(sound.amplifyMb));
    if (!m_filtersReady)
        return engineSound; // no equaliser to set
    engineSound.bandCount = static_cast<int>(kBandCentres.size());
    for (int band = 0; band < engineSound.bandCount; ++band) {
        // A switched-off equaliser or a missing band counts as level 0, which is gain 1.0 and
        // changes nothing. A level of 1500 is cut to 1200, a gain of about 3.98, just inside the
        // upper limit of 4.0.
        const int level = sound.on && band < sound.levels.size() ? std::clamp(sound.levels[band], -1200, 1200) : 0;
        engineSound.gains[static_cast<std::size_t>(band)] = static_cast<float>(std::clamp(factorOf(level), 0.0, 4.0));
    }
    return engineSound;
}

void EngineMusic::applyEq()
{
    // Nothing is lost by returning here: the values stay in the fields, and ready() calls this
    // again once the engine runs.
    if (!m_filtersReady || !m_engine.isInitialised())
        return;
    try {
        for (int band = 0; band < static_cast<int>(kBandCentres.size()); ++band) {
            const int level = m_eqOn && band < m_levels.size() ? std::clamp(m_levels[band], -1200, 1200) : 0;
            const float gain = static_cast<float>(std::clamp(factorOf(level), 0.0, 4.0));
            // The first refused band ends the loop, so the bands after it keep the gains they had.
            if (!m_engine.equalizer().setBandGain(band, gain))
                throw std::runtime_error("band " + std::to_string(band) + " gain " + std::to_string(gain) + " refused");
        }
    } catch (const std::exception& error) {
        logLine("music zedaz engine eq: ", error.what());
    }
}

void EngineMusic::apply(bool on, const QList<int>& levels, int amplifyMb)
{
    m_eqOn = on;
    m_levels = levels;
    m_amplifyMb = amplifyMb;
    applyEq();
    // A running voice takes the new amplify value at once; without one, the next play() passes it
    // to the engine.
    if (m_handle && m_engine.isInitialised() && m_engine.isValidVoiceHandle(*m_handle))
        m_engine.setVolume(*m_handle, static_cast<float>(volume()));
}

// Each wait can let a newer play() or stop() in, so the generation is compared again after each
// one, before any member is set. The old voice stops before the source is checked, so even a
// refused source ends what was playing.
QCoro::Task<PlayResult> EngineMusic::play(PlaybackSource source)
{
    const std::uint64_t generation = ++m_playGeneration;
    co_await stopVoice();
    if (generation != m_playGeneration)
        co_return PlayResult::overtaken();
    if (!source.isFile)
        co_return PlayResult::failure(source.location + QStringLiteral(": not a file"));
    std::string startFailure;
    try {
        co_await ready();
    } catch (const std::exception& error) {
        // The engine could not start; the next play tries again.
        startFailure = error.what();
    }
    if (!startFailure.empty())
        co_return PlayResult::failure(QString::fromStdString(startFailure));
    if (generation != m_playGeneration)
        co_return PlayResult::overtaken();

    // The worker gets the engine and a copy of the path, not this object, so it touches no member
    // from its thread.
    audio::Engine* engine = &m_engine;
    const QString path = source.location;
    // The future is named: GCC 12 destroys a temporary awaited in place one time too many.
    QFuture<Loaded> loading = QtConcurrent::run(loadFile, engine, path);
    Loaded loaded = co_await loading;
    if (generation != m_playGeneration) {
        loaded.source.reset(); // an overtaken play releases what it loaded, once
        co_return PlayResult::overtaken();
    }
    if (!loaded.source)
        co_return PlayResult::failure(QString::fromStdString(loaded.error));

    m_source = loaded.source;
    // The signal names the voice that ended, and only the current handle counts. The handle is
    // cleared before ended() goes out, so a listener that asks canResume() gets false and may
    // start a new play.
    m_events = QObject::connect(&m_engine, &audio::Engine::voiceEnded, this, [this](quint32 ended) {
        if (!m_handle || *m_handle != ended)
            return;
        m_handle.reset();
        m_next.reset();
        m_ticker->stop();
        emit this->ended();
    });
    m_joins = QObject::connect(&m_engine, &audio::Engine::voiceJoined, this, [this](quint32 joined) {
        if (!m_handle || *m_handle != joined || !m_next)
            return;
        // The voice plays the prepared file now, with the sound it brought.
        m_source = std::exchange(m_next, nullptr);
        // Only recorded here: the source took its own volume and gains along when it was queued.
        // Later apply() calls and the next play() build on these values.
        m_eqOn = m_nextSound.on;
        m_levels = m_nextSound.levels;
        m_amplifyMb = m_nextSound.amplifyMb;
        emit this->joined(std::chrono::milliseconds(std::llround(m_source->lengthSeconds() * 1000.0)));
    });
    m_handle = m_engine.play(m_source, static_cast<float>(volume()));
    m_ticker->start();
    co_return PlayResult::started(std::chrono::milliseconds(std::llround(m_source->lengthSeconds() * 1000.0)));
}

QCoro::Task<void> EngineMusic::stop()
{
    ++m_playGeneration; // a play still loading gives up
    co_await stopVoice();
}

// The voice may end, be replaced or be given another next file while this one loads, so the
// generation and the handle are both compared again before queueing.
QCoro::Task<bool> EngineMusic::prepareNext(PlaybackSource source, SongSound sound)
{
    const std::uint64_t generation = ++m_nextGeneration;
    if (!m_handle || !source.isFile || !m_engine.isInitialised())
        co_return false;
    if (m_next) {
        if (!m_engine.cancelNext(*m_handle))
            co_return false; // the voice went on into it already; joined() is on its way
        m_next.reset();
    }
    const std::uint32_t handle = *m_handle;
    audio::Engine* engine = &m_engine;
    const QString path = source.location;
    QFuture<Loaded> loading = QtConcurrent::run(loadFile, engine, path);
    // The object itself may be deleted while the worker loads. This pointer then becomes null and
    // is tested first, before any member is read.
    const QPointer<EngineMusic> alive(this);
    Loaded loaded = co_await loading;
    if (!alive || generation != m_nextGeneration || !m_handle || *m_handle != handle)
        co_return false; // overtaken: what was loaded is let go here
    if (!loaded.source) {
        logLine("music zedaz engine next: ", loaded.error.c_str());
        co_return false;
    }
    // Set before the source is queued, since the voice may go on into it at any moment afterwards.
    loaded.source->setSound(sourceSound(sound));
    try {
        if (!m_engine.queueNext(handle, loaded.source))
            co_return false;
    } catch (const std::exception& error) {
        logLine("music zedaz engine next: ", error.what());
        co_return false;
    }
    // Recorded only once the engine took the file, so a non-null m_next means that it is queued.
    m_next = std::move(loaded.source);
    m_nextSound = std::move(sound);
    co_return true;
}

bool EngineMusic::dropNext()
{
    // Raised even when nothing is queued, so that a file still loading is let go when it arrives.
    ++m_nextGeneration;
    if (!m_next)
        return true;
    if (m_handle && m_engine.isInitialised() && !m_engine.cancelNext(*m_handle))
        return false; // the voice went on into it; joined() is on its way
    m_next.reset();
    return true;
}

// Clears the members before the first wait, so a second call made meanwhile finds no voice and
// pause(), seek() and position() treat it as gone. Engine errors are logged and go no further.
QCoro::Task<void> EngineMusic::stopVoice()
{
    m_ticker->stop();
    ++m_nextGeneration;
    m_next.reset(); // the engine takes it back as it stops the voice
    if (m_joins) {
        QObject::disconnect(*m_joins);
        m_joins.reset();
    }
    const std::optional<std::uint32_t> handle = std::exchange(m_handle, std::nullopt);
    std::shared_ptr<audio::Source> source = std::exchange(m_source, nullptr);
    if (m_events) {
        QObject::disconnect(*m_events); // before the voice stops, so stop never leads to ended()
        m_events.reset();
    }
    try {
        if (handle && m_engine.isInitialised() && m_engine.isValidVoiceHandle(*handle)) {
            m_engine.stop(*handle);
            QElapsedTimer waited;
            waited.start();
            // Looks every 5 ms until the engine has released the voice or the limit is reached,
            // then goes on either way. The timer wait suspends the coroutine, so the UI thread
            // keeps running.
            while (!m_engine.isReleased(*handle) && waited.elapsed() < kStopWaitMs)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }
        source.reset(); // the engine keeps its own reference until the mixer lets go
    } catch (const std::exception& error) {
        logLine("music zedaz engine stop: ", error.what());
    }
}

void EngineMusic::pause()
{
    if (!m_handle || !m_engine.isInitialised() || !m_engine.isValidVoiceHandle(*m_handle))
        return;
    m_engine.setPause(*m_handle, true);
    // The position stands still during a pause, so polling ends until resume() starts it again.
    m_ticker->stop();
    emit playingChanged(false);
}

void EngineMusic::resume()
{
    if (!m_handle || !m_engine.isInitialised() || !m_engine.isValidVoiceHandle(*m_handle))
        return;
    m_engine.setPause(*m_handle, false);
    m_ticker->start();
    emit playingChanged(true);
}

// The engine counts in seconds: 1500 ms becomes 1.5. No position is reported from here; the next
// tick does that while the voice plays.
void EngineMusic::seek(std::chrono::milliseconds position)
{
    if (m_handle && m_engine.isInitialised() && m_engine.isValidVoiceHandle(*m_handle))
        m_engine.seek(*m_handle, position.count() / 1000.0);
}

void EngineMusic::setVolume(double gain)
{
    // Acts on the whole output, so it needs no live voice and stays apart from the amplify value,
    // which belongs to the voice.
    m_engine.setOutputGain(static_cast<float>(gain));
}

std::chrono::milliseconds EngineMusic::position() const
{
    if (!m_handle || !m_engine.isInitialised() || !m_engine.isValidVoiceHandle(*m_handle))
        return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(std::llround(m_engine.position(*m_handle) * 1000.0));
}

} // namespace zedaz
