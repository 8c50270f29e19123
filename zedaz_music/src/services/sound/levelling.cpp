/*
 * Computes a playback gain in millibels for a song and runs the background pass that finds missing
 * loudness values. A gain comes from the song's or its album's loudness, the target and the song's
 * peak, or from a fixed margin while no loudness is known. One pass runs at a time: its batches go
 * to the follower and move the progress on, and a request made meanwhile is remembered and served
 * when the pass ends. Switching levelling off stops the pass, but it counts as running until its
 * finished signal arrives.
 */
#include "sound/levelling.h"

#include "details/library_follower.h"
#include "key_value_store.h"
#include "library/library.h"
#include "library/setting_codecs.h"
#include "library/song_data.h"

#include <QFutureWatcher>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zedaz {

namespace {

const Setting<bool> levelOnSetting{QStringLiteral("music.levelOn"), false};
const Setting<bool> levelPerAlbumSetting{QStringLiteral("music.levelPerAlbum"), false};
const Setting<int, IntCodec> levelTargetSetting{QStringLiteral("music.levelTarget"), Levelling::defaultTarget};

// Songs whose loudness the pass finds: audio files played by the engine.
bool levelled(const Song& song)
{
    return !song.isVideo() && song.path() && isAudioExtension(song.extension());
}

} // namespace

