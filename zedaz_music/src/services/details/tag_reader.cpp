/*
 * Turns the path of a media file, or its bytes, into one SongTags record. readTags() chooses the
 * way by extension: a type TagLib knows is parsed through a FileRef, a video TagLib does not know
 * gives only its length through FFmpeg, and another type gives empty tags once the file proves
 * readable. From the FileRef, tagsOf() takes texts, numbers and length, then has loudnessOf()
 * collect the gain texts and turn them into levels. No lock is needed: calls share only an atomic
 * counter and constant tables built at first use.
 */
#include "details/tag_reader.h"

#include "details/video_length.h"
#include "library/song.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asftag.h>
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/trueaudiofile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tiostream.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <vector>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zedaz {

namespace {

// Counted from whichever threads read tags, hence atomic; readTags() adds at most one per call,
// even when FFmpeg opens a video again after TagLib.
std::atomic<quint64> opened{0};

// Counted in UTF-16 units, so a character beyond U+FFFF uses two. Both fromTagLib() and
// cleanTagText() cut here before they trim, so leading white space uses up part of the cap.
constexpr qsizetype maxTextLength = 512;

// Follows the same rules as cleanTagText(), but on TagLib's units; change both together, or the
// same text comes out differently depending on which one cleaned it.
QString fromTagLib(const TagLib::String& text)
{
    if (text.isEmpty())
        return {};
    // Straight from TagLib's units, cleaned and capped on the way: one string made. TagLib
    // keeps UTF-16 units in its wide strings; a wider unit is taken as a whole code point.
    const wchar_t* units = text.toCWString();
    const size_t count = text.size();
    // Sized for one UTF-16 unit per TagLib unit and left uninitialized; the loop writes up to
    // `at`, and the truncate after it drops the unwritten rest.
    QString cleaned(qsizetype(std::min<size_t>(count, maxTextLength)), Qt::Uninitialized);
    qsizetype at = 0;
    for (size_t i = 0; i < count && at < maxTextLength; ++i) {
        // A negative wchar_t becomes a huge number in this cast, so it ends up as the replacement
        // character below.
        char32_t c = char32_t(units[i]);
        if (c < 0x20 || c == 0x7f || c == 0xfeff || c == 0x2028 || c == 0x2029)
            c = u' ';
        else if (c > 0x10ffff)
            c = 0xfffd;
        if (c > 0xffff) {
            // A pair that does not fit whole is left out: with 511 units written, the text ends at
            // 511.
            if (at + 2 > maxTextLength)
                break;
            // A pair takes one unit more than was counted for it, so the buffer may be too short
            // here. The new size leaves room for every unit still to come, up to the cap.
            if (at + 2 > cleaned.size())
                cleaned.resize(std::min<qsizetype>(maxTextLength, at + 2 + qsizetype(count - i)));
            // The pair is worked out by hand: U+1F3B5 less 0x10000 is 0xF3B5, whose upper bits
            // 0x3C give 0xD83C and whose lower ten bits 0x3B5 give 0xDFB5.
            cleaned[at++] = QChar(char16_t(0xd800 + ((c - 0x10000) >> 10)));
            cleaned[at++] = QChar(char16_t(0xdc00 + ((c - 0x10000) & 0x3ff)));
        } else {
            cleaned[at++] = QChar(char16_t(c));
        }
    }
    cleaned.truncate(at);
    // A surrogate cut in half by the cap would show as a box.
    if (!cleaned.isEmpty() && cleaned.back().isHighSurrogate())
        cleaned.chop(1);
    // Trims only when an end is white space, so the usual text is returned as built.
    if (!cleaned.isEmpty() && (cleaned.front().isSpace() || cleaned.back().isSpace()))
        cleaned = std::move(cleaned).trimmed();
    // Null rather than merely empty, because SongTags::isEmpty() and the RIFF INFO fallback in
    // tagsOf() test with isNull().
    if (cleaned.isEmpty())
        return {};
    return cleaned;
}

// An extension of at most 8 ASCII characters, lower-cased, packed in a number; 0 for any other.
quint64 extensionCode(QStringView extension)
{
    // Eight characters of eight bits fill the 64 bits exactly; a ninth would push the first one
    // out.
    if (extension.isEmpty() || extension.size() > 8)
        return 0;
    quint64 code = 0;
    for (const QChar c : extension) {
        const char16_t u = c.unicode();
        // Refusing NUL keeps codes distinct: without a zero byte inside, extensions of different
        // lengths cannot share a number.
        if (u == 0 || u >= 0x80)
            return 0;
        // "MP3" and "mp3" both become 0x6d7033, so case is settled here and the lookup compares
        // plain numbers.
        code = code << 8 | (u >= 'A' && u <= 'Z' ? u + 32 : u);
    }
    return code;
}

// The extensions of the files whose details are read, lower case, by code and sorted: the
// ones TagLib reads, and those of videos, whose length FFmpeg reads where TagLib cannot. A file
// of another type is not opened at all.
std::vector<quint64> sortedCodes(const QStringList& extensions)
{
    std::vector<quint64> codes;
    for (const QString& extension : extensions) {
        // An extension that cannot be packed gives 0 and is left out, so 0 is not in a table.
        if (const quint64 code = extensionCode(extension))
            codes.push_back(code);
    }
    // among() searches by halves and would miss entries in an unsorted table.
    std::sort(codes.begin(), codes.end());
    return codes;
}

const std::vector<quint64>& tagLibExtensions()
{
    // Built on the first call and constant afterwards; C++ makes this initialisation safe when
    // several threads arrive at once.
    static const std::vector<quint64> extensions = [] {
        QStringList names;
        for (const TagLib::String& extension : TagLib::FileRef::defaultFileExtensions())
            names.append(QString::fromStdWString(extension.toWString()));
        return sortedCodes(names);
    }();
    return extensions;
}

const std::vector<quint64>& videoExtensionCodes()
{
    static const std::vector<quint64> extensions = sortedCodes(videoExtensions());
    return extensions;
}

bool among(const std::vector<quint64>& codes, quint64 code)
{
    // Code 0 means no usable extension, so it is answered without a search.
    return code != 0 && std::binary_search(codes.begin(), codes.end(), code);
}

QStringView extensionOf(QStringView path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot before the last slash belongs to a folder: "a.b/song" has no extension, while
    // "a.b/song.mp3" gives "mp3". A name that ends in a dot gives an empty one, which
    // extensionCode() turns into 0.
    if (dot < 0 || path.indexOf(u'/', dot) >= 0)
        return {};
    return path.mid(dot + 1);
}

#ifndef Q_OS_WIN
// A file open for reading, for TagLib: reads go through a window of the file kept in memory,
// so the many small reads and seeks of a tag parser cost few system calls. Never writes.
class ReadOnlyStream : public TagLib::IOStream {
public:
    // Takes over the descriptor and closes it when destroyed. The name is kept as a pointer only,
    // so the caller's bytes must outlive the stream. The size is fixed here; bytes appended later
    // are not seen.
    ReadOnlyStream(int fd, const char* name, long size) : m_fd(fd), m_name(name), m_size(size) {}
    ~ReadOnlyStream() override { ::close(m_fd); }

    TagLib::FileName name() const override { return m_name; }
    // Serves a read in one of three ways: from the window when it lies wholly inside, straight
    // from the file when it is larger than the window, else by refilling the window from the
    // current position. A block may be shorter than asked at the end of the file.
    TagLib::ByteVector readBlock(unsigned long length) override
    {
        if (m_at >= m_size || length == 0)
            return {};
        // Cutting the length to what is left first keeps a broken tag that claims a huge size from
        // causing a huge allocation. At 4,990 of 5,000 bytes, a request for 1,000 becomes 10.
        const long wanted = long(std::min<unsigned long>(length, static_cast<unsigned long>(m_size - m_at)));
        if (m_at >= m_windowAt && m_at + wanted <= m_windowAt + m_windowSize) {
            TagLib::ByteVector block(m_window + (m_at - m_windowAt), unsigned(wanted));
            m_at += wanted;
            return block;
        }
        // The window is left as it was, so small reads around its old place still hit it.
        if (wanted > long(sizeof m_window)) {
            TagLib::ByteVector block(unsigned(wanted), 0);
            const long got = readAt(block.data(), wanted, m_at);
            block.resize(unsigned(got));
            // Moves on by what was really read, which is less than wanted if the file shrank after
            // it was opened.
            m_at += got;
            return block;
        }
        m_windowAt = m_at;
        m_windowSize = readAt(m_window, long(sizeof m_window), m_at);
        const long got = std::min(wanted, m_windowSize);
        TagLib::ByteVector block(m_window, unsigned(got));
        m_at += got;
        return block;
    }
    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return true; }
    void seek(long offset, Position from) override
    {
        const long base = from == Beginning ? 0 : from == Current ? m_at : m_size;
        // An offset from the end is negative to go back: -128 in a file of 5,000 bytes gives
        // 4,872. A place before the start becomes 0; one past the end is kept, and readBlock()
        // then returns nothing.
        m_at = std::max(0L, base + offset);
    }
    long tell() const override { return m_at; }
    long length() override { return m_size; }
    void truncate(long) override {}

private:
    long readAt(char* into, long size, long at)
    {
        // pread takes the place as an argument and leaves the descriptor's own offset alone, so
        // m_at is the one position to keep right. It may return less than asked, hence the loop;
        // an interrupted call is repeated, and an end or error gives what came so far.
        long done = 0;
        while (done < size) {
            const ssize_t n = ::pread(m_fd, into + done, size_t(size - done), at + done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += n;
        }
        return done;
    }

    int m_fd;
    TagLib::FileName m_name;
    long m_size;
    long m_at = 0;
    long m_windowAt = 0;
    long m_windowSize = 0;
    char m_window[8192];
};
#endif

// The loudness values among a file's tags, by upper-case name; the first tag that holds a name
// wins (an MP3's ID3v2 tag before its APE tag).
class LoudnessTexts {
public:
    void add(const TagLib::String& key, const TagLib::String& value)
    {
        const QString name = QString::fromStdWString(key.toWString()).trimmed().toUpper();
        if (!name.startsWith(QLatin1String("REPLAYGAIN_")) && !name.startsWith(QLatin1String("R128_")))
            return;
        // Because a later value does not replace an earlier one, the order of the add calls in
        // loudnessOf() decides which tag wins. The cap of 64 characters bounds what a broken tag
        // can store.
        if (!m_texts.contains(name))
            m_texts.insert(name, QString::fromStdWString(value.toWString()).left(64));
    }
    void addId3v2(const TagLib::ID3v2::Tag* tag)
    {
        if (!tag)
            return;
        const auto frames = tag->frameListMap().find("TXXX");
        if (frames == tag->frameListMap().end())
            return;
        for (const TagLib::ID3v2::Frame* frame : frames->second) {
            const auto* text = dynamic_cast<const TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
            // TagLib puts the description first in the field list and the value second, so a frame
            // with fewer than two fields has no value to read.
            if (text && text->fieldList().size() >= 2)
                add(text->description(), text->fieldList()[1]);
        }
    }
    void addApe(const TagLib::APE::Tag* tag)
    {
        if (!tag)
            return;
        for (const auto& [key, item] : tag->itemListMap())
            add(key, item.toString());
    }
    void addXiph(const TagLib::Ogg::XiphComment* tag)
    {
        if (!tag)
            return;
        for (const auto& [key, values] : tag->fieldListMap()) {
            if (!values.isEmpty())
                add(key, values.front());
        }
    }
    void addMp4(const TagLib::MP4::Tag* tag)
    {
        // Freeform atoms: "----:com.apple.iTunes:replaygain_track_gain".
        static const TagLib::String freeform("----:com.apple.iTunes:");
        if (!tag)
            return;
        for (const auto& [key, item] : tag->itemMap()) {
            const TagLib::StringList values = item.toStringList();
            if (key.startsWith(freeform) && !values.isEmpty())
                add(key.substr(freeform.size()), values.front());
        }
    }
    void addAsf(const TagLib::ASF::Tag* tag)
    {
        if (!tag)
            return;
        for (const auto& [key, attributes] : tag->attributeListMap()) {
            if (!attributes.isEmpty())
                add(key, attributes.front().toString());
        }
    }
    // A name that was not collected gives a null text.
    QString text(const char* name) const { return m_texts.value(QLatin1String(name)); }

private:
    QHash<QString, QString> m_texts;
};

SongLoudness loudnessOf(const TagLib::FileRef& file)
{
    // The formats keep their tags in different classes, so the file's real type decides which tag
    // is read. The `false` arguments ask TagLib not to create a missing tag; the null it returns
    // instead is accepted by the add methods.
    LoudnessTexts texts;
    TagLib::File* f = file.file();
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(f)) {
        texts.addId3v2(mpeg->ID3v2Tag(false));
        texts.addApe(mpeg->APETag(false));
    } else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(f)) {
        texts.addXiph(flac->xiphComment(false));
    } else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(f)) {
        texts.addMp4(mp4->tag());
    } else if (auto* asf = dynamic_cast<TagLib::ASF::File*>(f)) {
        texts.addAsf(asf->tag());
    } else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(f)) {
        texts.addId3v2(wav->ID3v2Tag());
    } else if (auto* ape = dynamic_cast<TagLib::APE::File*>(f)) {
        texts.addApe(ape->APETag(false));
    } else if (auto* wavPack = dynamic_cast<TagLib::WavPack::File*>(f)) {
        texts.addApe(wavPack->APETag(false));
    } else if (auto* mpc = dynamic_cast<TagLib::MPC::File*>(f)) {
        texts.addApe(mpc->APETag(false));
    } else if (auto* tta = dynamic_cast<TagLib::TrueAudio::File*>(f)) {
        texts.addId3v2(tta->ID3v2Tag(false));
    } else if (f) {
        // Ogg Vorbis, Opus, Speex and Ogg FLAC keep Vorbis comments.
        texts.addXiph(dynamic_cast<const TagLib::Ogg::XiphComment*>(f->tag()));
    }

    SongLoudness loudness;
    loudness.source = SongLoudness::Source::untagged;
    // A gain is the change that brings a song to the reference, so the song's own level is the
    // reference less the gain: a gain of -6 dB means 6 dB above it. R128 and ReplayGain each have
    // their own reference, which must not be mixed.
    const auto gain = [&](const char* replayGain, const char* r128) -> std::optional<double> {
        // An Opus file's R128 gain is the standard one there; ReplayGain texts are the fallback.
        if (const std::optional<double> q78 = r128GainDecibels(texts.text(r128)))
            return r128Reference - *q78;
        if (const std::optional<double> db = replayGainDecibels(texts.text(replayGain)))
            return replayGainReference - *db;
        return std::nullopt;
    };
    const auto peak = [&](const char* name) {
        const std::optional<double> db = replayGainPeakDecibels(texts.text(name));
        return db ? SongLoudness::level(*db) : SongLoudness::none;
    };
    // The peak is read only along with a track gain; a peak alone leaves the source at `untagged`.
    if (const std::optional<double> track = gain("REPLAYGAIN_TRACK_GAIN", "R128_TRACK_GAIN")) {
        loudness.track = SongLoudness::level(*track);
        loudness.trackPeak = peak("REPLAYGAIN_TRACK_PEAK");
    }
    if (const std::optional<double> album = gain("REPLAYGAIN_ALBUM_GAIN", "R128_ALBUM_GAIN")) {
        loudness.album = SongLoudness::level(*album);
    }
    if (loudness.track != SongLoudness::none || loudness.album != SongLoudness::none)
        loudness.source = SongLoudness::Source::tags;
    return loudness;
}

