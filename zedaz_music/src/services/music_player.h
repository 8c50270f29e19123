#pragma once
// The one music service the screens call and listen to. It owns small widget-free parts, each of
// which can be used and tested alone, and hands them out read-only:
//   library()       Library: the songs and the user's organisation of them, play counts
//                   (library/library.h)
//   views()         LibraryViews: the visible views, orderings and search (views/library_views.h)
//   queue()         PlayQueue: the queue, its order and current entry, and its record
//                   (queue/play_queue.h)
//   playback()      Playback: the transport over one playback backend interface
//                   (playback/playback.h)
//   sound()         SoundSettings: equaliser, amplify and notification settings
//                   (sound/sound_settings.h)
//   outputVolume()  OutputVolume: the player's own volume on both backends
//                   (playback/output_volume.h)
//   levelling()     Levelling: even loudness, the songs' loudness found and their gains
//                   (sound/levelling.h)
//   catalog()       CatalogSync: the download of the maker's catalog songs
//                   (catalog/catalog_sync.h)
//   follower()      LibraryFollower: the songs' details from their tags, and following the
//                   folders (details/library_follower.h)
//
// How it is used:
// - Read state from the part that holds it: music.views().songs(), music.queue().current(),
//   music.playback().position(), music.sound().eqOn(). Code that only works with what a part
//   gives (songs, orders, levels) includes that part's header rather than this one.
// - Change state through the front. Its operations keep the parts in step, do the work that
//   spans them (the load, taking files in, a song starting, the queue's end) and report what
//   changed; the parts are handed out const so that no change goes around the reports.
// - Listen to the front's typed signals, each for what it names (the library, the queue,
//   playback, the position, the sound, the load, the catalog). Every operation that changes what
//   a screen shows ends by emitting the signal of what it changed, which listeners receive
//   synchronously (direct connections) in the order they connected. A screen connects to what it
//   shows, so playing on wakes only what shows the position.
// UI thread only; blocking work (the scan, ranking, MD5s) runs on background workers that share no
// state with the service.

#include "catalog/catalog_sync.h"
#include "details/library_follower.h"
#include "library/library.h"
#include "library/song.h"
#include "playback/output_volume.h"
#include "playback/playback.h"
#include "playlists/playlist_intake.h"
#include "queue/play_queue.h"
#include "sound/levelling.h"
#include "sound/sound_settings.h"
#include "views/library_views.h"

#include <QCoro/QCoroTask>

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

namespace zedaz {

class EngineMusic;
class KeyValueStore;
class PlaybackBackend;

class MusicPlayer : public QObject {
    Q_OBJECT

public:
    // A service over the given store, the process-wide engine adapter and a platform audio
    // player of its own; the program uses instance(). Tests make their own, and a second one
    // over the same store file sees what the first one wrote.
    explicit MusicPlayer(KeyValueStore& store, QObject* parent = nullptr);
    // A service over the given store and engine adapter, and the given platform backend (or
    // one of its own when none is given).
    MusicPlayer(KeyValueStore& store, EngineMusic& engine, PlaybackBackend* platform, QObject* parent = nullptr);
    ~MusicPlayer() override;

    // The program's service over KeyValueStore::instance(), made on first use, never freed.
    static MusicPlayer& instance();

    // ---- The parts, read-only -----------------------------------------------------------
    const Library& library() const { return m_library; }
    const LibraryViews& views() const { return m_views; }
    const PlayQueue& queue() const { return m_queue; }
    const Playback& playback() const { return m_playback; }
    const SoundSettings& sound() const { return m_sound; }
    const OutputVolume& outputVolume() const { return m_volume; }
    const Levelling& levelling() const { return m_levelling; }
    const CatalogSync& catalog() const { return m_catalog; }
    const LibraryFollower& follower() const { return m_follower; }

    // ---- Loading ------------------------------------------------------------------------
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    bool accessDenied() const { return m_accessDenied; }

    // Operations that run asynchronously take their arguments by value: a task may outlive
    // the caller's objects.

    // ---- Scan and file intake ----------------------------------------------------------
    // Reads the settings (first time only), scans, restores the queue (first time only)
    // and starts the catalog sync. A call while a load runs returns at once.
    QCoro::Task<void> load();
    QCoro::Task<void> loadFirst();
    QCoro::Task<void> setFolders(QStringList folders);
    QCoro::Task<void> setExcluded(QStringList excluded);
    // Asks the user for audio files and adds them for this run; gives how many were picked.
    QCoro::Task<int> addFiles();
    // Takes in files and folders handed over by the desktop (dropped on the window, given on
    // the command line) as picked files are taken in: every file with a media extension, and
    // every media file below each folder by the scan's rules, added for this run. Anything
    // else is skipped and logged. Notifies when something was added; gives the songs taken in,
    // in the given order. With `reuseKnown`, a file the library already holds is not added
    // again: its song is given instead.
    QCoro::Task<QList<Song>> takeIn(QStringList paths, bool reuseKnown = false);
    // What openFiles() took in: the songs in the given order, each playlist file's entries in
    // its place, and each playlist file among the paths with what was found of it.
    struct OpenedFiles {
        QList<Song> songs;
        QList<PlaylistIntake> playlists;
        // Each given file that could not be opened, with why (whyNotTakenIn()).
        QList<std::pair<QString, QString>> notOpened;
    };
    // As takeIn(paths, true), with playlist files (m3u, m3u8, pls, xspf) taken in by the
    // entries found in them, in their order; the music folders serve to find Windows paths.
    QCoro::Task<OpenedFiles> openFiles(QStringList paths);

