#include "details/tag_cache.h"

#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QSet>
#include <QtEndian>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace zedaz {

namespace {

// A prepared statement, finalised when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr); }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return m_statement != nullptr; }
    sqlite3_stmt* get() const { return m_statement; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

QString columnText(sqlite3_stmt* statement, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int length = sqlite3_column_bytes(statement, column);
    return text ? QString::fromUtf8(text, length) : QString();
}

QByteArray columnBlob(sqlite3_stmt* statement, int column)
{
    const void* blob = sqlite3_column_blob(statement, column);
    const int length = sqlite3_column_bytes(statement, column);
    return blob ? QByteArray(static_cast<const char*>(blob), length) : QByteArray();
}

void bindText(sqlite3_stmt* statement, int column, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement, column, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// The packed row of a folder. Layout 3, written now; numbers are unsigned LEB128 varints
// (7 bits a byte, low bits first), signed ones zigzag-coded first:
//   u8 layout (3)
//   varint number of texts, each: varint length in UTF-16 units, the units (little-endian)
//   varint number of files, each: varint name length, the name in the file system's
//       encoding, varint size, signed varint modification time (ms) less the one of the file
//       before (of 0 for the first), varint title, artist, album (text number + 1, 0 none),
//       varint duration (ms), varint track, varint year, then the loudness: varint of its
//       source (SongLoudness::Source, bits 0-2) and which levels follow (bit 3 track, 4 track
//       peak, 5 album), and a signed varint for each level that follows (hundredths of a
//       decibel)
// Layout 2 is layout 3 without the loudness; rows of layouts 1 and 2 are still read (their
// songs' loudness is not known yet) and rewritten in layout 3 when their folder changes.
// Layout 1, of earlier versions, little-endian with fixed sizes:
//   u8 layout (1)
//   u32 number of texts, each: u32 length in UTF-16 units, the units
//   u32 number of files, each: u16 name length, the name in the file system's encoding,
//       i64 size, i64 modification time (ms), i32 title, artist, album (text number, -1
//       none), i32 duration (ms), i16 track, i16 year
constexpr quint8 olderLayout = 1;
constexpr quint8 layoutWithoutLoudness = 2;
constexpr quint8 layout = 3;
constexpr quint32 longestText = 512;
constexpr quint64 longestName = std::numeric_limits<quint16>::max();

// Writes into a buffer sized ahead for what is written (see reserve()).
class Writer {
public:
    // Room for `size` more bytes.
    void reserve(qsizetype size)
    {
        if (m_bytes.size() - m_at < size)
            m_bytes.resize(std::max(m_at + size, m_bytes.size() * 2));
    }
    // The writes below need the room reserved.
    template <typename T>
    void put(T value)
    {
        const T little = qToLittleEndian(value);
        std::memcpy(m_bytes.data() + m_at, &little, sizeof little);
        m_at += sizeof little;
    }
    void varint(quint64 value)
    {
        char* out = m_bytes.data() + m_at;
        while (value >= 0x80) {
            *out++ = char((value & 0x7f) | 0x80);
            value >>= 7;
        }
        *out++ = char(value);
        m_at = out - m_bytes.data();
    }
    void signedVarint(qint64 value) { varint((quint64(value) << 1) ^ quint64(value >> 63)); }
    void bytes(const char* data, qsizetype size)
    {
        std::memcpy(m_bytes.data() + m_at, data, size_t(size));
        m_at += size;
    }
    QByteArray take()
    {
        m_bytes.truncate(m_at);
        return std::move(m_bytes);
    }

private:
    QByteArray m_bytes;
    qsizetype m_at = 0;
};

class Reader {
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}
    template <typename T>
    bool get(T& value)
    {
        if (m_bytes.size() - m_at < qsizetype(sizeof value))
            return fail();
        std::memcpy(&value, m_bytes.data() + m_at, sizeof value);
        value = qFromLittleEndian(value);
        m_at += sizeof value;
        return true;
    }
    // A varint of at most `largest`.
    Q_ALWAYS_INLINE bool varint(quint64& value, quint64 largest = std::numeric_limits<quint64>::max())
    {
        // Most numbers of a row fit one or two bytes.
        const qsizetype left = m_bytes.size() - m_at;
        if (left >= 1) {
            const auto first = quint8(m_bytes[m_at]);
            if (!(first & 0x80)) {
                value = first;
                ++m_at;
                return value <= largest || fail();
            }
            if (left >= 2 && !(quint8(m_bytes[m_at + 1]) & 0x80)) {
                value = (first & 0x7f) | quint64(quint8(m_bytes[m_at + 1])) << 7;
                m_at += 2;
                return value <= largest || fail();
            }
            if (left >= 3 && (quint8(m_bytes[m_at + 1]) & 0x80) && !(quint8(m_bytes[m_at + 2]) & 0x80)) {
                value = (first & 0x7f) | quint64(quint8(m_bytes[m_at + 1]) & 0x7f) << 7
                      | quint64(quint8(m_bytes[m_at + 2])) << 14;
                m_at += 3;
                return value <= largest || fail();
            }
        }
        return longVarint(value, largest);
    }
    Q_ALWAYS_INLINE bool signedVarint(qint64& value)
    {
        quint64 coded = 0;
        if (!varint(coded))
            return false;
        value = qint64(coded >> 1) ^ -qint64(coded & 1);
        return true;
    }
    Q_ALWAYS_INLINE bool take(qsizetype size, QByteArrayView& out)
    {
        if (size < 0 || m_bytes.size() - m_at < size)
            return fail();
        out = QByteArrayView(m_bytes.data() + m_at, size);
        m_at += size;
        return true;
    }
    bool atEnd() const { return m_at == m_bytes.size(); }
    bool fail()
    {
        m_at = m_bytes.size();
        return false;
    }

private:
    bool longVarint(quint64& value, quint64 largest)
    {
        value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_at == m_bytes.size())
                return fail();
            const auto byte = quint8(m_bytes[m_at++]);
            const quint64 bits = byte & 0x7f;
            if (shift == 63 && bits > 1)
                return fail();
            value |= bits << shift;
            if (!(byte & 0x80))
                return value <= largest || fail();
        }
        return fail();
    }

    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

QString textOf(QByteArrayView units)
{
    QString value(units.size() / 2, Qt::Uninitialized);
    for (qsizetype u = 0; u < value.size(); ++u)
        value[u] = QChar(qFromLittleEndian<quint16>(units.data() + 2 * u));
    return cleanTagText(value);
}

// One file of a row as stored, its texts by number.
struct Packed {
    QByteArrayView name;
    qint64 size = 0;
    qint64 modifiedMs = 0;
    qint32 texts[3] = {-1, -1, -1}; // title, artist, album
    qint32 durationMs = 0;
    qint16 track = 0;
    qint16 year = 0;
    SongLoudness loudness;
};

bool unpackOlderFile(Reader& in, Packed& p)
{
    quint16 nameLength = 0;
    return in.get(nameLength) && nameLength != 0 && in.take(nameLength, p.name) && in.get(p.size)
        && in.get(p.modifiedMs) && in.get(p.texts[0]) && in.get(p.texts[1]) && in.get(p.texts[2])
        && in.get(p.durationMs) && in.get(p.track) && in.get(p.year);
}

bool unpackLoudness(Reader& in, SongLoudness& loudness)
{
    quint64 flags = 0;
    if (!in.varint(flags, 0x3f) || (flags & 7) > quint64(SongLoudness::Source::failed))
        return false;
    loudness.source = SongLoudness::Source(flags & 7);
    qint16* levels[3] = {&loudness.track, &loudness.trackPeak, &loudness.album};
    for (int i = 0; i < 3; ++i) {
        if (!(flags & (8u << i)))
            continue;
        qint64 level = 0;
        if (!in.signedVarint(level) || level < SongLoudness::lowest || level > SongLoudness::highest)
            return in.fail();
        *levels[i] = qint16(level);
    }
    return true;
}

Q_ALWAYS_INLINE bool unpackFile(Reader& in, Packed& p, qint64& lastModifiedMs)
{
    quint64 nameLength = 0, size = 0, duration = 0, track = 0, year = 0;
    qint64 modified = 0;
    quint64 texts[3] = {};
    if (!in.varint(nameLength, longestName) || nameLength == 0 || !in.take(qsizetype(nameLength), p.name)
        || !in.varint(size, quint64(std::numeric_limits<qint64>::max())) || !in.signedVarint(modified)
        || !in.varint(texts[0], quint64(std::numeric_limits<qint32>::max()))
        || !in.varint(texts[1], quint64(std::numeric_limits<qint32>::max()))
        || !in.varint(texts[2], quint64(std::numeric_limits<qint32>::max()))
        || !in.varint(duration, quint64(std::numeric_limits<qint32>::max())) || !in.varint(track, 9999)
        || !in.varint(year, 9999))
        return false;
    p.size = qint64(size);
    lastModifiedMs = p.modifiedMs = qint64(quint64(lastModifiedMs) + quint64(modified));
    for (int t = 0; t < 3; ++t)
        p.texts[t] = qint32(texts[t]) - 1;
    p.durationMs = qint32(duration);
    p.track = qint16(track);
    p.year = qint16(year);
    return true;
}

// Reads a packed row of any layout: how many files it names through `count`, its texts
// through `text`, its files through `file`. False when the row is damaged; what was handed
// out before stays valid.
template <typename OnCount, typename OnText, typename OnFile>
bool unpack(QByteArrayView row, OnCount&& count, OnText&& text, OnFile&& file)
{
    Reader in(row);
    quint8 version = 0;
    if (!in.get(version) || (version != layout && version != layoutWithoutLoudness && version != olderLayout))
        return false;
    const bool older = version == olderLayout;
    const bool withLoudness = version == layout;
    // Counts and lengths: four fixed bytes in the older layout, a varint in the newer.
    const auto readCount = [&](quint64& value) {
        if (!older)
            return in.varint(value);
        quint32 fixed = 0;
        if (!in.get(fixed))
            return false;
        value = fixed;
        return true;
    };
    quint64 texts = 0;
    if (!readCount(texts))
        return false;
    if (texts > quint64(row.size()))
        return false;
    for (quint64 i = 0; i < texts; ++i) {
        quint64 length = 0;
        QByteArrayView units;
        if (!readCount(length) || length > longestText || !in.take(qsizetype(length) * 2, units))
            return false;
        text(units);
    }
    quint64 files = 0;
    if (!readCount(files))
        return false;
    // Every file takes at least 10 bytes (39 in the older layout).
    if (files > quint64(row.size()) / (older ? 39 : 10))
        return false;
    count(qsizetype(files));
    qint64 lastModifiedMs = 0;
    for (quint64 i = 0; i < files; ++i) {
        Packed p;
        if (!(older ? unpackOlderFile(in, p) : unpackFile(in, p, lastModifiedMs)))
            return false;
        if (withLoudness && !unpackLoudness(in, p.loudness))
            return false;
        for (qint32 t : p.texts) {
            if (t < -1 || t >= qint32(texts))
                return false;
        }
        p.durationMs = std::max<qint32>(p.durationMs, 0);
        p.track = std::clamp<qint16>(p.track, 0, 9999);
        p.year = std::clamp<qint16>(p.year, 0, 9999);
        file(p);
    }
    return in.atEnd();
}

QByteArray pack(const QList<std::pair<QByteArray, TagCache::Entry>>& files)
{
    QHash<QString, qint32> numbers;
    QList<QString> texts;
    // The files of a folder mostly share their album and artist: the text of the file before
    // is tried first.
    const QString* last[3] = {};
    qint32 lastNumber[3] = {-1, -1, -1};
    const auto number = [&](const QString& text, int slot) -> qint32 {
        if (text.isNull())
            return -1;
        if (last[slot] && *last[slot] == text)
            return lastNumber[slot];
        qint32 n;
        const auto found = numbers.constFind(text);
        if (found != numbers.cend()) {
            n = *found;
        } else {
            n = qint32(texts.size());
            numbers.insert(text, n);
            texts.append(text.left(longestText));
        }
        last[slot] = &text;
        lastNumber[slot] = n;
        return n;
    };
    QList<std::array<qint32, 3>> fileTexts;
    fileTexts.reserve(files.size());
    qsizetype nameBytes = 0;
    for (const auto& [name, entry] : files) {
        fileTexts.append({number(entry.tags.title, 0), number(entry.tags.artist, 1), number(entry.tags.album, 2)});
        nameBytes += name.size();
    }

    // A varint takes at most 10 bytes: a file at most 3 for its name's length, 10 for its
    // size and time each, 5 for each of its four numbers of 32 bits, 2 for track and year.
    Writer out;
    out.reserve(1 + 10);
    out.put(layout);
    out.varint(quint64(texts.size()));
    for (const QString& text : texts) {
        out.reserve(3 + 2 * text.size());
        out.varint(quint64(text.size()));
        for (QChar c : text)
            out.put(quint16(c.unicode()));
    }
    // The loudness: 1 byte of flags, at most 3 for each of its three levels.
    out.reserve(10 + nameBytes + files.size() * (3 + 10 + 10 + 4 * 5 + 2 * 2 + 1 + 3 * 3));
    out.varint(quint64(files.size()));
    qint64 lastModifiedMs = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const auto& [name, entry] = files[i];
        out.varint(quint64(name.size()));
        out.bytes(name.constData(), name.size());
        out.varint(quint64(std::max<qint64>(entry.size, 0)));
        out.signedVarint(qint64(quint64(entry.modifiedMs) - quint64(lastModifiedMs)));
        lastModifiedMs = entry.modifiedMs;
        for (qint32 t : fileTexts[i])
            out.varint(quint64(t + 1));
        out.varint(quint64(std::clamp<qint64>(entry.tags.durationMs, 0, std::numeric_limits<qint32>::max())));
        out.varint(quint64(std::clamp(entry.tags.track, 0, 9999)));
        out.varint(quint64(std::clamp(entry.tags.year, 0, 9999)));
        const SongLoudness& loudness = entry.tags.loudness;
        const qint16 levels[3] = {loudness.track, loudness.trackPeak, loudness.album};
        quint64 flags = quint64(loudness.source);
        for (int l = 0; l < 3; ++l) {
            if (levels[l] != SongLoudness::none)
                flags |= 8u << l;
        }
        out.varint(flags);
        for (const qint16 level : levels) {
            if (level != SongLoudness::none)
                out.signedVarint(std::clamp<qint64>(level, SongLoudness::lowest, SongLoudness::highest));
        }
    }
    return out.take();
}

} // namespace

