#include "queue_list_model.h"

#include "library/shared_list.h"
#include "music_player.h"

namespace zedaz {

namespace {

QString queueRowSubtitle(const Song& song)
{
    return song.artistOrUnknown();
}

} // namespace

QueueListModel::QueueListModel(MusicPlayer& music, QObject* parent)
    : SongListModel(music, queueRowSubtitle, parent)
{
}

bool QueueListModel::refresh()
{
    const QList<Song>& queue = music().queue().songs();
    const QList<int>& order = music().queue().order();
    if (m_read && sharesData(queue, m_queue) && sharesData(order, m_order))
        return false;
    m_read = true;
    m_queue = queue;
    m_order = order;
    // The rows are the entries' places in the queue: no list of songs is made for them.
    std::vector<quint32> places;
    places.reserve(size_t(order.size()));
    for (const int at : order)
        places.push_back(quint32(at));
    resetRows(queue, std::move(places));
    return true;
}

} // namespace zedaz