Levelling::Levelling(KeyValueStore& store, Library& library, LibraryFollower& follower, std::function<void()> changed,
                     std::function<void()> levelsChanged, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_library(library)
    , m_follower(follower)
    , m_changed(std::move(changed))
    , m_levelsChanged(std::move(levelsChanged))
{
    // Measuring yields to everything else the machine does (loudness_pass.cpp lowers the
    // thread's priority), so it has a thread of its own.
    m_workers.setMaxThreadCount(1);
    m_workers.setObjectName(QStringLiteral("loudness worker"));
    connect(&m_follower, &LibraryFollower::detailsSettled, this, &Levelling::measure);
}

Levelling::~Levelling()
{
    // The flag is for the work already running, cancel() for the future; the wait then keeps the
    // worker from outliving this object.
    if (m_stop)
        m_stop->store(true);
    if (m_pass)
        m_pass->cancel();
    m_workers.waitForDone();
}

std::optional<QString> Levelling::readSettings()
{
    SettingReader reader(m_store);
    reader.read(levelOnSetting, m_on, false);
    reader.read(levelPerAlbumSetting, m_perAlbum, false);
    reader.read(levelTargetSetting, m_target, false);
    // A stored target outside the offered range is brought to the nearest bound in memory; the
    // stored value stays as it is.
    m_target = std::clamp(m_target, lowestTarget, highestTarget);
    return reader.failure();
}

void Levelling::setOn(bool on)
{
    if (on == m_on)
        return;
    m_on = on;
    if (!on) {
        // Nothing more is measured until it is on again; what was measured is kept.
        if (m_stop)
            m_stop->store(true);
        if (m_pass)
            m_pass->cancel();
        m_again = false;
    }
    m_changed();
    levelOnSetting.write(m_store, m_on);
    m_levelsChanged();
    // While the follower is still reading, its detailsSettled signal starts the pass instead. If
    // the pass just stopped has not ended yet, measure() only notes that another is wanted.
    if (on && !m_follower.reading())
        measure();
}

void Levelling::setPerAlbum(bool perAlbum)
{
    if (perAlbum == m_perAlbum)
        return;
    m_perAlbum = perAlbum;
    m_changed();
    levelPerAlbumSetting.write(m_store, m_perAlbum);
    m_levelsChanged();
}

void Levelling::setTarget(int lufs)
{
    // Clamped before the comparison, so asking for -30 while the target is already -23 reports and
    // writes nothing.
    lufs = std::clamp(lufs, lowestTarget, highestTarget);
    if (lufs == m_target)
        return;
    m_target = lufs;
    m_changed();
    levelTargetSetting.write(m_store, m_target);
    m_levelsChanged();
}

int Levelling::gainFor(int targetLufs, double loudnessLufs, std::optional<double> peakDb)
{
    double gain = targetLufs - loudnessLufs;
    // The peak after the gain may reach -1 dB at most. Target -18, loudness -24 and peak -3 ask
    // for 6 dB but get -1 + 3 = 2 dB, so 200 millibels.
    if (peakDb)
        gain = std::min(gain, peakCeilingMb / 100.0 - *peakDb);
    return std::clamp(int(std::lround(gain * 100.0)), lowestGainMb, highestGainMb);
}

Levelling::Level Levelling::levelOf(const Song& song) const
{
    if (!m_on)
        return {};
    const SongLoudness loudness = song.loudness();
    if (!loudness.known()) {
        Level level;
        level.state = loudness.source == SongLoudness::Source::failed ? Level::State::notMeasured : Level::State::notYet;
        // With a target 4 above the reference this gives 400 - 600 = -200 millibels.
        level.gainMb = int(std::lround((m_target - replayGainReference) * 100.0)) - unmeasuredMarginMb;
        return level;
    }
    double lufs = loudness.track / 100.0;
    if (m_perAlbum) {
        // Without an album value the song's own loudness stays in use.
        if (const std::optional<AlbumLoudness> album = albumOf(song))
            lufs = album->lufs;
    }
    // Per album too, the song's own peak bounds its gain: it is what plays.
    return Level{Level::State::levelled, gainFor(m_target, lufs, SongLoudness::decibels(loudness.trackPeak))};
}

std::optional<Levelling::AlbumLoudness> Levelling::albumOf(const Song& song) const
{
    const SongLoudness own = song.loudness();
    // An album loudness the song carries itself wins and spares the walk through the library
    // below.
    if (own.album != SongLoudness::none)
        return AlbumLoudness{own.album / 100.0};
    // The album's songs: the same album in the same folder. Their loudness is summed as energy,
    // each song weighted by its length, as one long measurement of the album would.
    const SongData& d = *song.data();
    const QString* album = d.tagAlbum();
    if (!album || d.hasUri())
        return std::nullopt;
    const QStringView folder = QStringView(d.text).left(d.nameStart);
    double energy = 0;
    double weight = 0;
    for (const QList<Song>* list : {&m_library.scanned(), &m_library.added()}) {
        for (const Song& other : *list) {
            const SongData& o = *other.data();
            const QString* otherAlbum = o.tagAlbum();
            // Cheap tests come first: equal albums usually share one string, so the pointers often
            // settle it, and folders of different length are ruled out before their text is
            // compared.
            if (!otherAlbum || (otherAlbum != album && *otherAlbum != *album) || o.nameStart != d.nameStart
                || o.hasUri() || QStringView(o.text).left(o.nameStart) != folder)
                continue;
            const SongLoudness loudness = o.loudness();
            // Songs without a value are left out, so the album's loudness can shift while a pass
            // is still finding them.
            if (!loudness.known())
                continue;
            // At least 1, so a song of unknown length still counts.
            const double w = std::max<double>(o.durationMs(), 1.0);
            // Hundredths of a decibel to energy: two songs of equal length at -1000 and -2000 give
            // 0.1 and 0.01, a mean of 0.055, and so about -12.6 LUFS.
            energy += w * std::pow(10.0, loudness.track / 1000.0);
            weight += w;
        }
    }
    if (weight <= 0 || energy <= 0)
        return std::nullopt;
    return AlbumLoudness{10.0 * std::log10(energy / weight)};
}

void Levelling::measure()
{
    if (!m_on)
        return;
    if (m_pass) {
        m_again = true;
        return;
    }
    QList<Song> songs = m_library.scanned() + m_library.added();
    int all = 0;
    int toDo = 0;
    for (const Song& song : songs) {
        if (!levelled(song))
            continue;
        ++all;
        if (needsLoudness(song))
            ++toDo;
    }
    if (toDo == 0)
        return;
    // Progress counts the songs that needed nothing: with 100 audio files and 30 to do it starts
    // at 70 of 100, and a batch with 5 done shows 75.
    m_foundAtStart = all - toDo;
    m_progress = std::pair(m_foundAtStart, all);
    LoudnessPassOptions options;
    options.cacheFile = m_follower.cacheFile();
    // Shares the flag with the pass, so setOn() and the destructor can stop it from here.
    m_stop = options.stop;
    m_pass = new QFutureWatcher<LoudnessBatch>(this);
    QFutureWatcher<LoudnessBatch>* watcher = m_pass;
    connect(watcher, &QFutureWatcherBase::resultsReadyAt, this, [this, watcher, all](int begin, int end) {
        if (m_pass != watcher)
            return;
        for (int i = begin; i < end; ++i) {
            const LoudnessBatch batch = watcher->resultAt(i);
            m_follower.takeLoudness(batch.updates);
            m_progress = std::pair(std::min(m_foundAtStart + batch.done, all), all);
        }
        m_changed();
    });
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (m_pass != watcher)
            return;
        passEnded();
    });
    // Set after both connections, so no result or end of the pass is missed.
    m_pass->setFuture(startLoudnessPass(std::move(songs), options, &m_workers));
    m_changed();
}

void Levelling::passEnded()
{
    // Cleared before the report and the restart: measure() would otherwise take the ended pass for
    // a running one and only set the flag again.
    m_pass = nullptr;
    m_stop.reset();
    m_progress.reset();
    m_changed();
    if (std::exchange(m_again, false))
        measure();
}

} // namespace zedaz