QList<std::pair<QByteArray, TagCache::Entry>> TagCache::entriesOf(QByteArrayView row)
{
    QList<std::pair<QByteArray, TagCache::Entry>> entries;
    QList<QString> texts;
    const bool whole = unpack(row, [&](qsizetype files) { entries.reserve(files); },
                              [&](QByteArrayView units) { texts.append(textOf(units)); }, [&](const Packed& p) {
        TagCache::Entry entry;
        entry.size = p.size;
        entry.modifiedMs = p.modifiedMs;
        entry.tags.title = p.texts[0] >= 0 ? texts[p.texts[0]] : QString();
        entry.tags.artist = p.texts[1] >= 0 ? texts[p.texts[1]] : QString();
        entry.tags.album = p.texts[2] >= 0 ? texts[p.texts[2]] : QString();
        entry.tags.durationMs = p.durationMs;
        entry.tags.track = p.track;
        entry.tags.year = p.year;
        entry.tags.loudness = p.loudness;
        entries.append({p.name.toByteArray(), std::move(entry)});
    });
    if (!whole)
        entries.clear();
    return entries;
}

FolderDetails::FolderDetails(QByteArray row, Texts& known)
    : m_row(std::move(row))
{
    std::vector<const QString*> texts;
    const auto text = [&](QByteArrayView units) {
        const auto found = known.constFind(QByteArray::fromRawData(units.data(), units.size()));
        if (found != known.cend()) {
            texts.push_back(*found);
            return;
        }
        const QString* shared = sharedText(textOf(units));
        known.insert(units.toByteArray(), shared);
        texts.push_back(shared);
    };
    const bool whole = unpack(m_row, [&](qsizetype files) { m_items.reserve(size_t(files)); }, text,
                              [&](const Packed& p) {
                                  Item item;
                                  item.name = p.name;
                                  item.size = p.size;
                                  item.modifiedMs = p.modifiedMs;
                                  item.details.title = p.texts[0] >= 0 ? texts[p.texts[0]] : nullptr;
                                  item.details.artist = p.texts[1] >= 0 ? texts[p.texts[1]] : nullptr;
                                  item.details.album = p.texts[2] >= 0 ? texts[p.texts[2]] : nullptr;
                                  item.details.durationMs = p.durationMs;
                                  item.details.track = p.track;
                                  item.details.year = p.year;
                                  item.details.loudness = p.loudness;
                                  m_items.push_back(item);
                              });
    if (!whole)
        m_items.clear();
}

