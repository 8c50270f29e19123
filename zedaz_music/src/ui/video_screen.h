#pragma once
// The screen a video opens on from the Videos tab: black, titled with the video, with the
// inline player in the middle. Opening it pauses the music first (and does not resume it when
// it closes), so music and video never play at the same time. The video starts on the first
// tap of its start button.

#include "library/song.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace zedaz {

class MusicPlayer;

// Where the video is: its path, or else its "content:" address; none when it has neither.
std::optional<QString> videoAddress(const Song& video);

// Opens the video's screen over `context` and finishes when it is closed, or at once with
// the banner "This video cannot be played here." when the video has no address.
QCoro::Task<void> playVideoFullScreen(QWidget* context, MusicPlayer& music, Song video);

} // namespace zedaz
