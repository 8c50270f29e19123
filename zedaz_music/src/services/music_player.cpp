#include "music_player.h"
#include "music_view_cache.h"

#include "key_value_store.h"

namespace zedaz {

MusicPlayer::MusicPlayer(KeyValueStore& store, QObject* parent)
    : QObject(parent), m_store(store)
{
    connect(this, &MusicPlayer::changed, this, &MusicPlayer::keepQueueSoon, Qt::DirectConnection);
}

MusicPlayer::~MusicPlayer() = default;

MusicPlayer& MusicPlayer::instance()
{
    // Lives until the process ends; nothing frees it on exit.
    static auto* player = new MusicPlayer(KeyValueStore::instance());
    return *player;
}

std::optional<Song> MusicPlayer::current() const
{
    if (m_index < 0 || m_index >= m_order.size())
        return std::nullopt;
    const int at = m_order[m_index];
    if (at < 0 || at >= m_queue.size())
        return std::nullopt;
    return m_queue[at];
}

MusicKind MusicPlayer::kindOf(const Song& song) const
{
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

} // namespace zedaz