const FolderDetails::Item* FolderDetails::lookUp(QByteArrayView name)
{
    const qsizetype count = qsizetype(m_items.size());
    if (m_next < count) {
        const QByteArrayView next = m_items[m_next].name;
        if (next.size() == name.size() && std::memcmp(next.data(), name.data(), size_t(name.size())) == 0)
            return &m_items[m_next++];
    }
    // Out of order, or a file the row does not name: a small folder is searched, a large one
    // gets an index.
    qsizetype found = -1;
    if (count <= 64) {
        for (qsizetype i = 0; i < count; ++i) {
            const QByteArrayView candidate = m_items[i].name;
            // Names of one folder often share their start: the end tells them apart sooner.
            if (candidate.size() == name.size() && candidate.back() == name.back() && candidate == name) {
                found = i;
                break;
            }
        }
    } else {
        if (m_byName.isEmpty()) {
            m_byName.reserve(count);
            for (qsizetype i = 0; i < count; ++i)
                m_byName.insert(m_items[i].name, i);
        }
        found = m_byName.value(name, -1);
    }
    if (found < 0)
        return nullptr;
    m_next = found + 1;
    return &m_items[found];
}

const SongDetails* FolderDetails::find(QByteArrayView name, qint64 size, qint64 modifiedMs)
{
    const Item* item = lookUp(name);
    if (!item)
        return nullptr;
    if (!item->asked) {
        const_cast<Item*>(item)->asked = true;
        ++m_asked;
    }
    return item->size == size && item->modifiedMs == modifiedMs ? &item->details : nullptr;
}

