/*
 * Joins the parts of the music player (library, views, queue, playback, sound, catalog, levelling)
 * behind one object and connects them by callbacks, so that a change in one reaches the others and
 * goes out as a signal. The usual run starts with load(), which reads the settings, scans the
 * folders on a worker, then hands the songs, their ranks and the restored queue to the parts on
 * return. The playback methods change the queue first and then let the playback follow it. Methods
 * that touch the file system copy what they need, wait for a worker and check or apply its
 * findings afterwards. Many of the others are tasks that finish at once.
 */
#include "music_player.h"

#include "file_picker.h"
#include "key_value_store.h"
#include "library/excluded_folders.h"
#include "library/library_scan.h"
#include "library/shared_list.h"
#include "playback/engine_music.h"
#include "playback/platform_playback.h"
#include "playlists/playlist_file.h"
#include "views/song_ranks.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <thread>
#include <utility>
#include <vector>

namespace zedaz {

// Without a backend given, the other constructor builds a platform playback of its own and keeps
// it in m_ownPlatform.
MusicPlayer::MusicPlayer(KeyValueStore& store, QObject* parent)
    : MusicPlayer(store, EngineMusic::instance(), nullptr, parent)
{
}

// A backend passed in stays the caller's and must outlive this object. The callbacks below capture
// `this`, and some use parts set up further down: m_sound's asks m_levelling and m_queue, and
// m_queue's asks m_playback. They must therefore not be called while the parts are still being
// built.
MusicPlayer::MusicPlayer(KeyValueStore& store, EngineMusic& engine, PlaybackBackend* platform, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_ownPlatform(platform ? nullptr : std::make_unique<PlatformPlayback>())
    , m_volume(store, {&engine, platform ? platform : m_ownPlatform.get()},
               [this] { report(&MusicPlayer::soundChanged); })
    , m_library(store, [this] { report(&MusicPlayer::libraryChanged); })
    , m_views(m_library)
    , m_sound(store, engine, [this] { report(&MusicPlayer::soundChanged); },
              [this](const Song& song) { return m_levelling.levelOf(song).gainMb; },
              [this] { return m_queue.current(); })
    , m_queue(store, [this] { return m_playback.savedPosition(); },
              [this] {
                  m_playback.queueEdited(); // the next song is prepared anew
                  report(&MusicPlayer::queueChanged);
              },
              this)
    , m_playback(m_queue, engine, platform ? *platform : *m_ownPlatform, store,
                 [this](const Song& song, bool counted) { songStarting(song, counted); },
                 [this] { report(&MusicPlayer::playbackChanged); },
                 [this](const Song& song) { return m_sound.playedSound(song); }, this)
    , m_catalog(store, m_library, [this] { return m_views.rankInBackground(); },
                [this] {
                    // The catalog's songs are part of the visible songs, so a change there is also
                    // a change of the library for whoever shows its lists.
                    emit catalogChanged();
                    report(&MusicPlayer::libraryChanged);
                })
    , m_follower(store, m_library, m_views, m_queue,
                 [this] {
                     levelsMoved(); // songs may have taken their loudness
                     report(&MusicPlayer::libraryChanged);
                 },
                 this)
    , m_levelling(store, m_library, m_follower, [this] { report(&MusicPlayer::soundChanged); },
                  [this] { levelsMoved(); }, this)
{
    // The queue's record keeps the position too.
    connect(this, &MusicPlayer::changed, &m_queue, &PlayQueue::keepSoon, Qt::DirectConnection);
    // A direct connection runs keepSoon() inside the emit itself. The playback's position signal
    // is passed on as this object's own just below, so each of its steps arrives here as well.
    connect(this, &MusicPlayer::positionChanged, &m_queue, &PlayQueue::keepSoon, Qt::DirectConnection);
    connect(&m_playback, &Playback::positionChanged, this, &MusicPlayer::positionChanged);
    connect(&m_follower, &LibraryFollower::songsChanged, this, &MusicPlayer::songsChanged);
}

MusicPlayer::~MusicPlayer() = default;

MusicPlayer& MusicPlayer::instance()
{
    // Lives until the process ends; nothing frees it on exit.
    static auto* player = new MusicPlayer(KeyValueStore::instance());
    return *player;
}

// ---- Settings and loading ---------------------------------------------------------------

std::optional<QString> MusicPlayer::readSettings()
{
    // The flag is set before anything is read, so the settings are read at most once per run.
    // Later calls return nothing, the same answer as a success, which lets a second load() go
    // straight on to the scan.
    if (m_settingsRead)
        return std::nullopt;
    m_settingsRead = true;
    // The volume is read apart: a damaged one is logged and the volume stays full.
    if (const std::optional<QString> failure = m_volume.readSettings())
        qDebug().noquote() << "music: " + *failure;
    // The parts read in this order; the first key of the wrong type ends the reading.
    for (const auto& read : std::initializer_list<std::function<std::optional<QString>()>>{
             [this] { return m_playback.readSettings(); }, [this] { return m_library.readSettings(); },
             [this] { return m_sound.readSettings(); }, [this] { return m_catalog.readSettings(); },
             [this] { return m_levelling.readSettings(); }}) {
        if (std::optional<QString> failure = read())
            return failure;
    }
    // Sent after the last part was read, so the engine gets the stored sound in one go; a failed
    // read returns before this line and sends nothing.
    m_sound.send();
    return std::nullopt;
}

QCoro::Task<void> MusicPlayer::load()
{
    // A call during a running load returns at once and does not wait for that load to end.
    if (m_loading)
        co_return;
    m_loading = true;
    report(&MusicPlayer::loadChanged);

    if (const auto failure = readSettings()) {
        qDebug().noquote() << "music: " + *failure;
    } else {
        // With no folders chosen, the default music folder is scanned; the choice itself stays
        // empty in the library.
        const QStringList chosen = m_library.folders().isEmpty() ? QStringList{defaultMusicFolder()} : m_library.folders();
        // The worker also ranks the songs for sorting, so the first sorted list after a load
        // costs the UI thread no text comparisons.
        // It also works out the queue's record of the last run against the songs found, which
        // for a long queue takes a while.
        struct Scanned {
            // After a failed scan just this field is filled: the ranks stay empty and no queue is
            // matched.
            ScanResult result;
            std::vector<SongRanks> ranks;
            std::optional<PlayQueue::Restoring> queue;
        };
        // The worker gets copies, so it never reads the library while the UI thread changes it.
        // The same copies go to adoptRanks() later, because the ranks fit these lists and not ones
        // that may have changed since.
        const QList<Song> added = m_library.added();
        const QList<Song> catalog = m_library.catalogSongs();
        // Taken before the scan, as the worker matches it against the songs found. If the scan
        // fails, the record is handed back with leaveRecord() below.
        const std::optional<StoreRead<QString>> queueRecord = m_queue.takeRecord();
        // Named rather than built inside the co_await: g++ 12 destroys temporaries of a co_await
        // expression twice.
        // Songs whose files are unchanged since their details were read come out of the
        // scan with those details, from the tag cache.
        const auto job = [chosen, added, catalog, queueRecord, cacheFile = m_follower.cacheFile()] {
            Scanned s{scanFolders(chosen, cacheFile), {}, std::nullopt};
            if (!s.result.error.isEmpty())
                return s;
            // The ranks and the queue on two cores: they share nothing but the songs' texts.
            const std::vector<const SongData*> all = dataOf({&s.result.songs, &added, &catalog});
            // Both threads write into `s`, but to different members: this one to the ranks, the
            // worker itself to the queue. `all` points into the songs of `s`, so that list must
            // stay as it is until the join.
            std::thread ranking([&s, &all] { s.ranks = computeRanks(all); });
            if (queueRecord)
                s.queue = PlayQueue::match(*queueRecord, {&s.result.songs, &added, &catalog});
            // Needed before `s` is returned, since the other thread still writes to it by
            // reference. A std::thread destroyed without a join would also end the program.
            ranking.join();
            return s;
        };
        QFuture<Scanned> running = QtConcurrent::run(&m_follower.workers(), job);
        Scanned scanned = co_await running;
        // After a failed scan the library keeps the songs it had, and m_loaded is left as it was,
        // so an earlier good load still counts.
        if (!scanned.result.error.isEmpty()) {
            qDebug().noquote() << "music: " + scanned.result.error;
            if (scanned.result.refused)
                m_accessDenied = true; // for the rest of the run
            if (queueRecord)
                m_queue.leaveRecord();
        } else {
            // The songs go into the library first, as adoptRanks() has to store the very list that
            // the library then holds. Otherwise arranged() would see a difference and rank
            // everything again on the UI thread.
            m_library.setScanned(std::move(scanned.result.songs));
            m_views.adoptRanks(m_library.scanned(), added, catalog, scanned.ranks);
            m_loaded = true;
            // The list is shown as scanned; the details of the songs follow in batches, and
            // changes below the folders are followed until the next load.
            m_follower.scanned(chosen, scanned.result.staleDetailFolders, scanned.result.detailsComplete);
            // Hidden songs and songs in excluded folders are found too; a later list wins.
            const std::optional<std::chrono::milliseconds> resumeAt =
                scanned.queue ? m_queue.restore(std::move(*scanned.queue)) : std::nullopt;
            // restore() puts the queue back before the playback is told the position, which
            // belongs to the queue's current song. Without a record, or with nothing to resume,
            // queue and playback are left alone.
            if (resumeAt) {
                m_playback.restoredAt(*resumeAt);
                emit queueChanged();
                report(&MusicPlayer::playbackChanged);
            }
            if (m_catalog.enabled())
                syncDevovEzezoSongs(); // runs on by itself; the load does not wait for it
        }
    }

    // Success and failure meet here, so a load that failed also ends the loading state and a new
    // one can start.
    m_loading = false;
    report(&MusicPlayer::loadChanged);
    // The rows are shown by now; the search's texts are made ready before a letter is typed.
    if (m_loaded)
        m_views.packInBackground();
}

QCoro::Task<void> MusicPlayer::loadFirst()
{
    co_await load();
}

QCoro::Task<void> MusicPlayer::setFolders(QStringList folders)
{
    // Stored before the load, because load() reads the folders from the library to know what to
    // scan.
    m_library.setFolders(std::move(folders));
    co_await load();
}

QCoro::Task<void> MusicPlayer::setExcluded(QStringList excluded)
{
    // No new scan is needed: the scanned list still holds the songs of excluded folders, and
    // LibraryViews filters them out when it sees that the excluded list has changed.
    m_library.setExcluded(std::move(excluded));
    co_return;
}

// Returns how many files were picked, whether or not the library already had them; a picker closed
// without a choice gives 0.
QCoro::Task<int> MusicPlayer::addFiles()
{
    FilePicker::Filter music;
    music.label = QStringLiteral("Music");
    music.mimeTypes = QStringList{QStringLiteral("audio/*")};
    music.extensions = audioExtensions();
    QCoro::Task<QStringList> picking = FilePicker::instance().pickFiles(music);
    const QStringList picked = co_await std::move(picking);
    if (picked.isEmpty())
        co_return 0;
    QList<Song> added;
    for (const QString& path : picked)
        added.append(Song::fromFile(path, QDateTime::currentDateTime()));
    m_library.addFiles(added);
    // The ranks are awaited before the change is reported, so a screen that sorts its list again
    // on the signal finds them ready.
    QCoro::Task<void> ranking = m_views.rankInBackground();
    co_await std::move(ranking);
    report(&MusicPlayer::libraryChanged);
    m_follower.added(added);
    co_return static_cast<int>(picked.size());
}

namespace {

// What a worker finds among handed-over paths.
struct FoundSongs {
    QList<Song> songs; // in the given order
    QList<Song> added; // those new to the library
    // Their `files` are already emptied into the common list of files; what stays is the name, the
    // path and what went wrong.
    QList<PlaylistIntake> playlists;
    QStringList skipped;
    QList<std::pair<QString, QString>> notOpened; // given paths, with why
};

using SongLists = std::array<QList<Song>, 3>;

// An id present in more than one list maps to the song of the later one, in the order scanned,
// added, catalog, since insert() replaces an earlier value.
QHash<QString, Song> songsById(const SongLists& lists)
{
    QHash<QString, Song> known;
    known.reserve(lists[0].size() + lists[1].size() + lists[2].size());
    for (const QList<Song>& list : lists)
        for (const Song& song : list)
            known.insert(song.id(), song);
    return known;
}

// Blocking: looks at the file system and reads playlist files. With `reuseKnown`, a file of
// the given lists comes as its song and each new file once.
FoundSongs findSongs(const QStringList& paths, bool reuseKnown, bool playlists, const QStringList& folders,
                     const SongLists& lists)
{
    // With the paths a, b, a and a in the library, reuse gives the songs a, b, a and adds just b.
    // Without reuse all three become new songs, and all three are added.
    FoundSongs found;
    QHash<QString, Song> known = reuseKnown ? songsById(lists) : QHash<QString, Song>();
    // Holds `known` by reference, so it must not be used after this function returns. It is asked
    // during the first loop, before new files enter `known`, and so answers for the library alone.
    const std::function<bool(const QString&)> inLibrary = [&known](const QString& path) { return known.contains(path); };
    QStringList files;
    for (const QString& path : paths) {
        if (playlists && playlistFormatOf(path)) {
            PlaylistIntake intake = readPlaylistFile(path, folders, reuseKnown ? inLibrary : nullptr);
            // The entries' texts are let go of here, not on the UI thread.
            files += std::exchange(intake.files, {});
            found.playlists.append(std::move(intake));
            continue;
        }
        // Tells the caller why a path given directly was not opened. The path still goes through
        // findHandedOver(), which supplies the reasons for the log.
        if (std::optional<QString> why = whyNotTakenIn(path))
            found.notOpened.append({path, *why});
        // Paths are expanded one at a time, so the files of a folder or a playlist take the place
        // their path had among those given.
        const HandedOver handed = findHandedOver({path});
        files += handed.files;
        found.skipped += handed.skipped;
    }
    // One time is read for the whole batch, so its new songs do not differ by how long the loop
    // took.
    const QDateTime now = QDateTime::currentDateTime();
    found.songs.reserve(files.size());
    for (const QString& file : files) {
        if (reuseKnown) {
            // The map is keyed by song id but asked with a path, so this relies on a file's song
            // having its path as its id.
            const auto hit = known.constFind(file);
            if (hit != known.cend()) {
                found.songs.append(*hit);
                continue;
            }
        }
        const Song song = Song::fromFile(file, now);
        found.added.append(song);
        found.songs.append(song);
        // From here on a second mention of the same new file is found in `known` and gives this
        // song, instead of adding the file twice.
        if (reuseKnown)
            known.insert(file, song);
    }
    return found;
}

void logFound(const FoundSongs& found)
{
    for (const QString& reason : found.skipped)
        qDebug().noquote() << QStringLiteral("music: not taken in: ") + reason;
    for (const PlaylistIntake& intake : found.playlists) {
        if (!intake.error.isEmpty()) {
            qDebug().noquote() << QStringLiteral("music: playlist not read: %1: %2").arg(intake.path, intake.error);
            continue;
        }
        for (const QString& reason : intake.skipped)
            qDebug().noquote() << QStringLiteral("music: not taken in from %1: %2").arg(intake.name, reason);
        // A playlist may hold back some of its reasons: with a count of 250 and 100 reasons kept,
        // the log ends with "150 more entries".
        if (intake.skippedCount > intake.skipped.size())
            qDebug().noquote() << QStringLiteral("music: not taken in from %1: %2 more entries")
                                      .arg(intake.name)
                                      .arg(intake.skippedCount - intake.skipped.size());
    }
}

} // namespace

QCoro::Task<QList<Song>> MusicPlayer::takeIn(QStringList paths, bool reuseKnown)
{
    // Playlist files are not read on this way in: with the last argument false they are treated
    // like any other path.
    QCoro::Task<OpenedFiles> taking = takeInPaths(std::move(paths), reuseKnown, false);
    co_return (co_await std::move(taking)).songs;
}

QCoro::Task<MusicPlayer::OpenedFiles> MusicPlayer::openFiles(QStringList paths)
{
    return takeInPaths(std::move(paths), true, true);
}

QCoro::Task<MusicPlayer::OpenedFiles> MusicPlayer::takeInPaths(QStringList paths, bool reuseKnown, bool playlists)
{
    // The file system is looked at on the worker: a dropped folder may hold a whole library,
    // a playlist a hundred thousand songs.
    const SongLists lists{m_library.scanned(), m_library.added(), m_library.catalogSongs()};
    // The folders and lists are taken on the UI thread and copied into the job, so the worker does
    // not touch the library.
    const QStringList folders = m_library.folders();
    QFuture<FoundSongs> looking = QtConcurrent::run([paths, reuseKnown, playlists, folders, lists] {
        return findSongs(paths, reuseKnown, playlists, folders, lists);
    });
    FoundSongs found = co_await looking;
    logFound(found);

    // A second look at the library after the wait. If the lists still share their data with the
    // first snapshot, the worker's findings hold and the ids need not be compared again.
    const SongLists now{m_library.scanned(), m_library.added(), m_library.catalogSongs()};
    if (reuseKnown && !found.added.isEmpty()
        && !(sharesData(lists[0], now[0]) && sharesData(lists[1], now[1]) && sharesData(lists[2], now[2]))) {
        // The library changed meanwhile (a scan ended): files it holds now are not added again.
        const QHash<QString, Song> known = songsById(now);
        QList<Song> added;
        for (Song& song : found.songs) {
            // Replaced in place, so the order stays as given and the caller gets the library's own
            // song instead of a second one for the same file.
            const auto hit = known.constFind(song.id());
            if (hit != known.cend())
                song = *hit;
        }
        for (const Song& song : found.added)
            if (!known.contains(song.id()))
                added.append(song);
        found.added = added;
    }
    // If everything was already known, the library is unchanged, and neither a ranking nor a
    // signal is needed.
    if (!found.added.isEmpty()) {
        m_library.addFiles(found.added);
        // Ranked first and reported after, as in addFiles(), so lists sorted again on the signal
        // do not rank on the UI thread.
        QCoro::Task<void> ranking = m_views.rankInBackground();
        co_await std::move(ranking);
        report(&MusicPlayer::libraryChanged);
        m_follower.added(found.added);
    }
    co_return OpenedFiles{std::move(found.songs), std::move(found.playlists), std::move(found.notOpened)};
}

// ---- Library edits ----------------------------------------------------------------------

QCoro::Task<void> MusicPlayer::createPlaylist(QString name)
{
    // This edit and those below run to their end before the task is returned, as a QCoro task
    // starts at once and there is nothing to wait for. They report nothing here, since the library
    // was given a callback for its changes in the constructor.
    m_library.createPlaylist(name);
    co_return;
}

QCoro::Task<void> MusicPlayer::deletePlaylist(QString name)
{
    m_library.deletePlaylist(name);
    co_return;
}

QCoro::Task<void> MusicPlayer::addToPlaylist(QString name, Song song)
{
    m_library.addToPlaylist(name, song);
    co_return;
}

QCoro::Task<void> MusicPlayer::removeFromPlaylist(QString name, Song song)
{
    m_library.removeFromPlaylist(name, song);
    co_return;
}

QCoro::Task<void> MusicPlayer::toggleFavourite(Song song)
{
    m_library.toggleFavourite(song);
    co_return;
}

QCoro::Task<void> MusicPlayer::renameTitle(Song song, QString title)
{
    m_library.renameTitle(song, title);
    co_return;
}

QCoro::Task<void> MusicPlayer::moveTo(Song song, MusicKind kind)
{
    m_library.moveTo(song, kind);
    co_return;
}

QCoro::Task<void> MusicPlayer::removeFromLibrary(Song song)
{
    // Removing a song here means hiding it, which restoreToLibrary() and restoreAllToLibrary()
    // undo. Taking the file itself away is the work of deleteFromDevice().
    m_library.hide(song);
    co_return;
}

QCoro::Task<void> MusicPlayer::restoreToLibrary(Song song)
{
    m_library.restore(song);
    co_return;
}

QCoro::Task<void> MusicPlayer::restoreAllToLibrary()
{
    m_library.restoreAll();
    co_return;
}

QCoro::Task<bool> MusicPlayer::deleteFromDevice(Song song)
{
    co_return m_library.deleteFromDevice(song);
}

// ---- Playlist files ---------------------------------------------------------------------

QCoro::Task<MusicPlayer::PlaylistImport> MusicPlayer::importPlaylist(QString path)
{
    PlaylistImport result;
    const QFileInfo info(path);
    // The name alone decides whether this is a playlist. Other files are refused before anything
    // is read or added to the library.
    if (!playlistFormatOf(info.fileName())) {
        result.intake.path = path;
        result.intake.name = info.fileName();
        result.intake.error = QStringLiteral("not a playlist");
        co_return result;
    }
    QCoro::Task<OpenedFiles> taking = takeInPaths({path}, true, true);
    const OpenedFiles opened = co_await std::move(taking);
    // value(0) gives an empty intake if no playlist came back, where operator[] would need one to
    // exist.
    result.intake = opened.playlists.value(0);
    QStringList ids;
    ids.reserve(opened.songs.size());
    for (const Song& song : opened.songs)
        ids.append(song.id());
    // Each song enters the new playlist once: the entries a, b, a give the ids a, b, and a count
    // of 2 in the result.
    ids = withoutRepeats(ids);
    // Without songs no playlist is made; the caller sees an empty name and finds the reasons in
    // the intake.
    if (ids.isEmpty())
        co_return result;
    // Everything before the last dot becomes the name: "mix.v2.m3u8" gives "mix.v2". A file called
    // ".m3u8" would leave nothing, so its whole file name is used. The name reported is the one
    // addPlaylist() returns.
    const QString name = info.completeBaseName();
    result.name = m_library.addPlaylist(name.isEmpty() ? info.fileName() : name, ids);
    result.songs = ids.size();
    co_return result;
}

QCoro::Task<MusicPlayer::PlaylistExport> MusicPlayer::exportPlaylist(QString name, QString path)
{
    PlaylistExport result;
    QList<PlaylistItem> items;
    // The view gives visible songs only, so hidden and excluded songs are not written and do not
    // count in leftOut, which counts songs without a file path. An unknown playlist gives no
    // items, and the file is still written.
    for (const Song& song : m_views.playlist(name)) {
        const std::optional<QString> file = song.path();
        if (!file || file->isEmpty()) {
            ++result.leftOut;
            continue;
        }
        // The title is asked from the library and not from the song, so a title changed with
        // renameTitle() can reach the file.
        items.append({*file, m_library.titleOf(song), song.artist().value_or(QString()), song.duration()});
    }
    // Any ending other than XSPF's is written as M3U8.
    const bool xspf = playlistFormatOf(path) == PlaylistFormat::xspf;
    const QString folder = QFileInfo(path).absolutePath();
    QFuture<QString> writing = QtConcurrent::run([items, path, folder, xspf, name] {
        return savePlaylistFile(path, xspf ? xspfText(items, folder, name) : m3u8Text(items, folder));
    });
    // An empty text means success. After a failure `written` keeps its initial value, so it never
    // counts songs that did not reach the file.
    result.error = co_await writing;
    if (!result.error.isEmpty())
        qDebug().noquote() << QStringLiteral("music: playlist not written: %1: %2").arg(path, result.error);
    else
        result.written = items.size();
    co_return result;
}

// ---- Playback and queue -----------------------------------------------------------------

void MusicPlayer::levelsMoved()
{
    // The order matters: the playback asks m_sound for the sound of a song, so m_sound has to work
    // with the new levels before the playback is told.
    m_sound.relevel();
    m_playback.soundsChanged();
}

void MusicPlayer::songStarting(const Song& song, bool counted)
{
    // A start that does not count leaves the play counts alone, but the song's own sound is set in
    // both cases.
    if (counted) {
        m_library.countPlay(song);
        // The orders by plays move; changed() follows with the start itself.
        emit libraryChanged();
    }
    m_sound.songStarted(song);
}

QCoro::Task<void> MusicPlayer::playQueue(QList<Song> songs, int start)
{
    // An empty list changes nothing: the present queue stays and goes on playing.
    if (songs.isEmpty())
        co_return;
    m_queue.replace(std::move(songs), start);
    co_await m_playback.playCurrent();
}

QCoro::Task<void> MusicPlayer::toggle()
{
    // With nothing in the queue, this starts all visible songs in library order, not in the order
    // a screen may have sorted them.
    if (!m_queue.current()) {
        QList<Song> all = m_views.songs();
        if (!all.isEmpty()) {
            // Tasks whose arguments are objects are made before they are awaited: GCC 12
            // destroys temporaries of a co_await expression twice.
            QCoro::Task<void> started = playQueue(std::move(all));
            co_await std::move(started);
        }
        co_return;
    }
    co_await m_playback.toggle();
}

QCoro::Task<void> MusicPlayer::next()
{
    co_await m_playback.next();
}

QCoro::Task<void> MusicPlayer::previous()
{
    // Song and index are noted before the wait, to tell afterwards whether the player went to
    // another song or back to the start of this one. The id is compared as well, because the queue
    // may have been changed meanwhile with the index staying the same.
    const std::optional<Song> before = m_queue.current();
    const int at = m_queue.index();
    co_await m_playback.previous();
    // Back to the start of the same song: the position jumped.
    if (before && m_queue.index() == at && m_queue.current() && m_queue.current()->id() == before->id())
        emit seeked(m_playback.position());
}

QCoro::Task<void> MusicPlayer::seek(std::chrono::milliseconds position)
{
    co_await m_playback.seek(position);
    // The position is read back from the playback, so listeners get where it really stands and not
    // merely what was asked for.
    emit seeked(m_playback.position());
}

QCoro::Task<void> MusicPlayer::seekBy(std::chrono::milliseconds delta)
{
    co_await m_playback.seekBy(delta);
    emit seeked(m_playback.position());
}

QCoro::Task<void> MusicPlayer::stop()
{
    // The playback works on the queue, so it is stopped before the queue is emptied.
    co_await m_playback.stop();
    m_queue.clear();
    emit queueChanged();
    report(&MusicPlayer::playbackChanged);
}

QCoro::Task<void> MusicPlayer::jumpTo(int i)
{
    // An index the queue does not accept leaves the playing song alone.
    if (!m_queue.setIndex(i))
        co_return;
    co_await m_playback.playCurrent();
}

QCoro::Task<void> MusicPlayer::setMode(PlayMode mode)
{
    m_playback.setMode(mode);
    co_return;
}

QCoro::Task<void> MusicPlayer::addToQueue(Song song)
{
    // With no current song there is nothing to follow, so the song becomes a queue of one and
    // starts at once.
    if (!m_queue.current()) {
        QList<Song> alone;
        alone.append(std::move(song));
        QCoro::Task<void> started = playQueue(std::move(alone)); // made first: see toggle()
        co_await std::move(started);
        co_return;
    }
    m_queue.addNext(std::move(song));
}

QCoro::Task<void> MusicPlayer::playNow(QList<Song> songs)
{
    if (songs.isEmpty())
        co_return;
    if (!m_queue.current()) {
        QCoro::Task<void> started = playQueue(std::move(songs)); // made first: see toggle()
        co_await std::move(started);
        co_return;
    }
    // Inserted into the queue instead of replacing it, so the songs already there are kept; the
    // playback then starts whatever the queue names as current.
    m_queue.insertNowPlaying(std::move(songs));
    co_await m_playback.playCurrent();
}

QCoro::Task<void> MusicPlayer::removeFromQueue(int i)
{
    // The queue removes the song first and says what that means for the playback. Removing another
    // song lets the music go on, but the next song has to be prepared again, as it may be the one
    // removed. Removing the current song starts the one now in its place, or stops if it was the
    // last.
    switch (m_queue.removeAt(i)) {
    case PlayQueue::Removal::none:
        co_return;
    case PlayQueue::Removal::other:
        m_playback.queueEdited();
        report(&MusicPlayer::queueChanged);
        co_return;
    case PlayQueue::Removal::current:
        if (m_queue.isEmpty())
            co_await stop();
        else
            co_await m_playback.playCurrent();
        co_return;
    }
}

// ---- Sound settings ---------------------------------------------------------------------

QCoro::Task<EqualizerInfo> MusicPlayer::equalizer()
{
    co_return SoundSettings::equalizer();
}

QCoro::Task<EqualizerInfo> MusicPlayer::equalizerInfo()
{
    // Asked once and kept, while equalizer() asks anew at each call.
    if (!m_equalizerInfo)
        m_equalizerInfo = SoundSettings::equalizer();
    // A copy: co_return of a non-const lvalue moves from it, which would empty the cache.
    co_return EqualizerInfo(*m_equalizerInfo);
}

QCoro::Task<QList<int>> MusicPlayer::presetLevels(int i)
{
    co_return SoundSettings::presetLevels(i);
}

QCoro::Task<void> MusicPlayer::setEqualizer(QList<int> levels, std::optional<bool> on, SoundWrite write)
{
    // A write that is not stored changes the sound but leaves the prepared next song as it is.
    // Callers that send such writes, for example while a slider moves, should end with a stored
    // one, so that the next song is prepared with the final levels.
    m_sound.setEqualizer(std::move(levels), on, write == SoundWrite::stored);
    if (write == SoundWrite::stored)
        m_playback.queueEdited(); // a prepared next song brings the sound it plays with
    co_return;
}

QCoro::Task<void> MusicPlayer::setAmplify(int mb, SoundWrite write)
{
    m_sound.setAmplify(mb, write == SoundWrite::stored);
    if (write == SoundWrite::stored)
        m_playback.queueEdited();
    co_return;
}

QCoro::Task<void> MusicPlayer::setVolume(int percent, SoundWrite write)
{
    // Unlike the equalizer and the amplification, the volume is not part of a song's prepared
    // sound, so the next song need not be prepared again.
    m_volume.set(percent, write == SoundWrite::stored);
    co_return;
}

QCoro::Task<void> MusicPlayer::setSongSound(Song song, std::optional<int> amplifyMb, std::optional<QList<int>> levels,
                                            std::optional<bool> on)
{
    // Compared by id, as the song passed in may be another copy than the one in the queue. For the
    // current song m_sound is told so; any other song may be the one prepared next, which is then
    // prepared again with its new sound.
    const std::optional<Song> playing = m_queue.current();
    const bool isCurrent = playing && playing->id() == song.id();
    m_sound.setSongSound(song, amplifyMb, std::move(levels), on, isCurrent);
    if (!isCurrent)
        m_playback.queueEdited();
    co_return;
}

QCoro::Task<void> MusicPlayer::resetSongSound(Song song)
{
    const std::optional<Song> playing = m_queue.current();
    const bool isCurrent = playing && playing->id() == song.id();
    // The same split as in setSongSound(): the current song is left to m_sound, another one may
    // need preparing again.
    m_sound.resetSongSound(song, isCurrent);
    if (!isCurrent)
        m_playback.queueEdited();
    co_return;
}

// ---- Even loudness ----------------------------------------------------------------------

QCoro::Task<void> MusicPlayer::setLevelOn(bool on)
{
    // No sound is sent from here or from the two methods below: m_levelling got levelsMoved() as a
    // callback, and through it new levels reach the sound and the playback.
    m_levelling.setOn(on);
    co_return;
}

QCoro::Task<void> MusicPlayer::setLevelPerAlbum(bool perAlbum)
{
    m_levelling.setPerAlbum(perAlbum);
    co_return;
}

QCoro::Task<void> MusicPlayer::setLevelTarget(int lufs)
{
    m_levelling.setTarget(lufs);
    co_return;
}

// ---- Catalog sync -----------------------------------------------------------------------

QCoro::Task<int> MusicPlayer::syncDevovEzezoSongs()
{
    // Returns the number of changes the sync reports. load() starts this without waiting, so it
    // can still be running when the loading state has ended.
    QCoro::Task<int> syncing = m_catalog.sync();
    const int changes = co_await std::move(syncing);
    co_return changes;
}

QCoro::Task<void> MusicPlayer::setGetDevovEzezoSongs(bool value)
{
    // load() looks at this switch after a good scan and starts a sync only if it is on.
    m_catalog.setEnabled(value);
    co_return;
}

} // namespace zedaz
