#pragma once
// Durations as the music screens show them: whole minutes (no hours), a colon and two-digit
// seconds ("0:05", "3:40", "75:00").

#include <QString>

#include <chrono>

namespace zedaz {

QString clockText(qint64 ms);
inline QString clockText(std::chrono::milliseconds duration) { return clockText(qint64(duration.count())); }

} // namespace zedaz
