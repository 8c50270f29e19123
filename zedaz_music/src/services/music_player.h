#pragma once
// The one music service: the library (scan, settings, views, edits), playback and queue,
// sound settings and catalog sync. Screens read its state and views and call its operations;
// every operation that changes what a screen shows ends by emitting changed(), which listeners
// receive synchronously (direct connections) in the order they connected. UI thread only;
// blocking work (the scan) runs on background workers that share no state with the service.
//
// The implementation is split by concern: music_player.cpp (core), _settings, _scan, _views,
// _edits, _playback, _queue, _sound and _sync.

#include "queue_record_writer.h"
#include "song.h"

#include <QCoro/QCoroTask>

#include <QFuture>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace zedaz {

class CatalogClient;
class KeyValueStore;
class PlatformAudioPlayer;
struct SongRanks;

// A named playlist: song ids in playlist order.
struct Playlist {
    QString name;
    QStringList ids;

    bool operator==(const Playlist&) const = default;
};

class MusicPlayer : public QObject {
    Q_OBJECT

public:
    // A service over the given store; the program uses instance(). Tests make their own,
    // and a second one over the same store file sees what the first one wrote.
    explicit MusicPlayer(KeyValueStore& store, QObject* parent = nullptr);
    ~MusicPlayer() override;

    // The program's service over KeyValueStore::instance(), made on first use, never freed.
    static MusicPlayer& instance();

    // ---- Library state -----------------------------------------------------------------
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    bool accessDenied() const { return m_accessDenied; }
    const QStringList& folders() const { return m_folders; }
    const QStringList& excluded() const { return m_excluded; }
    bool duckOnNotifications() const { return m_duckOnNotifications; }
    bool silenceNotifications() const { return m_silenceNotifications; }

    // The current song: queue()[order[index]] when index lies within the play order.
    std::optional<Song> current() const;
    // The user's choice first, then a video extension, then the sound rules.
    MusicKind kindOf(const Song& song) const;

    // Operations that run asynchronously take their arguments by value: a task may outlive
    // the caller's objects.

    // ---- Scan and file intake ----------------------------------------------------------
    struct ScanResult {
        QList<Song> songs;
        QString error; // empty unless the scan failed as a whole
        // The operating system refused to let the player look at a chosen folder. On the
        // desktop this is how the platform withholds access to media.
        bool refused = false;
    };

    // Reads the settings (first time only), scans, restores the queue (first time only)
    // and starts the catalog sync. A call while a load runs returns at once.
    QCoro::Task<void> load();
    QCoro::Task<void> loadFirst();
    QCoro::Task<void> setFolders(QStringList folders);
    QCoro::Task<void> setExcluded(QStringList excluded);
    // Asks the user for audio files and adds them for this run; gives how many were picked.
    QCoro::Task<int> addFiles();
    // The user's Music folder with the platform's separator.
    static QString musicFolder();
    // Lists the media files below the folders without following links. Any thread; blocking.
    static ScanResult scan(const QStringList& folders);

    // ---- Views, orderings and search ---------------------------------------------------
    // Views are built on demand and kept until what they depend on changes.
    QList<Song> songs() const;
    QList<Song> musicSongs() const;
    QList<Song> sounds() const;
    QList<Song> videos() const;
    QList<Song> favouriteSongs() const;
    QList<Song> hiddenSongs() const;
    QString titleOf(const Song& song) const;
    int timesPlayed(const Song& song) const;
    // Keeps the songs whose title, artist or album holds the trimmed query (any case), sorted
    // by the order with this service's play counts.
    QList<Song> arranged(const QList<Song>& songs, SongOrder order, const QString& query) const;
    // Whether arranged() keeps the song for `query`, already trimmed and lower-cased.
    static bool matchesSearch(const Song& song, QStringView query);
    // Negative, zero or positive, as `a` sorts before, with or after `b`.
    std::function<int(const Song& a, const Song& b)> comparer(SongOrder order) const;
    // The path lies in the folder or is the folder, in any letter case and separator style.
    static bool under(const QString& path, const QString& folder);

    // ---- Playlists, favourites and library edits ---------------------------------------
    const QList<Playlist>& playlists() const { return m_playlists; }
    QCoro::Task<void> createPlaylist(QString name);
    QCoro::Task<void> deletePlaylist(QString name);
    QCoro::Task<void> addToPlaylist(QString name, Song song);
    QCoro::Task<void> removeFromPlaylist(QString name, Song song);
    // The visible songs of the playlist, in playlist order.
    QList<Song> playlist(const QString& name) const;
    QCoro::Task<void> toggleFavourite(Song song);
    bool isFavourite(const Song& song) const;
    QCoro::Task<void> renameTitle(Song song, QString title);
    QCoro::Task<void> moveTo(Song song, MusicKind kind);
    QCoro::Task<void> removeFromLibrary(Song song);
    QCoro::Task<void> restoreToLibrary(Song song);
    QCoro::Task<void> restoreAllToLibrary();
    // Deletes the file and removes the song from the library; false when nothing was deleted.
    QCoro::Task<bool> deleteFromDevice(Song song);

