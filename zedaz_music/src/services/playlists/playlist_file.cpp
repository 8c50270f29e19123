/*
 * Turns playlist files into a flat list of entries and song lists back into playlist text. When
 * reading, the format picked from the file name decides how the bytes are decoded and which reader
 * takes them; the M3U and PLS readers share one line splitter, while XSPF goes through an XML
 * stream. Entries come back as text, not resolved against a folder or checked on disk, and what
 * exceeds the cap is only counted. When writing, a song below the playlist's folder gets a
 * relative path and any other an absolute one, escaped so that the readers here take it as an
 * entry. Saving is a separate step that replaces the target only once all bytes are written.
 */
#include "playlists/playlist_file.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <utility>

namespace zedaz {

namespace {

// The mark is not white space to trimmed(), so left in place it would hide the # of a first line
// such as #EXTM3U, which would then count as an entry. The result is a view: the caller's text
// must outlive it.
QStringView withoutBom(QStringView text)
{
    return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
}

// UTF-8 when the bytes are valid UTF-8; else the local 8-bit encoding, or Latin-1 where the
// local one is UTF-8 itself (such files come from Windows, in its Western code page).
QString decodeEightBitOrUtf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end an error instead of holding it back for more
    // input. A Latin-1 text ending in the byte E9 is thus recognised as not being UTF-8.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // A probe: the bytes C3 A9 decode to the single character é only where the local encoding is
    // UTF-8; a one-byte code page makes two characters of them.
    const bool localIsUtf8 = QString::fromLocal8Bit(QByteArrayView("\xc3\xa9")) == QString(QChar(0xe9));
    return localIsUtf8 ? QString::fromLatin1(bytes) : QString::fromLocal8Bit(bytes);
}

// Beyond the cap an entry is counted, not stored, so the caller can tell how many are missing.
void keep(PlaylistEntries& out, QString entry)
{
    if (out.entries.size() < maxPlaylistEntries)
        out.entries.append(std::move(entry));
    else
        ++out.dropped;
}

// Calls `line` with each line of the text, without its line break (LF, CR LF or a lone CR)
// and trimmed.
template<typename Line>
void forEachLine(QStringView text, Line line)
{
    qsizetype start = 0;
    const qsizetype size = text.size();
    // The bound includes size, so an empty text, or one ending in a line break, yields a last
    // empty line; both callers skip it.
    while (start <= size) {
        qsizetype end = start;
        while (end < size && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        line(text.mid(start, end - start).trimmed());
        if (end >= size)
            break;
        // CR LF is stepped over as one break: in "a\r\nb" the first line ends at 1 and the next
        // starts at 3.
        start = end + ((text[end] == u'\r' && end + 1 < size && text[end + 1] == u'\n') ? 2 : 1);
    }
}

PlaylistEntries readM3u(QStringView text)
{
    PlaylistEntries out;
    forEachLine(withoutBom(text), [&out](QStringView line) {
        if (!line.isEmpty() && !line.startsWith(u'#'))
            keep(out, line.toString());
    });
    return out;
}

// Entries follow their FileN numbers, not their place in the file: File2=b before File1=a gives a,
// b. Equal numbers keep the file's order through the stable sort.
PlaylistEntries readPls(QStringView text)
{
    struct Numbered {
        qulonglong number;
        qsizetype order;
        QString entry;
    };
    QList<Numbered> files;
    PlaylistEntries out;
    forEachLine(withoutBom(text), [&](QStringView line) {
        if (line.size() < 5 || !line.startsWith(QLatin1String("file"), Qt::CaseInsensitive))
            return;
        const qsizetype equals = line.indexOf(u'=');
        // The equals sign must leave at least one character after "file", so "File=x" (sign at 4)
        // is skipped, as is a line without a sign (-1).
        if (equals < 5)
            return;
        bool ok = false;
        const qulonglong number = line.mid(4, equals - 4).trimmed().toULongLong(&ok);
        // Skips keys that merely begin the same way, such as "Filename=", and numbers too large
        // for 64 bits.
        if (!ok)
            return;
        const QStringView entry = line.mid(equals + 1).trimmed();
        if (entry.isEmpty())
            return;
        // The cap applies before sorting, so the lines dropped are the last in the file, not those
        // with the highest numbers.
        if (files.size() < maxPlaylistEntries)
            files.append({number, files.size(), entry.toString()});
        else
            ++out.dropped;
    });
    std::stable_sort(files.begin(), files.end(),
                     [](const Numbered& a, const Numbered& b) { return a.number < b.number; });
    out.entries.reserve(files.size());
    for (Numbered& file : files)
        out.entries.append(std::move(file.entry));
    return out;
}

// An XSPF location is an address; a relative one names a path below the playlist's folder.
QString xspfEntry(const QString& location)
{
    const QUrl url(location);
    if (url.isValid() && !url.scheme().isEmpty())
        return location;
    // A relative location is percent-decoded into a plain path: "My%20Song.mp3" becomes "My
    // Song.mp3". A full address stays encoded.
    return QUrl::fromPercentEncoding(location.toUtf8());
}

PlaylistEntries readXspf(const QByteArray& bytes)
{
    PlaylistEntries out;
    QXmlStreamReader xml(bytes);
    // The depth of the open track element, or -1 outside one. With playlist at 1, trackList at 2
    // and track at 3, only a location at 4 counts; deeper ones, as in an extension, are ignored.
    int trackDepth = -1;
    int depth = 0;
    bool located = false;
    while (!xml.atEnd() && !xml.hasError()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (xml.name() == QLatin1String("track") && trackDepth < 0) {
                trackDepth = depth;
                located = false;
            } else if (xml.name() == QLatin1String("location") && trackDepth == depth - 1 && !located) {
                // Set before the text is looked at, so an empty first location still uses up the
                // track's one entry.
                located = true;
                const QString location = xml.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
                --depth; // readElementText consumed the end element
                if (!location.isEmpty())
                    keep(out, xspfEntry(location));
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Compared before the decrement, while depth is still that of the element being
            // closed.
            if (depth == trackDepth)
                trackDepth = -1;
            --depth;
        }
    }
    // Malformed XML ends the loop, and the entries read before the error are still returned.
    return out;
}

// The path relative to `folder` when it lies below it; none otherwise.
std::optional<QString> relativeBelow(const QString& path, const QString& folder)
{
    const QString base = QDir::cleanPath(folder);
    const QString clean = QDir::cleanPath(path);
    // The closing slash keeps "/music" from matching "/music2/a.mp3"; a root folder already ends
    // in one. The comparison is textual and case-sensitive.
    const QString prefix = base.endsWith(u'/') ? base : base + u'/';
    if (!base.isEmpty() && clean.startsWith(prefix))
        return clean.mid(prefix.size());
    return std::nullopt;
}

// The text without the characters XML 1.0 cannot hold (control characters, lone surrogates);
// tags read from files may carry them.
QString xmlSafe(const QString& text)
{
    QString safe;
    safe.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            safe += c;
            // Steps past the low half too, which would otherwise be tested alone and dropped.
            safe += text[++i];
        } else if (!c.isSurrogate() && (c.unicode() >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r')
                   && c.unicode() != 0xFFFE && c.unicode() != 0xFFFF) {
            safe += c;
        }
    }
    return safe;
}

// The line of a song's path: one that a reader would take for something else (a comment, an
// address, or cut by trimming) is written as "./" + the path or as a file:// address.
QString m3uPath(const QString& path, const QString& folder)
{
    // Wants two characters or more before the colon, so a single letter and a colon is not taken
    // for a scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    const QString clean = QDir::cleanPath(path);
    const std::optional<QString> relative = relativeBelow(clean, folder);
    const QString line = relative.value_or(clean);
    // Must come first, as a "./" prefix cannot save outer spaces or line breaks; percent-encoding
    // can, turning a trailing space into %20.
    if (line != line.trimmed() || line.contains(u'\n') || line.contains(u'\r'))
        return QString::fromLatin1(QUrl::fromLocalFile(clean).toEncoded());
    if (relative && (line.startsWith(u'#') || scheme.match(line).hasMatch()))
        return QStringLiteral("./") + line;
    return QDir::toNativeSeparators(line);
}

// A line break in a tag would split the #EXTINF line, and a reader would take the rest for a path.
QString m3uLabel(const PlaylistItem& item)
{
    const QString title = QString(item.title).replace(u'\n', u' ').replace(u'\r', u' ');
    const QString artist = QString(item.artist).replace(u'\n', u' ').replace(u'\r', u' ');
    return artist.isEmpty() ? title : artist + QStringLiteral(" - ") + title;
}

} // namespace

