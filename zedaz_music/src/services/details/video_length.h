#pragma once
// The length of a video file, read from its container by FFmpeg's libavformat: the header
// where it says, else what the first packets tell. Only local files, and only the container
// formats of the video extensions the library files (MP4 and its kin, Matroska and WebM, AVI,
// ASF); a file of another format is not read. Any thread; blocking.

#include <QString>

#include <chrono>
#include <variant>

namespace zedaz {

// The length, or the reason it could not be read.
std::variant<std::chrono::milliseconds, QString> readVideoLength(const QString& path);

} // namespace zedaz
