#include "queue_list_model.h"

#include "music_player.h"
#include "shared_list.h"

namespace zedaz {

QueueListModel::QueueListModel(MusicPlayer& music, QObject* parent)
    : QAbstractListModel(parent), m_music(music)
{
}

int QueueListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_songs.size());
}

QVariant QueueListModel::data(const QModelIndex& index, int role) const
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
        return song.artistOrUnknown();
    default:
        return {};
    }
}

bool QueueListModel::refresh()
{
    const QList<Song>& queue = m_music.queue();
    const QList<int>& order = m_music.playPositions();
    if (m_read && sharesData(queue, m_queue) && sharesData(order, m_order))
        return false;
    m_read = true;
    m_queue = queue;
    m_order = order;
    beginResetModel();
    m_songs = m_music.playOrder();
    endResetModel();
    return true;
}

} // namespace zedaz