TagCache::TagCache(const QString& file)
    : m_file(file)
{
    if (file.isEmpty())
        return;
    const QByteArray native = QFile::encodeName(file);
    if (sqlite3_open_v2(native.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        fail("cannot open");
        return;
    }
    sqlite3_busy_timeout(m_db, 2000);
    // A start reads every row: mapped, the pages are not copied through read calls.
    exec("PRAGMA mmap_size = 268435456");
    // A table with row ids: a folder's row of a few kilobytes then fits one page, where a
    // table without them would spill it into overflow pages.
    if (!exec("CREATE TABLE IF NOT EXISTS song_tag_folders ("
              "folder TEXT PRIMARY KEY NOT NULL, files BLOB NOT NULL)")) {
        fail("cannot make its table in");
        return;
    }
    // The one-row-per-file table of earlier versions: its files are read again once.
    bool older = false;
    {
        Statement select(m_db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'song_tags'");
        older = select && sqlite3_step(select.get()) == SQLITE_ROW;
    }
    if (older && !exec("DROP TABLE IF EXISTS song_tags"))
        qDebug().noquote() << QStringLiteral("music: tag cache: cannot drop the older table in %1: %2")
                              .arg(m_file, QString::fromUtf8(sqlite3_errmsg(m_db)));
}

TagCache::~TagCache()
{
    sqlite3_finalize(m_selectFolder);
    if (m_db)
        sqlite3_close_v2(m_db);
}

bool TagCache::fail(const char* what)
{
    // Said once per file and run: a file that cannot be used stays so.
    static QMutex mutex;
    static QSet<QString> told;
    bool tell = false;
    {
        QMutexLocker lock(&mutex);
        tell = !told.contains(m_file);
        told.insert(m_file);
    }
    if (tell)
        qDebug().noquote() << QStringLiteral("music: tag cache %1 %2: %3; song details are read from the files")
                              .arg(QLatin1StringView(what), m_file,
                                   QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "out of memory"));
    sqlite3_finalize(m_selectFolder);
    m_selectFolder = nullptr;
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
    return false;
}

bool TagCache::exec(const char* sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::pair<QString, QByteArray> TagCache::splitPath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return {path.left(std::max<qsizetype>(slash, 0)), QFile::encodeName(path.mid(slash + 1))};
}

bool TagCache::isEmpty()
{
    if (!m_db)
        return true;
    Statement select(m_db, "SELECT 1 FROM song_tag_folders LIMIT 1");
    return !select || sqlite3_step(select.get()) != SQLITE_ROW;
}

QHash<QString, QByteArray> TagCache::folderRows()
{
    QHash<QString, QByteArray> rows;
    if (!m_db)
        return rows;
    Statement select(m_db, "SELECT folder, files FROM song_tag_folders");
    if (!select) {
        fail("cannot read");
        return rows;
    }
    int step;
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW)
        rows.insert(columnText(select.get(), 0), columnBlob(select.get(), 1));
    if (step != SQLITE_DONE) {
        fail("cannot read");
        return {};
    }
    return rows;
}

