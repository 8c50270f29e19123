#pragma once
// Keeps the library current between loads: after each scan a background pass completes the
// songs with the details of their tags (album, track, year, length; title and artist where the
// tags hold them), from the tag cache or the files, and a folder watcher follows the music
// folders so that files added, removed or rewritten reach the library by themselves. Both,
// and the loudness the levelling finds, change the song lists in one place: every change is worked out on a worker (the new lists
// and their sort ranks) and taken on the UI thread in one step with one report, so the lists
// keep their rows and scroll positions. The songs of the queue take their new records in
// place; its order and current entry hold. The scan, the pass, these steps and the folder
// walks run on the library's own workers: long jobs on the shared pool would hold up what else
// needs it (cover reads, and the toolkit's own painting, which waits for it), and the rows on
// screen would take their details only when the pass ends. UI thread only.

#include "details/folder_watcher.h"
#include "library/library_update.h"
#include "library/song.h"
#include "views/library_views.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>
#include <optional>
#include <utility>

template <typename T>
class QFutureWatcher;

namespace zedaz {

class KeyValueStore;
class Library;
class LibraryViews;
class PlayQueue;
struct TagBatch;

class LibraryFollower : public QObject {
    Q_OBJECT

public:
    // The tag cache lives in the store's file (none for a store in memory). `changed` is
    // called after every change of the lists and of the progress.
    LibraryFollower(KeyValueStore& store, Library& library, LibraryViews& views, PlayQueue& queue,
                    std::function<void()> changed, QObject* parent = nullptr);
    ~LibraryFollower() override;

    // A load took the scanned songs: reads the details of the songs that lack them (dropping
    // the cache entries of files that are gone from the stale folders the scan found) and
    // follows these folders until the next load.
    // `detailsComplete`: the scan said every scanned song came with its details.
    void scanned(const QStringList& folders, const QStringList& staleDetailFolders = {}, bool detailsComplete = false);
    // Files were added outside the scan (picked, dropped, opened): reads their details as
    // the scan's are, so their rows fill in by themselves.
    void added(const QList<Song>& songs);
    // The loudness pass measured songs: their records take it in one step, as details do.
    void takeLoudness(QHash<QString, LoudnessUpdate> updates);

    // The library's own workers: the scan, the pass of details and the steps that work out
    // changed lists run here.
    QThreadPool& workers() { return m_workers; }

    // While the pass reads files: how many it has read and how many it reads; none otherwise,
    // also when all came from the cache.
    std::optional<std::pair<int, int>> progress() const { return m_progress; }
    // A pass runs or its results wait to be taken.
    bool reading() const;
    FolderWatcher& watcher() { return m_watcher; }
    // The file of the tag cache: the store's (none for a store in memory).
    QString cacheFile() const;

signals:
    // Just before `changed` is called for a change of the song lists that took out and put in
    // few records (at most LibraryViews::largestFollowedChange): what it took out and put in.
    void songsChanged(const zedaz::SongsChange& change);
    // The passes of details ended and their changes are taken (reading() became false): the
    // songs are as complete as the tags make them. Also after other changes were taken.
    void detailsSettled();

private:
    // One step of the lists: new records of songs, or what a rescan found.
    struct Change {
        QHash<QString, Song> updated;
        QHash<QString, LoudnessUpdate> loudness;
        std::optional<Rescan> rescan;
        bool readFresh = false; // the rescan did not read the new files' details
        bool notify = false;    // the progress changed
    };
    // Reads the details of the songs: the whole library after a scan, or new and changed
    // files after a change on disk.
    void readDetails(QList<Song> songs, bool wholeLibrary, QStringList staleFolders = {}, qsizetype lookedAt = 0);
    QCoro::Task<void> rescanChanged(QStringList paths);
    // Applies the waiting changes one after the other.
    QCoro::Task<void> applyChanges();

    KeyValueStore& m_store;
    Library& m_library;
    LibraryViews& m_views;
    PlayQueue& m_queue;
    std::function<void()> m_changed;

    // A pass, the step of its last batch, the walk of the watched folders and a pass that was
    // cancelled but still reads its file: four at most at once.
    QThreadPool m_workers;
    FolderWatcher m_watcher;
    QFutureWatcher<TagBatch>* m_details = nullptr; // the running pass
    std::optional<std::pair<int, int>> m_progress;
    QList<Song> m_waiting; // new files whose details wait for the running pass
    QList<Change> m_changes;
    bool m_applying = false;
};

} // namespace zedaz
