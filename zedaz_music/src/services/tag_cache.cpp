/*
 * Keeps song details in an SQLite table with one row per folder, whose files are packed into a
 * single blob. Reading takes a row through unpack(), which checks it, to either plain entries or a
 * FolderDetails that answers lookups by name, size and time. Writing goes through rewrite(), which
 * reads a folder's row, merges the changes and packs it anew inside a transaction. The connection
 * m_db is the shared state: fail() closes it and sets it to null, after which reads give nothing
 * and writes return false. It is opened without SQLite's own locking, so two threads must not use
 * one TagCache at once.
 */
#include "tag_cache.h"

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
    // The text is asked for before its length: this call may convert the value to UTF-8, and the
    // byte count has to be that of the converted text.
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
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since `utf8` is gone when this returns but the
    // statement runs later.
    sqlite3_bind_text(statement, column, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// The packed row of a folder, little-endian:
//   u8 layout (1)
//   u32 number of texts, each: u32 length in UTF-16 units, the units
//   u32 number of files, each: u16 name length, the name in the file system's encoding,
//       i64 size, i64 modification time (ms), i32 title, artist, album (text number, -1
//       none), i32 duration (ms), i16 track, i16 year
constexpr quint8 layout = 1;
// In UTF-16 units. pack() cuts longer texts to this and unpack() takes a greater length as damage,
// so lowering it would make stored rows with longer texts unreadable.
constexpr quint32 longestText = 512;

class Writer {
public:
    template <typename T>
    void put(T value)
    {
        const T little = qToLittleEndian(value);
        m_bytes.append(reinterpret_cast<const char*>(&little), sizeof little);
    }
    void bytes(const char* data, qsizetype size) { m_bytes.append(data, size); }
    QByteArray take() { return std::move(m_bytes); }

private:
    QByteArray m_bytes;
};

// Walks a row with a bounds check before each read. A failed read moves to the end, so a later
// read of a value fails too instead of picking up from the middle of a field.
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
    bool take(qsizetype size, QByteArrayView& out)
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
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

QString textOf(QByteArrayView units)
{
    QString value(units.size() / 2, Qt::Uninitialized);
    // Read unit by unit, since the units may lie at an odd address and are little-endian whatever
    // the machine.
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
};

// Reads a packed row: its texts through `text`, its files through `file`. False when the row
// is damaged; what was handed out before stays valid.
template <typename OnText, typename OnFile>
bool unpack(QByteArrayView row, OnText&& text, OnFile&& file)
{
    Reader in(row);
    quint8 version = 0;
    quint32 texts = 0;
    // A row of another layout is refused just like a damaged one. A text takes at least the four
    // bytes of its length, so a count above the row's size in bytes can only be damage.
    if (!in.get(version) || version != layout || !in.get(texts) || texts > quint32(row.size()))
        return false;
    for (quint32 i = 0; i < texts; ++i) {
        quint32 length = 0;
        QByteArrayView units;
        if (!in.get(length) || length > longestText || !in.take(qsizetype(length) * 2, units))
            return false;
        text(units);
    }
    quint32 files = 0;
    if (!in.get(files) || files > quint32(row.size()))
        return false;
    for (quint32 i = 0; i < files; ++i) {
        quint16 nameLength = 0;
        Packed p;
        if (!in.get(nameLength) || nameLength == 0 || !in.take(nameLength, p.name) || !in.get(p.size)
            || !in.get(p.modifiedMs) || !in.get(p.texts[0]) || !in.get(p.texts[1]) || !in.get(p.texts[2])
            || !in.get(p.durationMs) || !in.get(p.track) || !in.get(p.year))
            return false;
        // Text numbers are checked here so that the callbacks can index their lists without a
        // test: with 3 texts, -1 to 2 pass and 3 fails the row.
        for (qint32 t : p.texts) {
            if (t < -1 || t >= qint32(texts))
                return false;
        }
        p.durationMs = std::max<qint32>(p.durationMs, 0);
        p.track = std::clamp<qint16>(p.track, 0, 9999);
        p.year = std::clamp<qint16>(p.year, 0, 9999);
        file(p);
    }
    // Left-over bytes mean that the counts do not fit the row. It then counts as damaged although
    // its files were already handed out, and the callers drop them.
    return in.atEnd();
}

// Turns a folder's files into one row. A text is stored once and files refer to it by number, so
// ten songs of one album hold its title once. The texts have to come first, because unpack()
// checks the files' numbers against their count. Names must be 1 to 65535 bytes long, which put()
// sees to.
QByteArray pack(const QList<std::pair<QByteArray, TagCache::Entry>>& files)
{
    QHash<QString, qint32> numbers;
    QList<QString> texts;
    const auto number = [&](const QString& text) -> qint32 {
        // Null means that the tag is not there and gets -1; a text that is empty but not null gets
        // a number.
        if (text.isNull())
            return -1;
        const auto found = numbers.constFind(text);
        if (found != numbers.cend())
            return *found;
        numbers.insert(text, qint32(texts.size()));
        texts.append(text.left(longestText));
        return qint32(texts.size() - 1);
    };
    QList<std::array<qint32, 3>> fileTexts;
    fileTexts.reserve(files.size());
    for (const auto& [name, entry] : files)
        fileTexts.append({number(entry.tags.title), number(entry.tags.artist), number(entry.tags.album)});

    Writer out;
    out.put(layout);
    out.put(quint32(texts.size()));
    for (const QString& text : texts) {
        out.put(quint32(text.size()));
        for (QChar c : text)
            out.put(quint16(c.unicode()));
    }
    out.put(quint32(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i) {
        const auto& [name, entry] = files[i];
        out.put(quint16(name.size()));
        out.bytes(name.constData(), name.size());
        out.put(qint64(entry.size));
        out.put(qint64(entry.modifiedMs));
        for (qint32 t : fileTexts[i])
            out.put(t);
        out.put(qint32(std::clamp<qint64>(entry.tags.durationMs, 0, std::numeric_limits<qint32>::max())));
        out.put(qint16(std::clamp(entry.tags.track, 0, 9999)));
        out.put(qint16(std::clamp(entry.tags.year, 0, 9999)));
    }
    return out.take();
}

// A damaged row gives an empty list, so rewrite() replaces such a row with the changed files
// alone.
QList<std::pair<QByteArray, TagCache::Entry>> entriesOf(QByteArrayView row)
{
    QList<std::pair<QByteArray, TagCache::Entry>> entries;
    QList<QString> texts;
    const bool whole = unpack(row, [&](QByteArrayView units) { texts.append(textOf(units)); }, [&](const Packed& p) {
        TagCache::Entry entry;
        entry.size = p.size;
        entry.modifiedMs = p.modifiedMs;
        entry.tags.title = p.texts[0] >= 0 ? texts[p.texts[0]] : QString();
        entry.tags.artist = p.texts[1] >= 0 ? texts[p.texts[1]] : QString();
        entry.tags.album = p.texts[2] >= 0 ? texts[p.texts[2]] : QString();
        entry.tags.durationMs = p.durationMs;
        entry.tags.track = p.track;
        entry.tags.year = p.year;
        entries.append({p.name.toByteArray(), std::move(entry)});
    });
    if (!whole)
        entries.clear();
    return entries;
}

} // namespace

// Item names are views into m_row, so the row is moved in before it is unpacked, and its bytes
// must stay unchanged as long as the items are used. `known` maps a text's stored bytes to its
// shared string: a text met before, also in another row read with the same map, skips decoding and
// cleaning.
FolderDetails::FolderDetails(QByteArray row, Texts& known)
    : m_row(std::move(row))
{
    std::vector<const QString*> texts;
    const auto text = [&](QByteArrayView units) {
        // fromRawData wraps the bytes for the lookup without copying them. The insert below needs
        // toByteArray, because a key pointing into this row would dangle once the row is gone.
        const auto found = known.constFind(QByteArray::fromRawData(units.data(), units.size()));
        if (found != known.cend()) {
            texts.push_back(*found);
            return;
        }
        const QString* shared = sharedText(textOf(units));
        known.insert(units.toByteArray(), shared);
        texts.push_back(shared);
    };
    const bool whole = unpack(m_row, text,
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
                                  m_items.push_back(item);
                              });
    if (!whole)
        m_items.clear();
}

