/*
 * Turns player times into text and keeps jumps inside the video. playerLength() is the one place
 * that decides whether a length counts as known; both the time text and the upper limit of a seek
 * depend on it.
 */
#include "video_clock.h"

#include <QPointer>

namespace zedaz {

using std::chrono::microseconds;

QString videoClock(microseconds duration)
{
    // Fractions are dropped, so 65.9 s shows as 1:05, and negative times show as 0:00.
    const qint64 seconds = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::seconds>(duration).count());
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

std::optional<microseconds> playerLength(const VideoValue& value)
{
    constexpr microseconds day = std::chrono::hours(24);
    if (value.duration > microseconds(0) && value.duration < day)
        return value.duration;
    return std::nullopt;
}

QString videoTimes(const VideoValue& value)
{
    QString text = videoClock(std::max(value.position, microseconds(0)));
    if (const auto length = playerLength(value))
        text += QStringLiteral(" / ") + videoClock(*length);
    return text;
}

// From 3 s, a jump of -5 gives -2 s and is raised to 0. Without a known length there is no upper
// limit.
QCoro::Task<void> seekWithin(VideoPlayer& player, double seconds)
{
    const VideoValue value = player.value();
    auto target = value.position + microseconds(qint64(seconds * 1e6));
    target = std::max(target, microseconds(0));
    if (const auto length = playerLength(value))
        target = std::min(target, *length);
    auto seek = player.seekTo(target);
    co_await std::move(seek);
}

} // namespace zedaz
