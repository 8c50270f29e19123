/*
 * Keeps the user's organisation of the songs in memory and mirrors it in a key-value store.
 * readSettings() fills the members, and an edit then changes a member and writes that whole
 * collection back under its key. So readSettings() has to run before the first edit, or the edit
 * would replace the stored collection with a nearly empty one. Changes to kinds and hidden songs
 * end in saveKinds(), changes to playlists in savePlaylists(). Songs are referred to by id, so a
 * new scan can replace the records while the organisation stays.
 */
#include "library/library.h"

#include "library/setting_codecs.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>

namespace zedaz {

namespace {

// The texts are the keys the values are stored under: after changing one, what users have already
// stored is no longer found.
const Setting<QHash<QString, qint64>, CountsCodec> playsSetting{QStringLiteral("music.plays")};
const Setting<QHash<QString, qint64>, CountsCodec> lastPlayedSetting{QStringLiteral("music.lastPlayed")};
const Setting<QStringList> foldersSetting{QStringLiteral("music.folders")};
const Setting<QStringList> excludedSetting{QStringLiteral("music.excluded")};
// In the order the songs were marked.
const Setting<OrderedIds, OrderedIdsCodec> favouritesSetting{QStringLiteral("music.favourites")};
const Setting<QSet<QString>, IdSetCodec> soundIdsSetting{QStringLiteral("music.soundIds")};
const Setting<QSet<QString>, IdSetCodec> songIdsSetting{QStringLiteral("music.songIds")};
const Setting<QSet<QString>, IdSetCodec> videoIdsSetting{QStringLiteral("music.videoIds")};
const Setting<QSet<QString>, IdSetCodec> hiddenSetting{QStringLiteral("music.hidden")};
const Setting<QList<Playlist>, PlaylistsCodec> playlistsSetting{QStringLiteral("music.playlists")};
const Setting<QHash<QString, QString>, TextsCodec> titleOverridesSetting{QStringLiteral("music.titleOverrides")};

// Names are compared exactly, so "Mix" and "mix" are two playlists.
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
    // The reference handed back points into the caller's list and holds only until that list grows
    // or shrinks.
    const qsizetype at = indexOfPlaylist(playlists, name);
    if (at >= 0)
        return playlists[at];
    playlists.append({name, {}});
    return playlists.last();
}

} // namespace

// The store is kept by reference and must outlive the library. `changed` must hold a function,
// since calling an empty std::function throws.
Library::Library(KeyValueStore& store, std::function<void()> changed)
    : m_store(store), m_changed(std::move(changed))
{
}

std::optional<QString> Library::readSettings()
{
    const KeyValueStore& store = m_store;
    m_plays = playsSetting.value(store);
    m_lastPlayed = lastPlayedSetting.value(store);
    SettingReader reader(store);
    reader.read(foldersSetting, m_folders, false);
    reader.read(excludedSetting, m_excluded, false);
    reader.read(favouritesSetting, m_favourites, true);
    reader.read(soundIdsSetting, m_soundIds, true);
    reader.read(songIdsSetting, m_songIds, true);
    reader.read(videoIdsSetting, m_videoIds, true);
    reader.read(hiddenSetting, m_hidden, true);
    // Leaving here keeps the counts read above, while playlists and given titles stay as they were
    // before the call.
    if (reader.failure())
        return reader.failure();
    m_playlists = playlistsSetting.value(store);
    m_titleOverrides = titleOverridesSetting.value(store);
    return std::nullopt;
}

// Nothing is stored or reported here, and a file added twice gets two records.
void Library::addFiles(const QList<Song>& songs)
{
    QList<Song> added = m_added;
    added.append(songs);
    m_added = added;
}

void Library::setFolders(QStringList folders)
{
    m_folders = std::move(folders);
    m_changed();
    // Written from the member, as the parameter was moved from above.
    foldersSetting.write(m_store, m_folders);
}

void Library::setExcluded(QStringList excluded)
{
    m_excluded = std::move(excluded);
    m_changed();
    excludedSetting.write(m_store, m_excluded);
}

MusicKind Library::kindOf(const Song& song) const
{
    // The emptiness test comes first, so the id is not asked for while nothing is filed by hand. A
    // video file filed as a sound or a song is answered here or just below, before its extension
    // counts.
    if (!m_soundIds.isEmpty() && m_soundIds.contains(song.id()))
        return MusicKind::sound;
    if (!m_songIds.isEmpty() && m_songIds.contains(song.id()))
        return MusicKind::song;
    if (song.isVideo() || (!m_videoIds.isEmpty() && m_videoIds.contains(song.id())))
        return MusicKind::video;
    if (song.isSound())
        return MusicKind::sound;
    return MusicKind::song;
}

void Library::saveKinds()
{
    // Called before the transaction opens, so whatever the callback does stays outside it.
    m_changed();
    // A song moved from one kind to another leaves one list and joins another: both or neither.
    KeyValueStore::Transaction transaction(m_store);
    soundIdsSetting.write(m_store, m_soundIds);
    songIdsSetting.write(m_store, m_songIds);
    videoIdsSetting.write(m_store, m_videoIds);
    hiddenSetting.write(m_store, m_hidden);
    transaction.commit();
}