QByteArray TagCache::folderRow(const QString& folder)
{
    if (!m_db)
        return {};
    if (!m_selectFolder
        && sqlite3_prepare_v2(m_db, "SELECT files FROM song_tag_folders WHERE folder = ?", -1, &m_selectFolder,
                              nullptr) != SQLITE_OK) {
        fail("cannot read");
        return {};
    }
    bindText(m_selectFolder, 1, folder);
    const int step = sqlite3_step(m_selectFolder);
    QByteArray row;
    if (step == SQLITE_ROW)
        row = columnBlob(m_selectFolder, 0);
    sqlite3_reset(m_selectFolder);
    if (step != SQLITE_ROW && step != SQLITE_DONE)
        fail("cannot read");
    return row;
}

QList<std::pair<QByteArray, TagCache::Entry>> TagCache::folder(const QString& folder)
{
    return entriesOf(folderRow(folder));
}

QHash<QString, TagCache::Entry> TagCache::readAll()
{
    QHash<QString, Entry> all;
    const QHash<QString, QByteArray> rows = folderRows();
    for (auto row = rows.cbegin(); row != rows.cend(); ++row) {
        for (auto& [name, entry] : entriesOf(row.value()))
            all.insert(row.key() + u'/' + QFile::decodeName(name), std::move(entry));
    }
    return all;
}

