#include "sound/loudness_pass.h"

#include "details/tag_cache.h"
#include "details/tag_reader.h"
#include "library/song_data.h"
#include "loudness_meter.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPromise>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <functional>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace zedaz {

namespace {

qint16 measuredLevel(double decibels)
{
    // A peak of silence is minus infinity: the lowest level kept.
    return SongLoudness::level(std::isfinite(decibels) ? decibels : SongLoudness::lowest / 100.0);
}

// The cache entry of a song whose loudness was found: the details it shows, for the file as it is.
TagCache::Entry entryOf(const Song& song, const QFileInfo& file, const SongLoudness& loudness)
{
    TagCache::Entry entry{file.size(), file.lastModified().toMSecsSinceEpoch(), {}};
    const SongData& d = *song.data();
    const auto text = [](const QString* shared) { return shared ? *shared : QString(); };
    entry.tags.title = text(d.tagTitle());
    entry.tags.artist = text(d.tagArtist());
    entry.tags.album = text(d.tagAlbum());
    entry.tags.durationMs = d.durationMs();
    entry.tags.track = d.track();
    entry.tags.year = d.year();
    entry.tags.loudness = loudness;
    return entry;
}

// The calling thread yields to everything else the machine does, the music included. Linux
// knows no thread priorities but the scheduling policy: the thread's own nice value is set to
// the weakest (an idle policy would starve it outright while anything else runs).
void yieldToEverything()
{
#ifdef Q_OS_LINUX
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 19);
#else
    QThread::currentThread()->setPriority(QThread::LowestPriority);
#endif
}

void loudnessPass(const QList<Song>& songs, const LoudnessPassOptions& options,
                  const std::function<bool(LoudnessBatch)>& deliver, const std::function<bool()>& cancelled)
{
    QList<qsizetype> toDo;
    for (qsizetype i = 0; i < songs.size(); ++i) {
        if (needsLoudness(songs[i]))
            toDo.append(i);
    }
    if (toDo.isEmpty())
        return;
    TagCache cache(options.cacheFile);
    LoudnessBatch batch;
    batch.toDo = int(toDo.size());
    QList<std::pair<QString, TagCache::Entry>> rows;
    QElapsedTimer clock;
    clock.start();
    // What was found is kept even when the pass stops; it is handed out unless it stopped.
    const auto flush = [&](bool handOut) {
        if (cache.isOpen() && !rows.isEmpty())
            cache.putLoudness(rows);
        rows.clear();
        clock.restart();
        if (!handOut)
            return false;
        LoudnessBatch out = std::move(batch);
        batch = LoudnessBatch{};
        batch.done = out.done;
        batch.toDo = out.toDo;
        return deliver(std::move(out));
    };
    const auto stopping = [&] { return cancelled() || options.stop->load(std::memory_order_relaxed); };
    for (const qsizetype i : toDo) {
        if (stopping()) {
            flush(false);
            return;
        }
        const Song& song = songs[i];
        const QString& path = song.id();
        const QFileInfo before(path);
        ++batch.done;
        if (!before.isFile())
            continue; // gone; the folder watcher takes it out
        bool stopped = false;
        const SongLoudness found = findLoudness(path, song.loudness(),
                                                song.loudness().source == SongLoudness::Source::unknown,
                                                options.stop.get(), &stopped);
        if (stopped) {
            flush(false);
            return;
        }
        const QFileInfo after(path);
        // Rewritten while it was measured: its new state is measured once the library has it.
        if (after.size() != before.size() || after.lastModified() != before.lastModified())
            continue;
        batch.updates.insert(song.id(), LoudnessUpdate{found, song.size(), song.addedMs()});
        rows.append({path, entryOf(song, after, found)});
        if (clock.elapsed() >= options.batchMs && batch.done < batch.toDo && !flush(true))
            return;
    }
    flush(true);
}

} // namespace

bool needsLoudness(const Song& song)
{
    const SongLoudness loudness = song.loudness();
    if (loudness.known() || (loudness.source != SongLoudness::Source::unknown
                             && loudness.source != SongLoudness::Source::untagged))
        return false;
    if (song.isVideo() || !song.path())
        return false;
    return isAudioExtension(song.extension());
}

SongLoudness findLoudness(const QString& path, const SongLoudness& known, bool readTagsFirst,
                          const std::atomic<bool>* stop, bool* stopped)
{
    if (readTagsFirst) {
        const std::optional<SongTags> tags = readTags(path);
        if (tags && tags->loudness.source == SongLoudness::Source::tags)
            return tags->loudness;
    }
    SongLoudness found = known;
    try {
        const std::optional<audio::LoudnessMeasurement> measured = audio::measureLoudness(path, stop);
        if (!measured) {
            if (stopped)
                *stopped = true;
            return known;
        }
        if (!std::isfinite(measured->integratedLufs)) {
            // Under the 400 ms of one gating block, or silence: no loudness to level by.
            qDebug().noquote() << QStringLiteral("music: loudness not measured: %1: too short or silent").arg(path);
            found.source = SongLoudness::Source::failed;
            return found;
        }
        found.track = measuredLevel(measured->integratedLufs);
        found.trackPeak = measuredLevel(measured->truePeakDb);
        found.source = SongLoudness::Source::measured;
    } catch (const std::exception& error) {
        qDebug().noquote() << QStringLiteral("music: loudness not measured: %1").arg(QString::fromUtf8(error.what()));
        found.source = SongLoudness::Source::failed;
    }
    return found;
}

QFuture<LoudnessBatch> startLoudnessPass(QList<Song> songs, LoudnessPassOptions options, QThreadPool* workers)
{
    return QtConcurrent::run(workers, [songs = std::move(songs), options = std::move(options)](QPromise<LoudnessBatch>& promise) {
        yieldToEverything();
        loudnessPass(songs, options, [&promise](LoudnessBatch batch) {
            promise.addResult(std::move(batch));
            return !promise.isCanceled();
        }, [&promise] { return promise.isCanceled(); });
    });
}

QList<LoudnessBatch> runLoudnessPass(const QList<Song>& songs, const LoudnessPassOptions& options)
{
    QList<LoudnessBatch> batches;
    loudnessPass(songs, options, [&batches](LoudnessBatch batch) {
        batches.append(std::move(batch));
        return true;
    }, [] { return false; });
    return batches;
}

} // namespace zedaz
