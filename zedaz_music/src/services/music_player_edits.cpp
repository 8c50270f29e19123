// The user's own organisation of the library: playlists, favourites, given titles, the
// kind a song is filed under, removal and restore, and deleting a file. Each operation
// replaces the collection it changes, notifies, then writes its key.
#include "music_player.h"
#include "music_settings.h"

#include <QDebug>
#include <QFile>

#include <algorithm>

namespace zedaz {

namespace {

// Names are compared exactly, case included, and the first match wins. Gives -1 when there is
// none.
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
    // The returned reference points into `playlists`, so it holds only until that list is next
    // changed or goes away. Looking the name up first keeps a second entry with the same name from
    // being appended.
    const qsizetype at = indexOfPlaylist(playlists, name);
    if (at >= 0)
        return playlists[at];
    playlists.append({name, {}});
    return playlists.last();
}

} // namespace

// Expects m_playlists to hold the new lists already: listeners are notified from memory before the
// store is written.
QCoro::Task<void> MusicPlayer::savePlaylists()
{
    notify();
    settings::playlists.write(m_store, m_playlists);
    co_return;
}

QCoro::Task<void> MusicPlayer::createPlaylist(QString name)
{
    // A taken name ends the call with nothing notified or written.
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
    // An unknown name removes nothing, yet the unchanged list is still notified and written.
    if (at >= 0)
        playlists.removeAt(at);
    m_playlists = playlists;
    co_await savePlaylists();
}

QCoro::Task<void> MusicPlayer::addToPlaylist(QString name, Song song)
{
    QList<Playlist> playlists = m_playlists;
    // The reference is into the local copy, so the edit must be finished before the copy is
    // assigned to m_playlists below.
    Playlist& playlist = playlistNamed(playlists, name);
    // Keeps each id at most once in a playlist; adding a song again leaves its place as it was.
    if (!playlist.ids.contains(song.id()))
        playlist.ids.append(song.id());
    m_playlists = playlists;
    co_await savePlaylists();
}

QCoro::Task<void> MusicPlayer::removeFromPlaylist(QString name, Song song)
{
    QList<Playlist> playlists = m_playlists;
    // Taking out one occurrence is enough, as addToPlaylist() never appends an id twice.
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
    // The result follows the playlist's order, not the library's, and skips ids that songs()
    // lacks: ids a, b, c with only c and a in the library give a, c. The skipped ids stay in the
    // playlist.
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
    // remove() tells whether the id was there, so a single lookup decides between taking the
    // favourite away and adding it.
    if (!favourites.remove(song.id()))
        favourites.insert(song.id());
    m_favourites = favourites;
    notify();
    settings::favourites.write(m_store, m_favourites);
    co_return;
}

QCoro::Task<void> MusicPlayer::renameTitle(Song song, QString title)
{
    const QString trimmed = title.trimmed();
    // A blank title changes nothing, so a title given earlier stays.
    if (trimmed.isEmpty())
        co_return;
    QHash<QString, QString> titles = m_titleOverrides;
    // Replaces any title given before for this id; " Rain " is kept as "Rain". The file itself is
    // not touched.
    titles.insert(song.id(), trimmed);
    m_titleOverrides = titles;
    notify();
    settings::titleOverrides.write(m_store, m_titleOverrides);
}

QCoro::Task<void> MusicPlayer::saveKinds()
{
    // Runs before the transaction opens, so whatever listeners do during the call is not part of
    // it.
    notify();
    // A song moved from one kind to another leaves one list and joins another: both or neither.
    KeyValueStore::Transaction transaction(m_store);
    // All four sets are written whichever of them changed, because moves, removals and restores
    // share this function.
    settings::soundIds.write(m_store, m_soundIds);
    settings::songIds.write(m_store, m_songIds);
    settings::videoIds.write(m_store, m_videoIds);
    settings::hidden.write(m_store, m_hidden);
    transaction.commit();
    co_return;
}

QCoro::Task<void> MusicPlayer::moveTo(Song song, MusicKind kind)
{
    QSet<QString> sounds = m_soundIds;
    QSet<QString> songs = m_songIds;
    QSet<QString> videos = m_videoIds;
    // Clearing the id from all three sets first means the old kind need not be known and the id
    // ends in exactly one. A sound moved to video leaves `sounds` and joins `videos`, while
    // `songs` stays the same.
    sounds.remove(song.id());
    songs.remove(song.id());
    videos.remove(song.id());
    // There is no default: a new MusicKind without a case here would leave the song in none of the
    // sets.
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
    // Only hides the id. Its playlists, favourite mark, title and kind are kept, so a restore
    // brings them back with it.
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
    // A song without a path has no file to delete, so it stays in the library.
    const auto path = song.path();
    if (!path)
        co_return false;
    QFile file(*path);
    if (!file.exists()) {
        qDebug().noquote() << QStringLiteral("music delete: %1: no such file").arg(*path);
        co_return false;
    }
    // The file is deleted outright. On failure the song is not hidden, so it remains listed.
    if (!file.remove()) {
        qDebug().noquote() << QStringLiteral("music delete: %1: %2").arg(*path, file.errorString());
        co_return false;
    }
    // Hidden only once the file is gone; the id then stays in m_hidden until a restore takes it
    // out.
    co_await removeFromLibrary(song);
    co_return true;
}

} // namespace zedaz
