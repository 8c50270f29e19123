#pragma once
// The store's writes, and those that could not reach the file (disk full, I/O error, a
// read-only file, a lock held too long): they wait here, the newest value of each key winning,
// and are tried again with the next write and on a timer that backs off from 1 s to a minute.
// Everything waiting is written in one transaction. The first failure of an episode is
// reported to StoreNotices; a successful retry ends the episode. Owned by one KeyValueStore and
// used on its thread; the timer runs only on the application's thread (elsewhere the owner
// writes again on its own schedule).

#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QSqlError;
class QTimer;

namespace zedaz {

// One stored value: its type number and the value as the table holds it.
struct StoreRow {
    int type = 0;
    QVariant value;
};

// A key with its new value, or with nothing for a removal.
using StoreChange = std::pair<QString, std::optional<StoreRow>>;

class PendingWrites {
public:
    // `source` names the store in notices; `database` gives its connection.
    PendingWrites(const void* source, std::function<QSqlDatabase()> database);
    ~PendingWrites();
    PendingWrites(const PendingWrites&) = delete;
    PendingWrites& operator=(const PendingWrites&) = delete;

    // Writes the changes in one transaction, together with whatever waits; true when all of it
    // reached the file. On failure the changes wait with the rest.
    bool write(QList<StoreChange> changes);
    // Tries the waiting entries again; true when nothing waits any more.
    bool retry();

    // Writes between beginGroup() and endGroup() are only kept (reads see them); endGroup(true)
    // then writes them in one transaction, as write() does, and endGroup(false) forgets them.
    void beginGroup();
    bool endGroup(bool keep);

    // The change of `key` that is not in the file yet: nullptr when there is none.
    const std::optional<StoreRow>* find(const QString& key) const;
    QStringList keys() const;
    // Nothing waits and no group is open.
    bool isEmpty() const { return m_entries.isEmpty() && !m_group; }
    // Writes that failed wait for a retry.
    bool failing() const { return !m_entries.isEmpty(); }

    // One last try; every key that still cannot be written is logged and forgotten.
    void finish();

private:
    bool writeAll(QSqlError& error);
    void failed(const QSqlError& error, bool fromTimer);

    const void* m_source;
    std::function<QSqlDatabase()> m_database;
    QHash<QString, std::optional<StoreRow>> m_entries;
    std::optional<QList<StoreChange>> m_group;
    std::chrono::milliseconds m_delay{0};
    std::unique_ptr<QTimer> m_timer;
};

} // namespace zedaz
