/*
 * Brings changes of the song lists through one queue, m_changes. The batches of a tag pass, the
 * results of a rescan and measured loudness each become a Change, and applyChanges takes them in
 * order. It copies the current lists, works out the new ones on a worker and comes back to store
 * them, starting over if the lists moved meanwhile. One tag pass is followed at a time, and later
 * songs wait in m_waiting for its end. Since the coroutines suspend, other calls can run between
 * their steps, which m_applying and the comparison of lists allow for.
 */
#include "details/library_follower.h"

#include "details/tag_pass.h"
#include "key_value_store.h"
#include "library/library.h"
#include "queue/play_queue.h"
#include "views/library_views.h"
#include "views/song_ranks.h"

#include <QCoro/QCoroFuture>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <vector>

namespace zedaz {

namespace {

// Files that a rescan reads at once, before its songs are shown; more go to a pass of their own.
constexpr int readWithRescan = 2000;

} // namespace

LibraryFollower::LibraryFollower(KeyValueStore& store, Library& library, LibraryViews& views, PlayQueue& queue,
                                 std::function<void()> changed, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_library(library)
    , m_views(views)
    , m_queue(queue)
    , m_changed(std::move(changed))
{
    m_workers.setMaxThreadCount(4);
    m_workers.setObjectName(QStringLiteral("library workers"));
    m_watcher.setWorkers(&m_workers);
    connect(&m_watcher, &FolderWatcher::changed, this, [this](const QStringList& paths) { rescanChanged(paths); });
}

LibraryFollower::~LibraryFollower() = default;

void LibraryFollower::scanned(const QStringList& folders, const QStringList& staleDetailFolders, bool detailsComplete)
{
    // The scanned songs go first, so the count given as lookedAt covers the front of the list:
    // with 500 scanned and 3 added songs it is 500 of 503, or 0 when the scan's details were not
    // complete.
    readDetails(m_library.scanned() + m_library.added(), true, staleDetailFolders,
                detailsComplete ? m_library.scanned().size() : 0);
    m_watcher.watch(folders);
}

void LibraryFollower::added(const QList<Song>& songs)
{
    if (!songs.isEmpty())
        readDetails(songs, false);
}

bool LibraryFollower::reading() const
{
    // m_applying counts as well, because applyChanges takes a change out of m_changes before it
    // waits for the worker: the list can be empty while a step is still under way.
    return m_details || m_applying || !m_changes.isEmpty();
}

QString LibraryFollower::cacheFile() const
{
    return m_store.persistent() ? m_store.filePath() : QString();
}

void LibraryFollower::readDetails(QList<Song> songs, bool wholeLibrary, QStringList staleFolders, qsizetype lookedAt)
{
    // A pass that ended may still have results on their way here: the next one waits for its end.
    if (m_details && !wholeLibrary) {
        // The songs pile up here, and the finished handler below starts one pass for all of them.
        m_waiting.append(songs);
        return;
    }
    if (m_details) {
        // It may be the one whose end led here: it goes once its signal is done.
        m_details->disconnect(this);
        m_details->cancel();
        m_details->deleteLater();
        m_details = nullptr;
    }
    // This pass is given the library's scanned and added songs, so those that waited need no pass
    // of their own.
    if (wholeLibrary)
        m_waiting.clear();
    // The finished handler of a replaced pass is disconnected and can no longer clear its
    // progress, so that happens here.
    if (m_progress) {
        m_progress.reset();
        m_changed();
    }
    TagPassOptions options;
    options.cacheFile = cacheFile();
    options.staleFolders = std::move(staleFolders);
    options.lookedAt = lookedAt;
    m_details = new QFutureWatcher<TagBatch>(this);
    QFutureWatcher<TagBatch>* watcher = m_details;
    connect(watcher, &QFutureWatcherBase::resultsReadyAt, this, [this, watcher](int begin, int end) {
        for (int i = begin; i < end; ++i) {
            const TagBatch batch = watcher->resultAt(i);
            Change change;
            for (const Song& song : batch.songs)
                change.updated.insert(song.id(), song);
            // A batch with 200 of 1000 files read sets the progress to (200, 1000). With 0 read
            // there is nothing to show, and at 1000 of 1000 the finished handler clears it.
            if (batch.read > 0 && batch.read < batch.toRead) {
                m_progress = std::pair(batch.read, batch.toRead);
                change.notify = true;
            }
            m_changes.append(std::move(change));
        }
        // The returned task can be dropped: a QCoro task starts at once and runs on without its
        // owner. If a loop is already running, this call returns and that loop takes the new
        // changes.
        applyChanges();
    });
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        // The batches it kept go with it.
        if (m_details == watcher) {
            // Cleared before readDetails is called below, which would otherwise see a running pass
            // and put the songs back into m_waiting.
            m_details = nullptr;
            watcher->deleteLater();
        }
        if (m_progress) {
            m_progress.reset();
            m_changed();
        }
        if (!m_waiting.isEmpty()) {
            QList<Song> next;
            next.swap(m_waiting);
            // When changes are still waiting or being applied, detailsSettled is left to the end
            // of applyChanges.
            readDetails(next, false);
        } else if (!reading()) {
            emit detailsSettled();
        }
    });
    // Set after the connections are made, so that results of a pass that is quick to deliver are
    // not missed.
    watcher->setFuture(startTagPass(std::move(songs), options, &m_workers));
}