const QStringList& playlistExtensions()
{
    static const QStringList extensions{QStringLiteral("m3u"), QStringLiteral("m3u8"), QStringLiteral("pls"),
                                        QStringLiteral("xspf")};
    return extensions;
}

// Only what follows the last dot counts, in any case: "mix.old.M3U" is m3u.
std::optional<PlaylistFormat> playlistFormatOf(QStringView fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return std::nullopt;
    const QStringView extension = fileName.mid(dot + 1);
    if (extension.compare(QLatin1String("m3u"), Qt::CaseInsensitive) == 0)
        return PlaylistFormat::m3u;
    if (extension.compare(QLatin1String("m3u8"), Qt::CaseInsensitive) == 0)
        return PlaylistFormat::m3u8;
    if (extension.compare(QLatin1String("pls"), Qt::CaseInsensitive) == 0)
        return PlaylistFormat::pls;
    if (extension.compare(QLatin1String("xspf"), Qt::CaseInsensitive) == 0)
        return PlaylistFormat::xspf;
    return std::nullopt;
}

// M3U8 is always decoded as UTF-8, while M3U and PLS may fall back to an 8-bit encoding. XSPF is
// passed on as bytes because the XML reader works out the encoding itself.
PlaylistEntries readPlaylistEntries(const QByteArray& bytes, PlaylistFormat format)
{
    switch (format) {
    case PlaylistFormat::m3u8:
        return readM3u(QString::fromUtf8(bytes));
    case PlaylistFormat::m3u:
        return readM3u(decodeEightBitOrUtf8(bytes));
    case PlaylistFormat::pls:
        return readPls(decodeEightBitOrUtf8(bytes));
    case PlaylistFormat::xspf:
        return readXspf(bytes);
    }
    return {};
}

