#pragma once
// Song details read once, kept by path with the file's size and modification time in the
// table "song_tags" of the settings file, so that a later start opens no unchanged file.
// The cache has a connection of its own to that file: it is made, used and destroyed on one
// background thread, never on the UI thread. Writes go in transactions of many rows. A file
// that cannot be opened or a table that cannot be read is logged once and the cache keeps
// nothing: details are then read from the files again.

#include "tag_reader.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

struct sqlite3;

namespace zedaz {

class TagCache {
public:
    struct Entry {
        qint64 size = 0;
        qint64 modifiedMs = 0;
        SongTags tags;

        bool operator==(const Entry&) const = default;
    };

    // The cache in the SQLite file at `file`; an empty path gives a cache that keeps nothing.
    explicit TagCache(const QString& file);
    ~TagCache();
    TagCache(const TagCache&) = delete;
    TagCache& operator=(const TagCache&) = delete;

    bool isOpen() const { return m_db != nullptr; }

    // Every entry, by path.
    QHash<QString, Entry> readAll();
    // Adds or replaces the entries in one transaction; false (logged) when nothing was written.
    bool put(const QList<std::pair<QString, Entry>>& entries);
    // Drops the entries of these paths in one transaction.
    bool drop(const QStringList& paths);

private:
    bool fail(const char* what);
    bool exec(const char* sql);

    sqlite3* m_db = nullptr;
    QString m_file;
};

} // namespace zedaz