void LibraryFollower::takeLoudness(QHash<QString, LoudnessUpdate> updates)
{
    if (updates.isEmpty())
        return;
    Change change;
    change.loudness = std::move(updates);
    m_changes.append(std::move(change));
    applyChanges();
}

// The paths are taken by value: a reference could dangle once the coroutine has suspended and its
// caller has gone on.
QCoro::Task<void> LibraryFollower::rescanChanged(QStringList paths)
{
    struct Rescanned {
        Rescan rescan;
        bool readFresh = false;
    };
    const auto job = [paths, cacheFile = cacheFile()] {
        Rescanned r{rescanPaths(paths), false};
        TagPassOptions options;
        options.cacheFile = cacheFile;
        options.readAtMost = readWithRescan;
        const QList<TagBatch> batches = runTagPass(r.rescan.found, options);
        QHash<QString, Song> updated;
        for (const TagBatch& batch : batches) {
            for (const Song& song : batch.songs)
                updated.insert(song.id(), song);
        }
        r.rescan.found = withUpdates(r.rescan.found, updated, nullptr);
        // If the last batch tells of 2500 files to read and fewer read, the flag is set, and
        // applyChanges starts a pass for the new songs once the lists hold them. Without batches
        // it stays false.
        r.readFresh = !batches.isEmpty() && batches.back().read < batches.back().toRead;
        return r;
    };
    // The object can be destroyed during the wait below, so no member may be touched after it
    // until self has been checked.
    QPointer<LibraryFollower> self(this);
    QFuture<Rescanned> running = QtConcurrent::run(&m_workers, job);
    Rescanned rescanned = co_await running;
    if (!self)
        co_return; // the service ended meanwhile
    Change change;
    change.rescan = std::move(rescanned.rescan);
    change.readFresh = rescanned.readFresh;
    m_changes.append(std::move(change));
    co_await applyChanges();
}