// Tries the item after the last one found, so asking in stored order takes one comparison per
// file. The first miss builds an index over the names, and a hit there moves the guess on. With a,
// b, c stored and a just found, asking for c misses b, finds position 2 in the index and sets
// m_next to 3.
const FolderDetails::Item* FolderDetails::lookUp(QByteArrayView name)
{
    if (m_next < qsizetype(m_items.size()) && m_items[m_next].name == name)
        return &m_items[m_next++];
    if (m_byName.isEmpty()) {
        m_byName.reserve(qsizetype(m_items.size()));
        for (qsizetype i = 0; i < qsizetype(m_items.size()); ++i)
            m_byName.insert(m_items[i].name, i);
    }
    const auto found = m_byName.constFind(name);
    if (found == m_byName.cend())
        return nullptr;
    m_next = *found + 1;
    return &m_items[*found];
}

// Gives details only when size and modification time both match, so a rewritten file counts as
// unknown. The item is marked as asked even on a mismatch, and m_asked counts it once however
// often it comes up.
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
        // The block finalises this select before the drop below: SQLite refuses to drop a table
        // while a statement is still reading.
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

// Logs, closes the connection and returns false, so that a caller can return its result directly.
// Statements still open in a caller are no obstacle: sqlite3_close_v2 puts the actual close off
// until the last one is finalised.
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
    // /music/a.mp3 gives the folder /music and the name a.mp3; /a.mp3 gives an empty folder, which
    // readAll() joins back to /a.mp3. The name is in the file system's encoding, as it stands in
    // the row.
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
    // Reset after the blob was copied, because resetting invalidates the column's memory, and
    // before returning, because a statement left on a row keeps its read lock and cannot be bound
    // again.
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

