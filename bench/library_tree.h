#pragma once
// The benchmark library: 250 artists (or as many as asked for) x 20 albums x 20 files,
// written as empty files below a folder (plain open/close, so 100,000 files take seconds). Shared by the library benchmarks.

#include <QByteArray>
#include <QDir>
#include <QString>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace zedaz::bench {

inline constexpr int artists = 250;
inline constexpr int albums = 20;
inline constexpr int files = 20;

// With `mixed`, 16 of every 20 files of an album are media files of mixed kinds and 4 are
// not; without it all 20 are media files.
inline const char* extensionOf(int file, bool mixed)
{
    static const char* withOthers[files] = {"mp3", "mp3", "mp3", "flac", "flac", "m4a", "ogg", "opus", "wav", "MP3",
                                            "mp3", "aac", "wma", "mp4", "mkv", "webm", "jpg", "txt", "nfo", "cue"};
    static const char* mediaOnly[files] = {"mp3", "mp3", "mp3", "flac", "flac", "m4a", "ogg", "opus", "wav", "MP3",
                                           "mp3", "aac", "wma", "mp4", "mkv", "webm", "mp3", "Flac", "ogg", "m4a"};
    return mixed ? withOthers[file] : mediaOnly[file];
}

// Writes the tree below root, `artistCount` artists of albums x files each; gives the number
// of media files.
inline int writeTree(const QString& root, bool mixed, int artistCount = artists)
{
    int media = 0;
    const int width = std::max(3, int(QString::number(artistCount - 1).size()));
    for (int a = 0; a < artistCount; ++a) {
        const QString artist = QStringLiteral("Artist %1").arg(a, width, 10, QLatin1Char('0'));
        for (int b = 0; b < albums; ++b) {
            const QString album = QStringLiteral("%1/%2/Album %3").arg(root, artist).arg(b, 2, 10, QLatin1Char('0'));
            QDir().mkpath(album);
            for (int f = 0; f < files; ++f) {
                const QString name = QStringLiteral("%1/%2 - Song %3 of album %4.%5")
                                         .arg(album, artist).arg(f, 2, 10, QLatin1Char('0')).arg(b)
                                         .arg(QLatin1String(extensionOf(f, mixed)));
                const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd >= 0)
                    ::close(fd);
                if (!mixed || f < 16)
                    ++media;
            }
        }
    }
    return media;
}

} // namespace zedaz::bench
