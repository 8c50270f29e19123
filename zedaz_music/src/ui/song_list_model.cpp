#include "song_list_model.h"

#include "clock_text.h"
#include "music_player.h"

namespace zedaz {

namespace {

enum class Difference { none, records, ids };

Difference compare(const QList<Song>& shown, const QList<Song>& next)
{
    if (shown.size() != next.size())
        return Difference::ids;
    if (shown.constData() == next.constData())
        return Difference::none;
    Difference found = Difference::none;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const Song& a = shown.at(i);
        const Song& b = next.at(i);
        if (a.isSameObject(b))
            continue;
        if (a.id() != b.id())
            return Difference::ids;
        found = Difference::records;
    }
    return found;
}

} // namespace

QString songSubtitle(const Song& song)
{
    QString subtitle = song.artistOrUnknown() + QStringLiteral(" · ") + song.albumOrUnknown();
    if (song.duration().count() > 0)
        subtitle += QStringLiteral(" · ") + clockText(song.duration());
    return subtitle;
}

SongListModel::SongListModel(MusicPlayer& music, Subtitle subtitle, QObject* parent)
    : QAbstractListModel(parent), m_music(music), m_subtitle(subtitle)
{
}

int SongListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_songs.size());
}

QVariant SongListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_songs.size())
        return {};
    const Song& song = m_songs.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_music.titleOf(song);
    case RowRole::id:
        return QVariant::fromValue(song.id());
    case RowRole::song:
        return QVariant::fromValue(song);
    case RowRole::subtitle:
        return m_subtitle(song);
    case RowRole::favourite:
        return m_music.isFavourite(song);
    default:
        return {};
    }
}

bool SongListModel::setSongs(const QList<Song>& songs)
{
    switch (compare(m_songs, songs)) {
    case Difference::none:
        m_songs = songs;
        return false;
    case Difference::records:
        m_songs = songs;
        emit dataChanged(index(0), index(int(m_songs.size()) - 1));
        return false;
    case Difference::ids:
        beginResetModel();
        m_songs = songs;
        endResetModel();
        return true;
    }
    return false;
}

} // namespace zedaz