QByteArray m3u8Text(const QList<PlaylistItem>& items, const QString& folder)
{
    QString text = QStringLiteral("#EXTM3U\n");
    for (const PlaylistItem& item : items) {
        // Whole seconds, rounded down: 215999 ms gives 215. A length of zero or less is written as
        // -1.
        const qint64 seconds = item.duration.count() > 0 ? item.duration.count() / 1000 : -1;
        text += QStringLiteral("#EXTINF:") + QString::number(seconds) + u',' + m3uLabel(item) + u'\n';
        text += m3uPath(item.path, folder) + u'\n';
    }
    return text.toUtf8();
}

QByteArray xspfText(const QList<PlaylistItem>& items, const QString& folder, const QString& title)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("playlist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    xml.writeDefaultNamespace(QStringLiteral("http://xspf.org/ns/0/"));
    xml.writeTextElement(QStringLiteral("title"), xmlSafe(title));
    xml.writeStartElement(QStringLiteral("trackList"));
    for (const PlaylistItem& item : items) {
        xml.writeStartElement(QStringLiteral("track"));
        const std::optional<QString> relative = relativeBelow(item.path, folder);
        QString location;
        if (relative) {
            // Encoded part by part so that the slashes stay separators: "Rock & Roll/50%.mp3"
            // becomes "Rock%20%26%20Roll/50%25.mp3". A colon is encoded as well, so xspfEntry()
            // cannot mistake the path for an address.
            QStringList parts = relative->split(u'/');
            for (QString& part : parts)
                part = QString::fromLatin1(QUrl::toPercentEncoding(part));
            location = parts.join(u'/');
        } else {
            location = QUrl::fromLocalFile(QDir::cleanPath(item.path)).toString(QUrl::FullyEncoded);
        }
        xml.writeTextElement(QStringLiteral("location"), location);
        xml.writeTextElement(QStringLiteral("title"), xmlSafe(item.title));
        if (!item.artist.isEmpty())
            xml.writeTextElement(QStringLiteral("creator"), xmlSafe(item.artist));
        // In milliseconds here, unlike the seconds of the M3U text; an unknown length is left out.
        if (item.duration.count() > 0)
            xml.writeTextElement(QStringLiteral("duration"), QString::number(item.duration.count()));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

// Returns an empty text on success, else the reason. QSaveFile writes to a temporary file and puts
// it in place on commit(), so a failure before that leaves an existing playlist as it was.
QString savePlaylistFile(const QString& path, const QByteArray& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(text) != text.size()) {
        // Taken before cancelling, so that the text returned is that of the failed write.
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

} // namespace zedaz
