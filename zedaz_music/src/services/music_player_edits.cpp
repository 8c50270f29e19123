// The user's own organisation of the library: playlists, favourites, given titles, the
// kind a song is filed under, removal and restore, and deleting a file. Each operation
// replaces the collection it changes, notifies, then writes its key.
#include "music_player.h"
#include "music_json.h"
#include "music_settings_keys.h"

#include "key_value_store.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace zedaz {

namespace {

QStringList sortedList(const QSet<QString>& set)
{
    QStringList list(set.begin(), set.end());
    std::sort(list.begin(), list.end());
    return list;
}

qsizetype indexOfPlaylist(const QList<Playlist>& playlists, const QString& name)
{
    for (qsizetype i = 0; i < playlists.size(); ++i) {
        if (playlists[i].name == name)
            return i;
    }
    return -1;
}

// The named playlist, appended empty when there is none yet.
Playlist& playlistNamed(QList<Playlist>& playlists, const QString& name)
{
    const qsizetype at = indexOfPlaylist(playlists, name);
    if (at >= 0)
        return playlists[at];
    playlists.append({name, {}});
    return playlists.last();
}

} // namespace

QCoro::Task<void> MusicPlayer::savePlaylists()
{
    notify();
    QList<std::pair<QString, QJsonValue>> members;
    members.reserve(m_playlists.size());
    for (const Playlist& playlist : m_playlists)
        members.append({playlist.name, QJsonArray::fromStringList(playlist.ids)});
    m_store.setText(keys::playlists, QString::fromUtf8(json::compactObject(members)));
    co_return;
}

QCoro::Task<void> MusicPlayer::createPlaylist(QString name)
{
    if (indexOfPlaylist(m_playlists, name) >= 0)
        co_return;
    QList<Playlist> playlists = m_playlists;
    playlists.append({name, {}});
    m_playlists = playlists;
    co_await savePlaylists();
}

QCoro::Task<void> MusicPlayer::deletePlaylist(QString name)
{
    QList<Playlist> playlists = m_playlists;
    const qsizetype at = indexOfPlaylist(playlists, name);
    if (at >= 0)
        playlists.removeAt(at);
    m_playlists = playlists;
    co_await savePlaylists();
}

QCoro::Task<void> MusicPlayer::addToPlaylist(QString name, Song song)
{
    QList<Playlist> playlists = m_playlists;
    Playlist& playlist = playlistNamed(playlists, name);
    if (!playlist.ids.contains(song.id()))
        playlist.ids.append(song.id());
    m_playlists = playlists;
    co_await savePlaylists();
}

QCoro::Task<void> MusicPlayer::removeFromPlaylist(QString name, Song song)
{
    QList<Playlist> playlists = m_playlists;
    playlistNamed(playlists, name).ids.removeOne(song.id());
    m_playlists = playlists;
    co_await savePlaylists();
}

QList<Song> MusicPlayer::playlist(const QString& name) const
{
    const qsizetype at = indexOfPlaylist(m_playlists, name);
    if (at < 0 || m_playlists[at].ids.isEmpty())
        return {};
    const QStringList& ids = m_playlists[at].ids;
    // Only the playlist's ids are looked up, so a short playlist costs one walk of the
    // library and no table of every song.
    const QSet<QString> wantedIds(ids.begin(), ids.end());
    QHash<QString, Song> byId;
    for (const Song& song : songs()) {
        if (wantedIds.contains(song.id()))
            byId.insert(song.id(), song); // for equal ids the later song wins
    }
    QList<Song> result;
    for (const QString& id : ids) {
        const auto found = byId.constFind(id);
        if (found != byId.cend())
            result.append(*found);
    }
    return result;
}

bool MusicPlayer::isFavourite(const Song& song) const
{
    return m_favourites.contains(song.id());
}

QCoro::Task<void> MusicPlayer::toggleFavourite(Song song)
{
    QSet<QString> favourites = m_favourites;
    if (!favourites.remove(song.id()))
        favourites.insert(song.id());
    m_favourites = favourites;
    notify();
    m_store.setTextList(keys::favourites, sortedList(m_favourites));
    co_return;
}

QCoro::Task<void> MusicPlayer::renameTitle(Song song, QString title)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        co_return;
    QHash<QString, QString> titles = m_titleOverrides;
    titles.insert(song.id(), trimmed);
    m_titleOverrides = titles;
    notify();
    QJsonObject object;
    for (auto it = m_titleOverrides.cbegin(); it != m_titleOverrides.cend(); ++it)
        object.insert(it.key(), it.value());
    m_store.setText(keys::titleOverrides, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

QCoro::Task<void> MusicPlayer::saveKinds()
{
    notify();
    m_store.setTextList(keys::soundIds, sortedList(m_soundIds));
    m_store.setTextList(keys::songIds, sortedList(m_songIds));
    m_store.setTextList(keys::videoIds, sortedList(m_videoIds));
    m_store.setTextList(keys::hidden, sortedList(m_hidden));
    co_return;
}

QCoro::Task<void> MusicPlayer::moveTo(Song song, MusicKind kind)
{
    QSet<QString> sounds = m_soundIds;
    QSet<QString> songs = m_songIds;
    QSet<QString> videos = m_videoIds;
    sounds.remove(song.id());
    songs.remove(song.id());
    videos.remove(song.id());
    switch (kind) {
    case MusicKind::song: songs.insert(song.id()); break;
    case MusicKind::sound: sounds.insert(song.id()); break;
    case MusicKind::video: videos.insert(song.id()); break;
    }
    m_soundIds = sounds;
    m_songIds = songs;
    m_videoIds = videos;
    co_await saveKinds();
}

QCoro::Task<void> MusicPlayer::removeFromLibrary(Song song)
{
    QSet<QString> hidden = m_hidden;
    hidden.insert(song.id());
    m_hidden = hidden;
    co_await saveKinds();
}

QCoro::Task<void> MusicPlayer::restoreToLibrary(Song song)
{
    QSet<QString> hidden = m_hidden;
    hidden.remove(song.id());
    m_hidden = hidden;
    co_await saveKinds();
}

QCoro::Task<void> MusicPlayer::restoreAllToLibrary()
{
    m_hidden = QSet<QString>();
    co_await saveKinds();
}

QCoro::Task<bool> MusicPlayer::deleteFromDevice(Song song)
{
    const auto path = song.path();
    if (!path)
        co_return false;
    QFile file(*path);
    if (!file.exists()) {
        qDebug().noquote() << QStringLiteral("music delete: %1: no such file").arg(*path);
        co_return false;
    }
    if (!file.remove()) {
        qDebug().noquote() << QStringLiteral("music delete: %1: %2").arg(*path, file.errorString());
        co_return false;
    }
    co_await removeFromLibrary(song);
    co_return true;
}

} // namespace zedaz
