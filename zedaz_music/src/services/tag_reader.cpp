/*
 * Turns a media file, or the bytes of one, into SongTags through TagLib. readTags checks the file
 * and takes its stamp first, then looks at the extension, and only then lets TagLib open it;
 * tagsOfBytes goes straight to TagLib. Both end in tagsOf, which passes each text through
 * cleanTagText, so that a missing or blank text comes out as null. The count of opened files is
 * atomic, so it can be asked for on another thread than the one that reads.
 */
#include "tag_reader.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/infotag.h>
#include <taglib/wavfile.h>
#include <taglib/tag.h>
#include <taglib/tbytevectorstream.h>

#include <atomic>
#include <limits>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zedaz {

namespace {

std::atomic<quint64> opened{0};

constexpr qsizetype maxTextLength = 512;

QString fromTagLib(const TagLib::String& text)
{
    if (text.isEmpty())
        return {};
    return cleanTagText(QString::fromStdWString(text.toWString()));
}

// The extensions TagLib reads, lower case; a file of another type is not opened at all.
const QSet<QString>& readableExtensions()
{
    static const QSet<QString> extensions = [] {
        QSet<QString> set;
        for (const TagLib::String& extension : TagLib::FileRef::defaultFileExtensions())
            set.insert(QString::fromStdWString(extension.toWString()).toLower());
        return set;
    }();
    return extensions;
}

SongTags tagsOf(const TagLib::FileRef& file)
{
    SongTags tags;
    if (file.isNull())
        return tags;
    if (const TagLib::Tag* tag = file.tag()) {
        tags.title = fromTagLib(tag->title());
        tags.artist = fromTagLib(tag->artist());
        tags.album = fromTagLib(tag->album());
        const unsigned track = tag->track();
        // A number above 9999 becomes 0, the same as no number, which lets the INFO chunk below
        // supply one.
        tags.track = track <= 9999 ? int(track) : 0;
        const unsigned year = tag->year();
        tags.year = year <= 9999 ? int(year) : 0;
    }
    // A WAV file's tag is its ID3v2 chunk; many writers use the RIFF INFO chunk instead.
    if (const auto* wav = dynamic_cast<const TagLib::RIFF::WAV::File*>(file.file()); wav && wav->hasInfoTag()) {
        const TagLib::RIFF::Info::Tag* info = const_cast<TagLib::RIFF::WAV::File*>(wav)->InfoTag();
        if (tags.title.isNull())
            tags.title = fromTagLib(info->title());
        if (tags.artist.isNull())
            tags.artist = fromTagLib(info->artist());
        if (tags.album.isNull())
            tags.album = fromTagLib(info->album());
        if (tags.track == 0 && info->track() <= 9999)
            tags.track = int(info->track());
        if (tags.year == 0 && info->year() <= 9999)
            tags.year = int(info->year());
    }
    if (const TagLib::AudioProperties* properties = file.audioProperties()) {
        const int ms = properties->lengthInMilliseconds();
        tags.durationMs = ms > 0 ? ms : 0;
    }
    return tags;
}

// On failure the stamp is left alone outside Windows, while the Windows branch fills it before the
// checks.
bool readableFile([[maybe_unused]] const QString& path, [[maybe_unused]] const QByteArray& native, FileStamp& stamp)
{
#ifdef Q_OS_WIN
    QFileInfo info(path);
    stamp.size = info.size();
    stamp.modifiedMs = info.lastModified().toMSecsSinceEpoch();
    return info.isFile() && !info.isSymLink() && info.isReadable();
#else
    // Only regular files: a pipe or device with a media name would block or never end.
    struct stat st;
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(native.constData(), R_OK) != 0)
        return false;
    stamp.size = st.st_size;
    // Seconds and nanoseconds are joined to milliseconds: 5 s and 250000000 ns give 5250.
    stamp.modifiedMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return true;
#endif
}

} // namespace

QString cleanTagText(const QString& text)
{
    // The cap comes before the cleaning, so a huge text costs no more than 512 characters of work;
    // trimming may shorten the result further.
    QString cleaned = text.left(maxTextLength);
    for (QChar& c : cleaned) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7f || u == 0xfeff || u == 0x2028 || u == 0x2029)
            c = u' ';
    }
    // A surrogate cut in half by the cap would show as a box.
    if (!cleaned.isEmpty() && cleaned.back().isHighSurrogate())
        cleaned.chop(1);
    cleaned = cleaned.trimmed();
    if (cleaned.isEmpty())
        return {};
    return cleaned;
}

// Gives nullopt when there is no readable regular file, and empty tags when the file is there but
// is of a type TagLib does not read or holds nothing it can parse.
std::optional<SongTags> readTags(const QString& path, FileStamp* stamp)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    // Without a dot the extension is empty; a dot in a folder name, as in "/a.b/song", gives
    // "b/song". The set holds neither, so such a file is not opened.
    const QString extension = dot >= 0 ? path.mid(dot + 1).toLower() : QString();
    FileStamp taken;
    const QByteArray native = QFile::encodeName(path);
    if (!readableFile(path, native, stamp ? *stamp : taken))
        return std::nullopt;
    if (!readableExtensions().contains(extension))
        return SongTags{};
    // Relaxed order is enough: the count stands alone and no other memory is read on the strength
    // of it.
    opened.fetch_add(1, std::memory_order_relaxed);
#ifdef Q_OS_WIN
    const TagLib::FileRef file(reinterpret_cast<const wchar_t*>(path.utf16()), true, TagLib::AudioProperties::Average);
#else
    const TagLib::FileRef file(native.constData(), true, TagLib::AudioProperties::Average);
#endif
    if (file.isNull()) {
        qDebug().noquote() << QStringLiteral("music: no song details in %1").arg(path);
        return SongTags{};
    }
    return tagsOf(file);
}

SongTags tagsOfBytes(const QByteArray& bytes)
{
    TagLib::ByteVector data(bytes.constData(), static_cast<unsigned>(bytes.size()));
    // The file reference reads through this stream, so the stream is declared first and destroyed
    // last.
    TagLib::ByteVectorStream stream(data);
    const TagLib::FileRef file(&stream, true, TagLib::AudioProperties::Average);
    return tagsOf(file);
}

quint64 tagFilesOpened()
{
    return opened.load(std::memory_order_relaxed);
}

} // namespace zedaz
