#pragma once
// The one music service: the library (scan, settings, views, edits), playback and queue,
// sound settings and catalog sync. Screens read its state and views and call its operations;
// every operation that changes what a screen shows ends by emitting changed(), which listeners
// receive synchronously (direct connections) in the order they connected. UI thread only;
// blocking work (the scan) runs on background workers that share no state with the service.
//
// The implementation is split by concern: music_player.cpp (core), _settings, _scan, _views,
// _edits, _playback, _queue, _sound and _sync.

#include "song.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace zedaz {

class KeyValueStore;
class PlatformAudioPlayer;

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

    // ---- Scan and file intake ----------------------------------------------------------
    struct ScanResult {
        QList<Song> songs;
        QString error; // empty unless the scan failed as a whole
    };

    // Reads the settings (first time only), scans, restores the queue (first time only)
    // and starts the catalog sync. A call while a load runs returns at once.
    QCoro::Task<void> load();
    QCoro::Task<void> loadFirst();
    QCoro::Task<void> setFolders(const QStringList& folders);
    QCoro::Task<void> setExcluded(const QStringList& excluded);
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
    // Negative, zero or positive, as `a` sorts before, with or after `b`.
    std::function<int(const Song& a, const Song& b)> comparer(SongOrder order) const;
    // The path lies in the folder or is the folder, in any letter case and separator style.
    static bool under(const QString& path, const QString& folder);

    // ---- Playlists, favourites and library edits ---------------------------------------
    const QList<Playlist>& playlists() const { return m_playlists; }
    QCoro::Task<void> createPlaylist(const QString& name);
    QCoro::Task<void> deletePlaylist(const QString& name);
    QCoro::Task<void> addToPlaylist(const QString& name, const Song& song);
    QCoro::Task<void> removeFromPlaylist(const QString& name, const Song& song);
    // The visible songs of the playlist, in playlist order.
    QList<Song> playlist(const QString& name) const;
    QCoro::Task<void> toggleFavourite(const Song& song);
    bool isFavourite(const Song& song) const;
    QCoro::Task<void> renameTitle(const Song& song, const QString& title);
    QCoro::Task<void> moveTo(const Song& song, MusicKind kind);
    QCoro::Task<void> removeFromLibrary(const Song& song);
    QCoro::Task<void> restoreToLibrary(const Song& song);
    QCoro::Task<void> restoreAllToLibrary();
    // Deletes the file and removes the song from the library; false when nothing was deleted.
    QCoro::Task<bool> deleteFromDevice(const Song& song);

    // ---- Playback and queue ------------------------------------------------------------
    const QList<Song>& queue() const { return m_queue; }
    int index() const { return m_index; }
    bool playing() const { return m_playing; }
    std::chrono::milliseconds position() const { return m_position; }
    std::chrono::milliseconds duration() const { return m_duration; }
    PlayMode mode() const { return m_mode; }

    // ---- Sound settings ----------------------------------------------------------------
    bool eqOn() const { return m_eqOn; }
    const QList<int>& eqLevels() const { return m_eqLevels; }
    int amplifyMb() const { return m_amplifyMb; }

    // ---- Catalog sync ------------------------------------------------------------------
    bool getDevovEzezoSongs() const { return m_getDevovEzezoSongs; }
    // Number of changes; 0 when switched off or nothing changed; -1 on failure.
    QCoro::Task<int> syncDevovEzezoSongs();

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

    // ---- Edits -------------------------------------------------------------------------
    QCoro::Task<void> savePlaylists();
    QCoro::Task<void> saveKinds();

    // ---- Playback and queue ------------------------------------------------------------
    QCoro::Task<void> restoreQueue();
    void keepQueueSoon();

    // ---- Sound settings ----------------------------------------------------------------
    QCoro::Task<void> sendSoundSettings();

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
    QString m_keptQueue;
    QTimer* m_keepTimer = nullptr;
    bool m_queueRestored = false;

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

    // Views built from the state above (see music_player_views.cpp).
    mutable std::unique_ptr<ViewCache> m_viewCache;
};

} // namespace zedaz