bool TagCache::rewrite(const QHash<QString, QList<std::pair<QByteArray, const Entry*>>>& byFolder, bool loudnessOnly)
{
    if (!m_db)
        return false;
    if (!exec("BEGIN IMMEDIATE"))
        return fail("cannot write to");
    bool ok = true;
    {
        Statement insert(m_db, "INSERT OR REPLACE INTO song_tag_folders (folder, files) VALUES (?, ?)");
        Statement remove(m_db, "DELETE FROM song_tag_folders WHERE folder = ?");
        ok = insert && remove;
        for (auto it = byFolder.cbegin(); ok && it != byFolder.cend(); ++it) {
            QList<std::pair<QByteArray, Entry>> files = folder(it.key());
            if (!m_db)
                return false;
            const QList<std::pair<QByteArray, const Entry*>>& changes = it.value();
            files.reserve(files.size() + changes.size());
            // Names by place; the views stay valid as the names are not changed.
            QHash<QByteArrayView, qsizetype> at;
            at.reserve(files.size() + changes.size());
            for (qsizetype i = 0; i < files.size(); ++i)
                at.insert(files[i].first, i);
            QSet<QByteArray> dropped;
            for (const auto& [name, entry] : changes) {
                const auto found = at.constFind(name);
                if (entry && found != at.cend()) {
                    Entry& held = files[*found].second;
                    if (!loudnessOnly)
                        held = *entry;
                    else if (held.size == entry->size && held.modifiedMs == entry->modifiedMs)
                        held.tags.loudness = entry->tags.loudness;
                    dropped.remove(name);
                } else if (entry) {
                    at.insert(name, files.size());
                    files.append({name, *entry});
                } else if (found != at.cend()) {
                    dropped.insert(name);
                }
            }
            if (!dropped.isEmpty())
                files.removeIf([&](const auto& file) { return dropped.contains(file.first); });
            sqlite3_stmt* s = files.isEmpty() ? remove.get() : insert.get();
            bindText(s, 1, it.key());
            if (!files.isEmpty()) {
                const QByteArray row = pack(files);
                sqlite3_bind_blob(s, 2, row.constData(), int(row.size()), SQLITE_TRANSIENT);
            }
            ok = sqlite3_step(s) == SQLITE_DONE;
            sqlite3_reset(s);
        }
    }
    if (!ok) {
        exec("ROLLBACK");
        return fail("cannot write to");
    }
    if (!exec("COMMIT")) {
        exec("ROLLBACK");
        return fail("cannot write to");
    }
    return true;
}

