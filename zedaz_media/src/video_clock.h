#pragma once
// Helpers shared by the video screens: time texts, the length a player knows, and a jump
// that stays within the video.

#include "video_player.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

namespace zedaz {

// Whole minutes (not wrapped at the hour), ":", two-digit seconds: 0:00, 1:05, 75:03.
QString videoClock(std::chrono::microseconds duration);

// The player's length when it is above 0 and below 24 hours; none when it is not known.
std::optional<std::chrono::microseconds> playerLength(const VideoValue& value);

// The position (negative counts as 0), then " / " and the length when it is known.
QString videoTimes(const VideoValue& value);

// Seeks by `seconds` from the position, kept at or above 0 and, when the length is known,
// at or below it.
QCoro::Task<void> seekWithin(VideoPlayer& player, double seconds);

} // namespace zedaz
