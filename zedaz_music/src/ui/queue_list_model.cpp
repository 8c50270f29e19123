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
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_music.titleOf(m_songs.at(index.row()));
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