void Library::moveTo(const Song& song, MusicKind kind)
{
    QSet<QString> sounds = m_soundIds;
    QSet<QString> songs = m_songIds;
    QSet<QString> videos = m_videoIds;
    // Taken out of all three sets first, so an id is in one at most. Were a sound moved to video
    // left in m_soundIds, kindOf() would still answer sound.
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
    saveKinds();
}

void Library::hide(const Song& song)
{
    QSet<QString> hidden = m_hidden;
    hidden.insert(song.id());
    m_hidden = hidden;
    saveKinds();
}

void Library::restore(const Song& song)
{
    QSet<QString> hidden = m_hidden;
    hidden.remove(song.id());
    m_hidden = hidden;
    saveKinds();
}

void Library::restoreAll()
{
    m_hidden = QSet<QString>();
    saveKinds();
}

bool Library::deleteFromDevice(const Song& song)
{
    const auto path = song.path();
    if (!path)
        return false;
    QFile file(*path);
    if (!file.exists()) {
        qDebug().noquote() << QStringLiteral("music delete: %1: no such file").arg(*path);
        return false;
    }
    if (!file.remove()) {
        // Both texts go into one arg() call: with two calls in a row, a "%2" inside the path would
        // be taken for the second place.
        qDebug().noquote() << QStringLiteral("music delete: %1: %2").arg(*path, file.errorString());
        return false;
    }
    // Hidden only once the file is gone, so a failed removal leaves the song listed.
    hide(song);
    return true;
}

void Library::toggleFavourite(const Song& song)
{
    OrderedIds favourites = m_favourites;
    favourites.toggle(song.id());
    m_favourites = std::move(favourites);
    m_changed();
    favouritesSetting.write(m_store, m_favourites);
}

void Library::savePlaylists()
{
    m_changed();
    playlistsSetting.write(m_store, m_playlists);
}

void Library::createPlaylist(const QString& name)
{
    if (indexOfPlaylist(m_playlists, name) >= 0)
        return;
    QList<Playlist> playlists = m_playlists;
    playlists.append({name, {}});
    m_playlists = playlists;
    savePlaylists();
}

void Library::deletePlaylist(const QString& name)
{
    QList<Playlist> playlists = m_playlists;
    const qsizetype at = indexOfPlaylist(playlists, name);
    if (at >= 0)
        playlists.removeAt(at);
    m_playlists = playlists;
    savePlaylists();
}

void Library::addToPlaylist(const QString& name, const Song& song)
{
    QList<Playlist> playlists = m_playlists;
    // Points into the local copy, so it must be changed before that copy is assigned to
    // m_playlists.
    Playlist& playlist = playlistNamed(playlists, name);
    if (!playlist.ids.contains(song.id()))
        playlist.ids.append(song.id());
    m_playlists = playlists;
    savePlaylists();
}

QString Library::addPlaylist(const QString& name, const QStringList& ids)
{
    QString free = name;
    // The number is added to the original name, not to the last try: with "Mix" and "Mix (2)"
    // taken, n = 2 fails and n = 3 gives "Mix (3)".
    for (int n = 2; indexOfPlaylist(m_playlists, free) >= 0; ++n)
        free = name + QStringLiteral(" (%1)").arg(n);
    QList<Playlist> playlists = m_playlists;
    playlists.append({free, ids});
    m_playlists = playlists;
    savePlaylists();
    return free;
}

void Library::removeFromPlaylist(const QString& name, const Song& song)
{
    QList<Playlist> playlists = m_playlists;
    // Takes out the first match only; a list given to addPlaylist() may hold an id more than once.
    playlistNamed(playlists, name).ids.removeOne(song.id());
    m_playlists = playlists;
    savePlaylists();
}

QString Library::titleOf(const Song& song) const
{
    // Looked up without inserting, so songs with no given title leave no entry behind.
    const auto given = m_titleOverrides.constFind(song.id());
    return given != m_titleOverrides.cend() ? *given : song.title();
}

void Library::renameTitle(const Song& song, const QString& title)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return;
    QHash<QString, QString> titles = m_titleOverrides;
    titles.insert(song.id(), trimmed);
    m_titleOverrides = titles;
    m_changed();
    titleOverridesSetting.write(m_store, m_titleOverrides);
}

void Library::countPlay(const Song& song)
{
    QHash<QString, qint64> plays = m_plays;
    // A song never played counts as 0, so its first play stores 1.
    plays.insert(song.id(), timesPlayed(song) + 1);
    QHash<QString, qint64> lastPlayed = m_lastPlayed;
    lastPlayed.insert(song.id(), QDateTime::currentMSecsSinceEpoch());
    m_plays = std::move(plays);
    m_lastPlayed = std::move(lastPlayed);
    // Count and time are written in one transaction, so the store does not get a new count with an
    // old time.
    KeyValueStore::Transaction transaction(m_store);
    playsSetting.write(m_store, m_plays);
    lastPlayedSetting.write(m_store, m_lastPlayed);
    transaction.commit();
}

} // namespace zedaz
