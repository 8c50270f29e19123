#pragma once
// Song details read once, kept with each file's size and modification time in the table
// "song_tag_folders" of the settings file, so that a later start opens no unchanged file.
// One row per folder holds the details of all its files, packed: a start reads a few
// thousand rows instead of one per song, and the scan takes each folder's details as it
// lists the folder, so songs come out of it complete. Rows are packed densely (varints, each
// modification time against the one before), with each file's loudness (from its tags or
// measured); rows of earlier layouts (without loudness, or fixed-size) are still read, and
// rewritten in the current one when their folder changes. Rows of the older one-row-per-file
// table are dropped (it is a cache: the files are read again once).
// The cache has a connection of its own to that file: it is made, used and destroyed on one
// background thread, never on the UI thread. Writes go in transactions of many rows. A file
// that cannot be opened or a table that cannot be read is logged once and the cache keeps
// nothing: details are then read from the files again.

#include "details/tag_reader.h"
#include "library/song_data.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zedaz {

// The cached details of one folder's files, decoded for lookups by file name as a scan lists
// the folder. A damaged row gives no details (its files are read again).
class FolderDetails {
public:
    // Texts already made from the packed bytes of earlier rows, so equal albums, artists and
    // titles of many folders are decoded once.
    using Texts = QHash<QByteArray, const QString*>;

    // `texts` may be shared by the folders of one scan.
    FolderDetails(QByteArray row, Texts& texts);

    // The details of the file named `name` (in the file system's encoding) when the cache
    // holds them for this size and modification time.
    const SongDetails* find(QByteArrayView name, qint64 size, qint64 modifiedMs);
    // Whether a file the row names was not asked for (it may be gone).
    bool namesUnasked() const { return m_asked < qsizetype(m_items.size()); }

private:
    struct Item {
        QByteArrayView name;
        qint64 size = 0;
        qint64 modifiedMs = 0;
        SongDetails details;
        bool asked = false;
    };
    const Item* lookUp(QByteArrayView name);

    QByteArray m_row;
    std::vector<Item> m_items;
    QHash<QByteArrayView, qsizetype> m_byName; // made on the first lookup the order did not answer
    qsizetype m_next = 0;                      // files come back in the order they were stored
    qsizetype m_asked = 0;
};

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
    // Whether it holds no entry (also when it is not open).
    bool isEmpty();

    // Every folder's row, packed, by folder path (a file's path up to its last "/").
    QHash<QString, QByteArray> folderRows();
    // One folder's row, packed; empty when the cache holds none.
    QByteArray folderRow(const QString& folder);
    // The entries of one folder, by file name in the file system's encoding, in stored order.
    QList<std::pair<QByteArray, Entry>> folder(const QString& folder);
    // Every entry, by path.
    QHash<QString, Entry> readAll();
    // Adds or replaces the entries in one transaction; false (logged) when nothing was written.
    bool put(const QList<std::pair<QString, Entry>>& entries);
    // Sets the loudness of entries held for the same size and modification time (their other
    // details stay as held); adds the entries the cache does not hold; leaves entries of
    // another size or time alone (their files changed since). One transaction.
    bool putLoudness(const QList<std::pair<QString, Entry>>& entries);
    // Drops the entries of these paths in one transaction.
    bool drop(const QStringList& paths);

    // A path's folder key and its file name in the file system's encoding.
    static std::pair<QString, QByteArray> splitPath(const QString& path);
    // The entries a packed row holds, by file name, in stored order; none when the row is
    // damaged in any way.
    static QList<std::pair<QByteArray, Entry>> entriesOf(QByteArrayView row);

private:
    bool fail(const char* what);
    bool exec(const char* sql);
    // Rewrites folders in one transaction: each named file gets its entry replaced by the one
    // given, or dropped where none is given; a folder left with no entries loses its row.
    // With `loudnessOnly`, an entry held for the same size and time only takes the given one's
    // loudness, and one held for another size or time stays.
    bool rewrite(const QHash<QString, QList<std::pair<QByteArray, const Entry*>>>& byFolder, bool loudnessOnly);
    bool putEntries(const QList<std::pair<QString, Entry>>& entries, bool loudnessOnly);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_selectFolder = nullptr; // prepared once: a pass looks up thousands of folders
    QString m_file;
};

} // namespace zedaz