    // ---- Following the folders ---------------------------------------------------------
    // Follows the scanned folders between loads; each load starts it anew. Tests and benches
    // tune how it watches.
    FolderWatcher& folderWatcher() { return m_follower.watcher(); }

    // ---- Playlists, favourites and library edits ---------------------------------------
    QCoro::Task<void> createPlaylist(QString name);
    QCoro::Task<void> deletePlaylist(QString name);
    QCoro::Task<void> addToPlaylist(QString name, Song song);
    QCoro::Task<void> removeFromPlaylist(QString name, Song song);
    QCoro::Task<void> toggleFavourite(Song song);
    QCoro::Task<void> renameTitle(Song song, QString title);
    QCoro::Task<void> moveTo(Song song, MusicKind kind);
    QCoro::Task<void> removeFromLibrary(Song song);
    QCoro::Task<void> restoreToLibrary(Song song);
    QCoro::Task<void> restoreAllToLibrary();
    // Deletes the file and removes the song from the library; false when nothing was deleted.
    QCoro::Task<bool> deleteFromDevice(Song song);

    // A playlist file read into a new playlist named after the file (its name without the
    // extension, made unique with " (2)", " (3)", ...), holding each song found once, in the
    // file's order; songs the library lacks are taken in for this run. No playlist is made
    // when none of its songs was found: `name` is then empty.
    struct PlaylistImport {
        QString name;
        qsizetype songs = 0; // in the playlist made
        PlaylistIntake intake;
    };
    QCoro::Task<PlaylistImport> importPlaylist(QString path);
    // The visible songs of the playlist written to `path`: XSPF when its extension is .xspf,
    // else M3U8. Songs without a file (catalog songs not downloaded) are left out and
    // counted. The file is replaced whole or not at all.
    struct PlaylistExport {
        qsizetype written = 0;
        qsizetype leftOut = 0;
        QString error; // empty on success
    };
    QCoro::Task<PlaylistExport> exportPlaylist(QString name, QString path);

    // ---- Playback and queue ------------------------------------------------------------
    // Replaces the queue with the songs in their given order and plays from `start`
    // (clamped); an empty list changes nothing.
    QCoro::Task<void> playQueue(QList<Song> songs, int start = 0);
    // Play or pause. Starts the visible library when nothing is current, and a restored
    // queue at its saved position without counting a play.
    QCoro::Task<void> toggle();
    // The next song by the play mode; random picks any other entry of the queue.
    QCoro::Task<void> next();
    // The entry before in the play order within the first 3 s of a song, else its start (a
    // jump, reported by seeked()).
    QCoro::Task<void> previous();
    QCoro::Task<void> seek(std::chrono::milliseconds position);
    // Seeks by `delta`, kept within zero and the known length.
    QCoro::Task<void> seekBy(std::chrono::milliseconds delta);
    // Stops playback and empties the queue.
    QCoro::Task<void> stop();
    // Plays entry `i` of the play order; out of range does nothing.
    QCoro::Task<void> jumpTo(int i);
    QCoro::Task<void> setMode(PlayMode mode);

    // Queue edits keep the current song current and do nothing for positions (in the play
    // order) that are out of range.
    // Plays the song next, after the current one; plays it alone when nothing is current.
    QCoro::Task<void> addToQueue(Song song);
    // Puts the songs right after the current entry, in their order, and plays the first of
    // them now; plays them as the queue when nothing is current. An empty list does nothing.
    QCoro::Task<void> playNow(QList<Song> songs);
    void moveInQueue(int from, int to) { m_queue.move(from, to); }
    // Removing the current entry plays the one that takes its place; the last one stops.
    QCoro::Task<void> removeFromQueue(int i);
    void clearUpNext() { m_queue.clearUpNext(); }
    // The current entry first, then the others (played ones included) in random order.
    void shuffleQueue() { m_queue.shuffle(); }
    void sortQueue(SongOrder order, bool reversed) { m_queue.sort(m_views.comparer(order), reversed); }
    void reverseQueue() { m_queue.reverse(); }

    // Saves at once what waits for its timer (the queue record with the current position)
    // and returns when it is written or has failed for good; for the end of the run.
    void savePending() { m_queue.savePending(); }