// Merges the changes into their folders' rows in one transaction, so the call takes effect as a
// whole or not at all. A null Entry pointer drops the file, another one adds or replaces it; when
// a name comes twice, the last mention wins. A folder left without files loses its row.
bool TagCache::rewrite(const QHash<QString, QList<std::pair<QByteArray, const Entry*>>>& byFolder)
{
    if (!m_db)
        return false;
    // IMMEDIATE takes the write lock at the start. Rows are read, changed and written back whole,
    // so another writer getting in between would have its changes overwritten.
    if (!exec("BEGIN IMMEDIATE"))
        return fail("cannot write to");
    bool ok = true;
    {
        Statement insert(m_db, "INSERT OR REPLACE INTO song_tag_folders (folder, files) VALUES (?, ?)");
        Statement remove(m_db, "DELETE FROM song_tag_folders WHERE folder = ?");
        ok = insert && remove;
        for (auto it = byFolder.cbegin(); ok && it != byFolder.cend(); ++it) {
            QList<std::pair<QByteArray, Entry>> files = folder(it.key());
            // folder() closes the connection when reading fails. The open transaction is rolled
            // back with it, so nothing is left to undo here.
            if (!m_db)
                return false;
            QHash<QByteArray, qsizetype> at;
            for (qsizetype i = 0; i < files.size(); ++i)
                at.insert(files[i].first, i);
            // Removal waits until the folder's changes are through, because taking a file out at
            // once would shift the positions in `at`. With a, b, c stored and a dropped, b still
            // has to be found at 1.
            QSet<QByteArray> dropped;
            for (const auto& [name, entry] : it.value()) {
                const auto found = at.constFind(name);
                if (entry && found != at.cend()) {
                    files[*found].second = *entry;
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
    if (!m_db || entries.isEmpty())
        return false;
    QHash<QString, QList<std::pair<QByteArray, const Entry*>>> byFolder;
    for (const auto& [path, entry] : entries) {
        auto [folder, name] = splitPath(path);
        // An empty name would make unpack() refuse the row with all its files, and one above 65535
        // bytes would not fit the u16 length, so such entries are left out.
        if (!name.isEmpty() && name.size() <= std::numeric_limits<quint16>::max())
            byFolder[folder].append({std::move(name), &entry});
    }
    return rewrite(byFolder);
}

bool TagCache::drop(const QStringList& paths)
{
    if (!m_db || paths.isEmpty())
        return false;
    QHash<QString, QList<std::pair<QByteArray, const Entry*>>> byFolder;
    for (const QString& path : paths) {
        auto [folder, name] = splitPath(path);
        // The null pointer marks the name for removal. Its length is not checked as in put(),
        // since it is compared but not stored.
        byFolder[folder].append({std::move(name), nullptr});
    }
    return rewrite(byFolder);
}

} // namespace zedaz