    // ---- Playback and queue ------------------------------------------------------------
    const QList<Song>& queue() const { return m_queue; }
    int index() const { return m_index; }
    bool playing() const { return m_playing; }
    std::chrono::milliseconds position() const { return m_position; }
    std::chrono::milliseconds duration() const { return m_duration; }
    PlayMode mode() const { return m_mode; }

    // Replaces the queue with the songs in their given order and plays from `start`
    // (clamped); an empty list changes nothing.
    QCoro::Task<void> playQueue(QList<Song> songs, int start = 0);
    // Play or pause. Starts the visible library when nothing is current, and a restored
    // queue at its saved position without counting a play.
    QCoro::Task<void> toggle();
    // The next song by the play mode; random picks any other entry of the queue.
    QCoro::Task<void> next();
    // The entry before in the play order within the first 3 s of a song, else its start.
    QCoro::Task<void> previous();
    QCoro::Task<void> seek(std::chrono::milliseconds position);
    // Seeks by `delta`, kept within zero and the known length.
    QCoro::Task<void> seekBy(std::chrono::milliseconds delta);
    // Stops both backends and empties the queue.
    QCoro::Task<void> stop();
    // Plays entry `i` of the play order; out of range does nothing.
    QCoro::Task<void> jumpTo(int i);
    QCoro::Task<void> setMode(PlayMode mode);

    // Queue edits keep the current song current and do nothing for positions (in the play
    // order) that are out of range.
    // Plays the song next, after the current one; plays it alone when nothing is current.
    QCoro::Task<void> addToQueue(Song song);
    void moveInQueue(int from, int to);
    // Removing the current entry plays the one that takes its place; the last one stops.
    QCoro::Task<void> removeFromQueue(int i);
    void clearUpNext();
    // The current entry first, then the others (played ones included) in random order.
    void shuffleQueue();
    void sortQueue(SongOrder order, bool reversed);
    void reverseQueue();
    // Every entry in play order.
    QList<Song> playOrder() const;
    // The positions in queue() of the entries in play order. A caller that keeps a copy can
    // tell a change of the play order from a new address: a change never writes into a list
    // that is shared.
    const QList<int>& playPositions() const { return m_order; }
    // The entries after the current one, in play order.
    QList<Song> upNext() const;

    // Saves at once what waits for its timer (the queue record with the current position)
    // and returns when it is written or has failed for good; for the end of the run.
    void savePending();

    // ---- Sound settings ----------------------------------------------------------------
    bool eqOn() const { return m_eqOn; }
    const QList<int>& eqLevels() const { return m_eqLevels; }
    int amplifyMb() const { return m_amplifyMb; }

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
    // The song's own settings when it has them, else the global ones.
    SongSound soundFor(const Song& song) const;
    bool hasOwnSound(const Song& song) const;
    // Whether the settings are heard for the song: it plays on the engine.
    bool soundSettingsWorkFor(const Song& song) const;
    // Gives the song own settings, starting from those in force for it; amplify is clamped.
    QCoro::Task<void> setSongSound(Song song, std::optional<int> amplifyMb = std::nullopt,
                                   std::optional<QList<int>> levels = std::nullopt,
                                   std::optional<bool> on = std::nullopt);
    // The song follows the global settings again.
    QCoro::Task<void> resetSongSound(Song song);

    // ---- Catalog sync ------------------------------------------------------------------
    bool getDevovEzezoSongs() const { return m_getDevovEzezoSongs; }
    // The downloaded catalog songs, in the order they came.
    const QList<Song>& devovEzezoSongs() const { return m_suiteSongs; }
    // Number of changes; 0 when switched off or nothing changed; -1 on failure. One sync
    // runs at a time: a call while one runs waits for it and gets its result.
    QCoro::Task<int> syncDevovEzezoSongs();
    // Switching off only stops future downloads; downloaded songs stay in the library.
    QCoro::Task<void> setGetDevovEzezoSongs(bool value);
    // The name key of a path, file name or title: "C:\Music\My  Song (2).MP3" -> "my song".
    static QString sameSong(const QString& name);
    // The catalog server (the build's address unless set) and the application-support
    // folder that holds the download folder (the per-user one unless set).
    void setCatalog(const QUrl& base, const QString& supportFolder = QString());
    QUrl catalogBase() const;
    QString downloadFolder() const;

signals:
    void changed();

private:
    void notify() { emit changed(); }

    // ---- Settings ----------------------------------------------------------------------
    // Reads every stored setting once per run; a failure text when a key held a value of
    // the wrong type (the fields read before it keep their values).
    QCoro::Task<std::optional<QString>> readSettings();
    static QHash<QString, qint64> readCounts(const KeyValueStore& store, const QString& key);

