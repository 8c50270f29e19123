#pragma once
// The library's records: the songs the scan found, the files the user added for this run and
// the downloaded catalog songs; the user's organisation of them (the kind each is filed under,
// hidden songs, favourites, playlists, given titles, excluded folders) and how often and when
// each one played. Every edit replaces the collection it changes, reports the change, then
// writes its setting, so a collection handed out never changes. UI thread only.
//
// Filling it: scanFolders() (library_scan.h) lists the files below the music folders on any
// thread; setScanned() takes the result, addFiles() takes files the user picked, and
// setCatalogSongs() takes what the catalog sync downloaded.

#include "library/setting_codecs.h"
#include "library/song.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zedaz {

class KeyValueStore;

class Library {
public:
    // `changed` is called after every edit, before its setting is written.
    Library(KeyValueStore& store, std::function<void()> changed);

    // Reads the stored organisation and counts. Values kept as JSON texts are read leniently
    // (anything unreadable starts empty); any other key that holds a value of the wrong type
    // ends the reading there and is named in the returned failure text.
    std::optional<QString> readSettings();

    // ---- Records -------------------------------------------------------------------------
    const QList<Song>& scanned() const { return m_scanned; }
    const QList<Song>& added() const { return m_added; }
    const QList<Song>& catalogSongs() const { return m_catalogSongs; }
    void setScanned(QList<Song> songs) { m_scanned = std::move(songs); }
    void addFiles(const QList<Song>& songs);
    // New records of the same added songs (their details came), in the same places.
    void setAdded(QList<Song> songs) { m_added = std::move(songs); }
    void setCatalogSongs(QList<Song> songs) { m_catalogSongs = std::move(songs); }

    // ---- Folders ---------------------------------------------------------------------------
    const QStringList& folders() const { return m_folders; }
    const QStringList& excluded() const { return m_excluded; }
    void setFolders(QStringList folders);
    void setExcluded(QStringList excluded);

    // ---- Kinds and hidden songs ------------------------------------------------------------
    // The user's choice first, then a video extension, then the sound rules.
    MusicKind kindOf(const Song& song) const;
    const QSet<QString>& soundIds() const { return m_soundIds; }
    const QSet<QString>& songIds() const { return m_songIds; }
    const QSet<QString>& videoIds() const { return m_videoIds; }
    const QSet<QString>& hidden() const { return m_hidden; }
    void moveTo(const Song& song, MusicKind kind);
    void hide(const Song& song);
    void restore(const Song& song);
    void restoreAll();
    // Deletes the file and hides the song; false (and logged) when nothing was deleted.
    bool deleteFromDevice(const Song& song);

    // ---- Favourites, playlists and titles -------------------------------------------------
    // In the order they were marked.
    const OrderedIds& favourites() const { return m_favourites; }
    bool isFavourite(const Song& song) const { return m_favourites.contains(song.id()); }
    void toggleFavourite(const Song& song);
    const QList<Playlist>& playlists() const { return m_playlists; }
    void createPlaylist(const QString& name);
    void deletePlaylist(const QString& name);
    void addToPlaylist(const QString& name, const Song& song);
    void removeFromPlaylist(const QString& name, const Song& song);
    // Adds a playlist of the ids in their order under a name no playlist has: `name`, else
    // `name` (2), (3), ... Gives the name it took.
    QString addPlaylist(const QString& name, const QStringList& ids);
    QString titleOf(const Song& song) const;
    // A title that is empty once trimmed changes nothing.
    void renameTitle(const Song& song, const QString& title);

    // ---- Plays -----------------------------------------------------------------------------
    const QHash<QString, qint64>& plays() const { return m_plays; }
    const QHash<QString, qint64>& lastPlayed() const { return m_lastPlayed; }
    int timesPlayed(const Song& song) const { return static_cast<int>(m_plays.value(song.id(), 0)); }
    // One more play, now. Written without a report: the start of the song reports it.
    void countPlay(const Song& song);

private:
    void saveKinds();
    void savePlaylists();

    KeyValueStore& m_store;
    std::function<void()> m_changed;

    QList<Song> m_scanned;
    QList<Song> m_added;
    QList<Song> m_catalogSongs;
    QStringList m_folders;
    QStringList m_excluded;
    QSet<QString> m_soundIds;
    QSet<QString> m_songIds;
    QSet<QString> m_videoIds;
    QSet<QString> m_hidden;
    OrderedIds m_favourites;
    QList<Playlist> m_playlists;
    QHash<QString, QString> m_titleOverrides;
    QHash<QString, qint64> m_plays;
    QHash<QString, qint64> m_lastPlayed;
};

} // namespace zedaz
