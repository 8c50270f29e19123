#pragma once
// The pass that finds how loud songs are, for the levelling: a song whose tags were not looked
// at for loudness yet (a cache of an earlier version) has its tags read first, and a song
// whose tags hold no ReplayGain or R128 values is measured (EBU R 128 integrated loudness and
// true peak, audio/loudness_meter.h). Files are only opened for reading. What it finds is
// kept in the tag cache with the songs' details, for their size and modification time, so
// nothing is measured twice and a rewritten file is measured again; a file that cannot be
// measured is logged, kept as such (tried again once it changes) and the pass goes on. Results
// come back in batches. Runs on a background worker; one file at a time.

#include "library/library_update.h"
#include "library/song.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>

class QThreadPool;

namespace zedaz {

struct LoudnessBatch {
    QHash<QString, LoudnessUpdate> updates; // by song id
    int done = 0;                           // songs looked at so far in this pass
    int toDo = 0;                           // songs this pass looks at
};

struct LoudnessPassOptions {
    // The settings file that holds the tag cache; empty: nothing is kept.
    QString cacheFile;
    // Time between two batches.
    int batchMs = 2000;
    // Set to stop the pass, also in the middle of a file.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
};

// Whether the pass has something to do for the song: an audio file whose loudness is neither
// known nor found unmeasurable.
bool needsLoudness(const Song& song);

// Starts the pass over the songs that need it on `workers`; cancelling the future, or setting
// the stop flag, stops it.
QFuture<LoudnessBatch> startLoudnessPass(QList<Song> songs, LoudnessPassOptions options, QThreadPool* workers);

// The same pass run to its end on the calling thread; gives the batches in order.
QList<LoudnessBatch> runLoudnessPass(const QList<Song>& songs, const LoudnessPassOptions& options);

// The loudness of one file: its tags' values when `readTags` and they hold them, else measured.
// Source `failed` when it could not be measured (logged).
SongLoudness findLoudness(const QString& path, const SongLoudness& known, bool readTags,
                          const std::atomic<bool>* stop = nullptr, bool* stopped = nullptr);

} // namespace zedaz