    // ---- Sound settings ----------------------------------------------------------------
    // The eight bands, their range and the preset names (equalizerInfo() keeps it).
    QCoro::Task<EqualizerInfo> equalizer();
    QCoro::Task<EqualizerInfo> equalizerInfo();
    // The levels of preset `i`, or an empty list when out of range.
    QCoro::Task<QList<int>> presetLevels(int i);
    // How a change of the global sound settings is kept. `live` is for a control that is
    // being dragged: the change is shown and heard at once but not written to the store,
    // and the caller ends the drag with a `stored` change of the final value.
    enum class SoundWrite { stored, live };
    // Global levels in millibels, stored as given; `on` switches the equaliser when given.
    QCoro::Task<void> setEqualizer(QList<int> levels, std::optional<bool> on = std::nullopt,
                                   SoundWrite write = SoundWrite::stored);
    // Global amplify, clamped to 0..1500 millibels.
    QCoro::Task<void> setAmplify(int mb, SoundWrite write = SoundWrite::stored);
    // The volume, clamped to 0..100 percent; heard at once on either backend.
    QCoro::Task<void> setVolume(int percent, SoundWrite write = SoundWrite::stored);
    // Whether the settings are heard for the song: it plays on the engine (its format is one our
    // engine takes, and opening it did not fail this run).
    bool soundSettingsWorkFor(const Song& song) const
    {
        return SoundSettings::workFor(song) && !m_playback.engineRefused(song);
    }
    // Gives the song own settings, starting from those in force for it; amplify is clamped.
    QCoro::Task<void> setSongSound(Song song, std::optional<int> amplifyMb = std::nullopt,
                                   std::optional<QList<int>> levels = std::nullopt,
                                   std::optional<bool> on = std::nullopt);
    // The song follows the global settings again.
    QCoro::Task<void> resetSongSound(Song song);

    // ---- Even loudness -----------------------------------------------------------------
    // Switching on measures the songs that need it (once the details have settled).
    QCoro::Task<void> setLevelOn(bool on);
    QCoro::Task<void> setLevelPerAlbum(bool perAlbum);
    // Clamped to the range on offer.
    QCoro::Task<void> setLevelTarget(int lufs);

    // ---- Catalog sync ------------------------------------------------------------------
    // Number of changes; 0 when switched off or nothing changed; -1 on failure. One sync
    // runs at a time: a call while one runs waits for it and gets its result.
    QCoro::Task<int> syncDevovEzezoSongs();
    // Switching off only stops future downloads; downloaded songs stay in the library.
    QCoro::Task<void> setGetDevovEzezoSongs(bool value);
    // The catalog server (the build's address unless set) and the application-support
    // folder that holds the download folder (the per-user one unless set).
    void setCatalog(const QUrl& base, const QString& supportFolder = QString())
    {
        m_catalog.setCatalog(base, supportFolder);
    }

signals:
    // Emitted just before libraryChanged() when the folders' follower changed the song lists by
    // a few records: the records it took out and put in. A list of songs may follow it in place.
    void songsChanged(const zedaz::SongsChange& change);
    // The songs, their details, kinds, titles, favourites, playlists, play counts, the
    // folders, or the progress of reading the songs' details.
    void libraryChanged();
    // The queue's songs, its play order or its current entry.
    void queueChanged();
    // Playing or paused, a song started (the current entry may have moved) or ended, its
    // length, the play mode.
    void playbackChanged();
    // The position moved: by playing on (the tick) or by a seek. Sent alone.
    void positionChanged(std::chrono::milliseconds position);
    // Equaliser, amplify, volume, a song's own sound, even loudness.
    void soundChanged();
    // A load started or ended (loading(), loaded(), accessDenied()).
    void loadChanged();
    // The catalog switch, or the downloaded catalog songs (libraryChanged() follows those).
    void catalogChanged();
    // Follows every one of the signals above but positionChanged(), for a listener that
    // follows everything the service holds.
    void changed();
    // The position jumped to `position` by a seek (from any caller), not by playing on.
    void seeked(std::chrono::milliseconds position);

private:
    // Sends the part's signal, then changed().
    void report(void (MusicPlayer::*what)())
    {
        emit(this->*what)();
        emit changed();
    }
    // Reads every part's stored settings once per run; a failure text when a key held a
    // value of the wrong type (the fields read before it keep their values).
    std::optional<QString> readSettings();
    // A song starts: its play is counted (unless it resumes a restored queue) and its sound
    // settings come into force.
    void songStarting(const Song& song, bool counted);
    // The gains of the levelling may have changed: the current song's sound and a prepared next
    // song's follow.
    void levelsMoved();
    // What takeIn() and openFiles() share: finds the paths' files on a worker (playlists
    // expanded when `playlists`), takes in those the library lacks and notifies.
    QCoro::Task<OpenedFiles> takeInPaths(QStringList paths, bool reuseKnown, bool playlists);

    KeyValueStore& m_store;
    std::unique_ptr<PlaybackBackend> m_ownPlatform; // when no platform backend was handed in
    OutputVolume m_volume;
    Library m_library;
    LibraryViews m_views;
    SoundSettings m_sound;
    PlayQueue m_queue;
    Playback m_playback;
    CatalogSync m_catalog;
    LibraryFollower m_follower;
    Levelling m_levelling;

    bool m_loading = false;
    bool m_loaded = false;
    bool m_accessDenied = false;
    bool m_settingsRead = false;
    std::optional<EqualizerInfo> m_equalizerInfo;
};

} // namespace zedaz