SongTags tagsOf(const TagLib::FileRef& file)
{
    SongTags tags;
    // TagLib found no format it can parse, so the record keeps its defaults and loudnessOf() is
    // not run.
    if (file.isNull())
        return tags;
    if (const TagLib::Tag* tag = file.tag()) {
        tags.title = fromTagLib(tag->title());
        tags.artist = fromTagLib(tag->artist());
        tags.album = fromTagLib(tag->album());
        const unsigned track = tag->track();
        // Compared while still unsigned, so a huge number cannot turn negative in the cast; 10,000
        // and above count as unknown.
        tags.track = track <= 9999 ? int(track) : 0;
        const unsigned year = tag->year();
        tags.year = year <= 9999 ? int(year) : 0;
    }
    // A WAV file's tag is its ID3v2 chunk; many writers use the RIFF INFO chunk instead.
    if (const auto* wav = dynamic_cast<const TagLib::RIFF::WAV::File*>(file.file()); wav && wav->hasInfoTag()) {
        // INFO values only fill what the ID3v2 chunk left null or 0. The cast is needed because
        // InfoTag() is not a const method; nothing is changed through it.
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
        // 0 stands for unknown, and for a video it makes readTags() ask FFmpeg.
        tags.durationMs = ms > 0 ? ms : 0;
    }
    tags.loudness = loudnessOf(file);
    return tags;
}