bool TagCache::put(const QList<std::pair<QString, Entry>>& entries)
{
    return putEntries(entries, false);
}

bool TagCache::putLoudness(const QList<std::pair<QString, Entry>>& entries)
{
    return putEntries(entries, true);
}

bool TagCache::putEntries(const QList<std::pair<QString, Entry>>& entries, bool loudnessOnly)
{
    if (!m_db || entries.isEmpty())
        return false;
    QHash<QString, QList<std::pair<QByteArray, const Entry*>>> byFolder;
    // Paths mostly come folder by folder: a folder's list is looked up when the folder changes.
    QStringView lastFolder;
    QList<std::pair<QByteArray, const Entry*>>* files = nullptr;
    for (const auto& [path, entry] : entries) {
        const qsizetype slash = path.lastIndexOf(u'/');
        const QStringView folder = QStringView(path).left(std::max<qsizetype>(slash, 0));
        QByteArray name = QFile::encodeName(path.mid(slash + 1));
        if (name.isEmpty() || name.size() > std::numeric_limits<quint16>::max())
            continue;
        if (!files || folder != lastFolder) {
            files = &byFolder[folder.toString()];
            lastFolder = folder;
        }
        files->append({std::move(name), &entry});
    }
    return rewrite(byFolder, loudnessOnly);
}

bool TagCache::drop(const QStringList& paths)
{
    if (!m_db || paths.isEmpty())
        return false;
    QHash<QString, QList<std::pair<QByteArray, const Entry*>>> byFolder;
    for (const QString& path : paths) {
        auto [folder, name] = splitPath(path);
        byFolder[folder].append({std::move(name), nullptr});
    }
    return rewrite(byFolder, false);
}

} // namespace zedaz
