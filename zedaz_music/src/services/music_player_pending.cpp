// Minimal bodies of members that the playback, sound and catalog work fills in. Each one is
// deleted from here when its real body lands in the file of its concern.
#include "music_player.h"

namespace zedaz {

QCoro::Task<int> MusicPlayer::syncDevovEzezoSongs()
{
    co_return 0;
}

} // namespace zedaz
