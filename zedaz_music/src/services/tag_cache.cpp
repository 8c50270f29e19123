#include "tag_cache.h"

#include <QDebug>
#include <QFile>
#include <QMutex>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>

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
    if (sqlite3_column_type(statement, column) == SQLITE_NULL)
        return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const int length = sqlite3_column_bytes(statement, column);
    return text ? QString::fromUtf8(text, length) : QString();
}

void bindText(sqlite3_stmt* statement, int column, const QString& text)
{
    if (text.isNull()) {
        sqlite3_bind_null(statement, column);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement, column, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

int clampedInt(sqlite3_int64 value, int highest)
{
    return int(std::clamp<sqlite3_int64>(value, 0, highest));
}

} // namespace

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
    if (!exec("CREATE TABLE IF NOT EXISTS song_tags ("
              "path TEXT PRIMARY KEY NOT NULL, size INTEGER NOT NULL, modified INTEGER NOT NULL, "
              "title TEXT, artist TEXT, album TEXT, track INTEGER NOT NULL, year INTEGER NOT NULL, "
              "duration INTEGER NOT NULL) WITHOUT ROWID"))
        fail("cannot make its table in");
}

TagCache::~TagCache()
{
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
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
    return false;
}

bool TagCache::exec(const char* sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

QHash<QString, TagCache::Entry> TagCache::readAll()
{
    QHash<QString, Entry> entries;
    if (!m_db)
        return entries;
    Statement select(m_db, "SELECT path, size, modified, title, artist, album, track, year, duration FROM song_tags");
    if (!select) {
        fail("cannot read");
        return entries;
    }
    sqlite3_stmt* s = select.get();
    int step;
    while ((step = sqlite3_step(s)) == SQLITE_ROW) {
        Entry entry;
        entry.size = sqlite3_column_int64(s, 1);
        entry.modifiedMs = sqlite3_column_int64(s, 2);
        // Texts were cleaned before they were stored; one longer than that is cut again.
        entry.tags.title = columnText(s, 3);
        entry.tags.artist = columnText(s, 4);
        entry.tags.album = columnText(s, 5);
        entry.tags.track = clampedInt(sqlite3_column_int64(s, 6), 9999);
        entry.tags.year = clampedInt(sqlite3_column_int64(s, 7), 9999);
        entry.tags.durationMs = clampedInt(sqlite3_column_int64(s, 8), std::numeric_limits<int>::max());
        for (QString* text : {&entry.tags.title, &entry.tags.artist, &entry.tags.album}) {
            if (!text->isNull() && text->size() > 512)
                *text = cleanTagText(*text);
        }
        entries.insert(columnText(s, 0), std::move(entry));
    }
    if (step != SQLITE_DONE) {
        fail("cannot read");
        return {};
    }
    return entries;
}

bool TagCache::put(const QList<std::pair<QString, Entry>>& entries)
{
    if (!m_db || entries.isEmpty())
        return false;
    if (!exec("BEGIN IMMEDIATE"))
        return fail("cannot write to");
    {
        Statement insert(m_db, "INSERT OR REPLACE INTO song_tags "
                               "(path, size, modified, title, artist, album, track, year, duration) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
        bool ok = bool(insert);
        for (qsizetype i = 0; ok && i < entries.size(); ++i) {
            const auto& [path, entry] = entries[i];
            sqlite3_stmt* s = insert.get();
            bindText(s, 1, path);
            sqlite3_bind_int64(s, 2, entry.size);
            sqlite3_bind_int64(s, 3, entry.modifiedMs);
            bindText(s, 4, entry.tags.title);
            bindText(s, 5, entry.tags.artist);
            bindText(s, 6, entry.tags.album);
            sqlite3_bind_int(s, 7, entry.tags.track);
            sqlite3_bind_int(s, 8, entry.tags.year);
            sqlite3_bind_int64(s, 9, entry.tags.durationMs);
            ok = sqlite3_step(s) == SQLITE_DONE;
            sqlite3_reset(s);
        }
        if (!ok) {
            exec("ROLLBACK");
            return fail("cannot write to");
        }
    }
    if (!exec("COMMIT")) {
        exec("ROLLBACK");
        return fail("cannot write to");
    }
    return true;
}

bool TagCache::drop(const QStringList& paths)
{
    if (!m_db || paths.isEmpty())
        return false;
    if (!exec("BEGIN IMMEDIATE"))
        return fail("cannot write to");
    {
        Statement remove(m_db, "DELETE FROM song_tags WHERE path = ?");
        bool ok = bool(remove);
        for (qsizetype i = 0; ok && i < paths.size(); ++i) {
            bindText(remove.get(), 1, paths[i]);
            ok = sqlite3_step(remove.get()) == SQLITE_DONE;
            sqlite3_reset(remove.get());
        }
        if (!ok) {
            exec("ROLLBACK");
            return fail("cannot write to");
        }
    }
    if (!exec("COMMIT")) {
        exec("ROLLBACK");
        return fail("cannot write to");
    }
    return true;
}

} // namespace zedaz