    // ---- Views -------------------------------------------------------------------------
    struct ViewCache;
    bool wanted(const Song& song) const;
    const ViewCache& views() const;
    // Takes the sort ranks that the load computed off the UI thread for these songs.
    void adoptRanks(const QList<Song>& library, const QList<Song>& added, const QList<Song>& suite,
                    const std::vector<SongRanks>& ranks);
    // Ranks the songs of the library, the added files and the downloads on the background
    // worker and takes the ranks if those lists are still the same, so the first sorted view
    // after they changed costs the UI thread no text comparisons.
    QCoro::Task<void> rankInBackground();

    // ---- Edits -------------------------------------------------------------------------
    QCoro::Task<void> savePlaylists();
    QCoro::Task<void> saveKinds();

    // ---- Playback and queue ------------------------------------------------------------
    QCoro::Task<void> playCurrent(bool count = true);
    // The end of a song on either backend: goes on by the play mode.
    QCoro::Task<void> finished();
    QCoro::Task<void> countPlay(Song song);
    // The platform audio player with its four subscriptions, made on first use.
    PlatformAudioPlayer& audio();
    // The 500 ms position poll of the engine.
    void tickEngine();
    void engineTicked();
    void stopTicker();
    QCoro::Task<void> restoreQueue();
    void keepQueueSoon();
    QCoro::Task<void> keepQueue();
    // The "music.queue" record of the current state: {"ids":[...],"at":n,"ms":n}.
    QueueSnapshot queueSnapshot() const;

    // ---- Sound settings ----------------------------------------------------------------
    SongSound defaults() const;
    QCoro::Task<void> saveSongSound();
    QCoro::Task<void> sendSoundSettings();

    // ---- Catalog sync ------------------------------------------------------------------
    QCoro::Task<int> runSync();
    QHash<QString, QStringList> filesByName() const;
    QCoro::Task<std::optional<QString>> md5Of(QString path);
    QCoro::Task<bool> anyIs(QStringList paths, QString md5);
    CatalogClient& catalog();
    QString supportFolder() const;

    // ---- State -------------------------------------------------------------------------
    KeyValueStore& m_store;

    // Library
    bool m_loading = false;
    bool m_loaded = false;
    bool m_accessDenied = false;
    QList<Song> m_library;
    QList<Song> m_added;
    QList<Song> m_suiteSongs;
    QStringList m_folders;
    QStringList m_excluded;
    bool m_settingsRead = false;
    bool m_duckOnNotifications = true;
    bool m_silenceNotifications = false;

    // Playback and queue
    QList<Song> m_queue;
    QList<int> m_order;
    int m_index = -1;
    bool m_playing = false;
    std::chrono::milliseconds m_position{0};
    std::chrono::milliseconds m_duration{0};
    PlayMode m_mode = PlayMode::inOrder;
    std::optional<std::chrono::milliseconds> m_resumeAt;
    bool m_onEngine = false;
    PlatformAudioPlayer* m_player = nullptr;
    QList<QMetaObject::Connection> m_subscriptions;
    QTimer* m_ticker = nullptr;
    QHash<QString, qint64> m_plays;
    QHash<QString, qint64> m_lastPlayed;
    // The queue as last handed to the writer, and the record restored at start.
    std::optional<QueueSnapshot> m_keptSnapshot;
    std::optional<QString> m_restoredRecord;
    QTimer* m_keepTimer = nullptr;
    bool m_queueRestored = false;
    std::shared_ptr<QueueRecordWriter> m_queueWriter; // made at the first save
    quint64 m_starts = 0; // counts song starts and stops; tells a late end of a song apart

    // Playlists, favourites and library edits
    QSet<QString> m_soundIds;
    QSet<QString> m_songIds;
    QSet<QString> m_videoIds;
    QSet<QString> m_hidden;
    QSet<QString> m_favourites;
    QList<Playlist> m_playlists;
    QHash<QString, QString> m_titleOverrides;

    // Sound settings
    bool m_eqOn = false;
    QList<int> m_eqLevels;
    int m_amplifyMb = 0;
    QHash<QString, SongSound> m_songSounds;
    std::optional<SongSound> m_currentSound;
    std::optional<EqualizerInfo> m_equalizerInfo;

    // Catalog sync
    bool m_getDevovEzezoSongs = true;
    QHash<QString, qint64> m_suiteSizes;
    QHash<QString, QString> m_md5Cache;
    std::shared_ptr<CatalogClient> m_catalog;
    QString m_supportFolder;
    std::optional<QFuture<int>> m_runningSync;

    // Views built from the state above (see music_player_views.cpp).
    mutable std::unique_ptr<ViewCache> m_viewCache;
};

} // namespace zedaz
