#include "details/video_length.h"

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
}

#include <limits>
#include <memory>

namespace zedaz {

namespace {

QString errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

struct InputCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

} // namespace

std::variant<std::chrono::milliseconds, QString> readVideoLength(const QString& path)
{
#ifdef Q_OS_WIN
    const QByteArray name = QByteArrayLiteral("file:") + path.toUtf8();
#else
    const QByteArray name = QByteArrayLiteral("file:") + QFile::encodeName(path);
#endif
    // A file is read as what it is, whatever its name: never as a playlist that leads
    // elsewhere, never from anything but the local file.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", "mov,matroska,avi,asf", 0);
    AVFormatContext* opened = nullptr;
    const int result = avformat_open_input(&opened, name.constData(), nullptr, &options);
    av_dict_free(&options);
    if (result < 0)
        return errorText(result);
    const std::unique_ptr<AVFormatContext, InputCloser> context(opened);
    if (context->duration == AV_NOPTS_VALUE || context->duration <= 0) {
        if (const int found = avformat_find_stream_info(context.get(), nullptr); found < 0)
            return errorText(found);
    }
    if (context->duration == AV_NOPTS_VALUE || context->duration <= 0)
        return QStringLiteral("no length in the file");
    // Kept within what a song's length holds, as the tags' lengths are.
    const qint64 ms = context->duration / (AV_TIME_BASE / 1000);
    if (ms > std::numeric_limits<int>::max())
        return QStringLiteral("a length beyond belief");
    return std::chrono::milliseconds(ms);
}

} // namespace zedaz