qint64 videoLengthMs(const QString& path)
{
    const std::variant<std::chrono::milliseconds, QString> length = readVideoLength(path);
    if (const auto* ms = std::get_if<std::chrono::milliseconds>(&length))
        return ms->count();
    qDebug().noquote() << QStringLiteral("music: no length of the video %1: %2").arg(path, std::get<QString>(length));
    // A failure is only logged, and 0 is stored as an unknown length, so the other details are
    // kept.
    return 0;
}

// Checks a file without reading its content. Outside Windows it serves only the types TagLib does
// not read; for the others readTags() checks the opened descriptor instead.
bool readableFile(const QString& path, const QByteArray& native, FileStamp& stamp)
{
#ifdef Q_OS_WIN
    Q_UNUSED(native);
    QFileInfo info(path);
    stamp.size = info.size();
    stamp.modifiedMs = info.lastModified().toMSecsSinceEpoch();
    return info.isFile() && !info.isSymLink() && info.isReadable();
#else
    Q_UNUSED(path);
    // Only regular files: a pipe or device with a media name would block or never end.
    struct stat st;
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(native.constData(), R_OK) != 0)
        return false;
    stamp = fileStampOf(st);
    return true;
#endif
}

} // namespace

QString cleanTagText(const QString& text)
{
    // With 511 letters and then a surrogate pair, the cut at 512 keeps only the first half of the
    // pair, which is chopped below to leave 511.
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

bool tagsReadableExtension(QStringView extension)
{
    // TagLib tells types by ASCII extensions only.
    const quint64 code = extensionCode(extension);
    return among(tagLibExtensions(), code) || among(videoExtensionCodes(), code);
}

bool tagsReadable(QStringView path)
{
    return tagsReadableExtension(extensionOf(path));
}

std::optional<SongTags> readTags(const QString& path, FileStamp* stamp)
{
    FileStamp taken;
    // Lets the rest write a stamp without asking whether the caller wants one.
    FileStamp& into = stamp ? *stamp : taken;
    const QByteArray native = QFile::encodeName(path);
    const quint64 extension = extensionCode(extensionOf(path));
    const bool video = among(videoExtensionCodes(), extension);
    if (!among(tagLibExtensions(), extension)) {
        // Even a type that is not parsed must be readable, so that a missing file gives no result
        // instead of empty tags.
        if (!readableFile(path, native, into))
            return std::nullopt;
        SongTags tags;
        if (video) {
            opened.fetch_add(1, std::memory_order_relaxed);
            tags.durationMs = videoLengthMs(path);
        }
        return tags;
    }
#ifdef Q_OS_WIN
    if (!readableFile(path, native, into))
        return std::nullopt;
    opened.fetch_add(1, std::memory_order_relaxed);
    const TagLib::FileRef file(reinterpret_cast<const wchar_t*>(path.utf16()), true, TagLib::AudioProperties::Average);
#else
    // Opened once, for reading only (never for writing, as TagLib's own file stream would where
    // it may); the open file tells its size and time. Not blocking: a pipe with a media name
    // would wait for a writer.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    // Asked of the descriptor, not the path, so the stamp belongs to the very file that is read
    // even if the path is replaced meanwhile. The stream does not own the descriptor yet, so it is
    // closed by hand here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    // Taken before the content is read: a file modified during the read keeps its earlier stamp,
    // and a later comparison can notice the change.
    into = fileStampOf(st);
    opened.fetch_add(1, std::memory_order_relaxed);
    // Declared before the FileRef, which uses the stream without owning it, so that it is
    // destroyed after it. The size is capped because TagLib counts in long, which can be narrower
    // than off_t.
    ReadOnlyStream stream(fd, native.constData(), long(std::min<off_t>(st.st_size, std::numeric_limits<long>::max())));
    const TagLib::FileRef file(&stream, true, TagLib::AudioProperties::Average);
#endif
    if (file.isNull()) {
        qDebug().noquote() << QStringLiteral("music: no song details in %1").arg(path);
        // Empty tags, not a missing result: the file could be read, so trying again would find
        // nothing more.
        SongTags none;
        if (video)
            none.durationMs = videoLengthMs(path);
        return none;
    }
    SongTags tags = tagsOf(file);
    // A video without sound, or one TagLib finds no length in.
    if (video && tags.durationMs == 0)
        tags.durationMs = videoLengthMs(path);
    return tags;
}

SongTags tagsOfBytes(const QByteArray& bytes)
{
    TagLib::ByteVector data(bytes.constData(), static_cast<unsigned>(bytes.size()));
    // There is no file name here to go by, and neither the video fallback nor the counter of
    // opened files takes part.
    TagLib::ByteVectorStream stream(data);
    const TagLib::FileRef file(&stream, true, TagLib::AudioProperties::Average);
    return tagsOf(file);
}

quint64 tagFilesOpened()
{
    // Relaxed order is enough, as the number guards no other data.
    return opened.load(std::memory_order_relaxed);
}

} // namespace zedaz