QCoro::Task<void> LibraryFollower::applyChanges()
{
    QPointer<LibraryFollower> self(this);
    // One loop runs at a time, so that changes are applied in the order they came in.
    if (m_applying)
        co_return;
    m_applying = true;
    while (!m_changes.isEmpty()) {
        Change change = m_changes.takeFirst();
        // Batches of details waiting behind it are taken in the same step.
        while (!change.rescan && !m_changes.isEmpty() && !m_changes.first().rescan) {
            // A rescan is never merged, which keeps the order: details, a rescan and more details
            // make three steps. Within a merged step the later record of a song replaces the
            // earlier one.
            const Change next = m_changes.takeFirst();
            change.updated.insert(next.updated);
            change.loudness.insert(next.loudness);
            change.notify = change.notify || next.notify;
        }
        struct Applied {
            QList<Song> scanned, added, queue, fresh;
            bool changed = false;
            std::vector<SongRanks> ranks;
            std::optional<SongsChange> songs; // what changed in the library's lists, when small
        };
        // Each round works from a snapshot of the lists and ends the loop only if they are still
        // the same when the worker is done.
        for (;;) {
            QList<Song> scanned = m_library.scanned();
            QList<Song> added = m_library.added();
            const QList<Song> catalog = m_library.catalogSongs();
            QList<Song> queue = m_queue.songs();
            // The lists are captured as implicitly shared copies. The change is captured by
            // reference, as it lives in the coroutine's frame, and is not modified, so another
            // round can use it again.
            auto job = [scanned, added, catalog, queue, &change] {
                Applied a;
                bool rescanned = false, updatedScanned = false, updatedAdded = false, updatedQueue = false;
                bool levelScanned = false, levelAdded = false, levelQueue = false;
                a.scanned = change.rescan ? withRescan(scanned, *change.rescan, &a.fresh, &rescanned) : scanned;
                a.scanned = withUpdates(a.scanned, change.updated, &updatedScanned);
                a.added = withUpdates(added, change.updated, &updatedAdded);
                a.queue = withUpdates(queue, change.updated, &updatedQueue);
                // Loudness goes onto the records as they are now, after any new details.
                a.scanned = withLoudness(a.scanned, change.loudness, &levelScanned);
                a.added = withLoudness(a.added, change.loudness, &levelAdded);
                a.queue = withLoudness(a.queue, change.loudness, &levelQueue);
                a.changed = rescanned || updatedScanned || updatedAdded || updatedQueue || levelScanned || levelAdded
                         || levelQueue;
                if (a.changed) {
                    // The ranks cover the scanned, added and catalog songs in the same order in
                    // which adoptRanks is given them below.
                    a.ranks = computeRanks(dataOf({&a.scanned, &a.added, &catalog}));
                    const int most = LibraryViews::largestFollowedChange;
                    a.songs = changeOf(scanned, a.scanned, most);
                    const std::optional<SongsChange> ofAdded = a.songs ? changeOf(added, a.added, most) : std::nullopt;
                    // The limit holds for both lists together: were it 100, then 60 changes in one
                    // and 50 in the other would leave songs empty.
                    if (ofAdded && a.songs->size() + ofAdded->size() <= most) {
                        a.songs->removed += ofAdded->removed;
                        a.songs->added += ofAdded->added;
                    } else {
                        a.songs.reset();
                    }
                }
                return a;
            };
            // The worker holds the lists it was given, and lets them go there.
            QFuture<Applied> running = QtConcurrent::run(&m_workers, std::move(job));
            Applied applied = co_await running;
            if (!self)
                co_return; // the service ended meanwhile
            // The lists moved on meanwhile (a load, a pick, a queue edit): again from where they are.
            if (!sameSongs(scanned, m_library.scanned()) || !sameSongs(added, m_library.added())
                || !sameSongs(catalog, m_library.catalogSongs()) || !sameSongs(queue, m_queue.songs()))
                continue;
            // Nothing suspends between the comparison above and these calls, so the lists replaced
            // are the ones the job worked from.
            if (applied.changed) {
                // The views follow a small change in place rather than being built again.
                if (applied.songs)
                    m_views.noteChange(m_library.scanned(), m_library.added(), *applied.songs);
                // noteChange was given the lists from before the change and so had to come first;
                // adoptRanks needs the new ones and comes after.
                m_library.setScanned(std::move(applied.scanned));
                m_library.setAdded(std::move(applied.added));
                m_queue.updateSongs(std::move(applied.queue));
                m_views.adoptRanks(m_library.scanned(), m_library.added(), m_library.catalogSongs(), applied.ranks);
            }
            if (change.readFresh && !applied.fresh.isEmpty())
                readDetails(applied.fresh, false);
            if (applied.changed && applied.songs)
                emit songsChanged(*applied.songs);
            if (applied.changed || change.notify)
                m_changed();
            // The lists before the change may have no other holder left.
            dropInBackground(std::move(scanned));
            dropInBackground(std::move(added));
            dropInBackground(std::move(queue));
            break;
        }
    }
    // Reset before reading() is asked, since that would otherwise still report the step as
    // running.
    m_applying = false;
    if (!reading())
        emit detailsSettled();
}

} // namespace zedaz
