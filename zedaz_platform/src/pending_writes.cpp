/*
 * Writes key changes to the `entries` table and holds on to those that fail until a later attempt
 * succeeds. A change goes through write(), which appends it to the open group, runs it alone, or
 * merges it into m_entries for writeAll() to send in one transaction. A failure passes through
 * failed(), which notifies StoreNotices and arms the timer; the timer calls retry(), and a
 * successful writeAll() empties m_entries and resets the delay. Reads consult find() and keys() to
 * see changes that the table lacks.
 */
#include "pending_writes.h"

#include "store_connection.h"
#include "store_notices.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

namespace zedaz {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds firstDelay = 1s;
constexpr std::chrono::milliseconds longestDelay = 60s;

// Runs one change as one statement, and sets `error` only on failure. It opens no transaction, so
// writeAll() can call it repeatedly inside its own.
bool apply(QSqlDatabase& db, const StoreChange& change, QSqlError& error)
{
    QSqlQuery query(db);
    if (change.second) {
        // One statement replaces the row whole or not at all.
        query.prepare(QStringLiteral("INSERT INTO entries (key, type, value) VALUES (?, ?, ?) "
                                     "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"));
        query.addBindValue(change.first);
        query.addBindValue(change.second->type);
        query.addBindValue(change.second->value);
    } else {
        query.prepare(QStringLiteral("DELETE FROM entries WHERE key = ?"));
        query.addBindValue(change.first);
    }
    if (query.exec())
        return true;
    error = query.lastError();
    return false;
}

} // namespace

PendingWrites::PendingWrites(const void* source, std::function<QSqlDatabase()> database)
    : m_source(source)
    , m_database(std::move(database))
{
    const QCoreApplication* application = QCoreApplication::instance();
    if (application && QThread::currentThread() == application->thread()) {
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        m_timer->callOnTimeout([this] { retry(); });
    }
}

PendingWrites::~PendingWrites()
{
    if (!m_entries.isEmpty())
        StoreNotices::instance().writesRecovered(m_source);
}

// Two kinds of nothing: nullptr means no change is held for the key, while a pointer to an empty
// optional means its removal is. The pointer goes into m_group or m_entries, so use it before
// either changes.
const std::optional<StoreRow>* PendingWrites::find(const QString& key) const
{
    if (m_group) {
        // The latest change of the key in the group.
        for (auto it = m_group->crbegin(); it != m_group->crend(); ++it) {
            if (it->first == key)
                return &it->second;
        }
    }
    const auto found = m_entries.constFind(key);
    return found == m_entries.cend() ? nullptr : &found.value();
}

// Includes keys whose held change is a removal; find() tells them apart.
QStringList PendingWrites::keys() const
{
    QStringList keys = m_entries.keys();
    if (m_group) {
        for (const StoreChange& change : *m_group) {
            if (!keys.contains(change.first))
                keys.append(change.first);
        }
    }
    return keys;
}

// Groups do not nest: a second call drops what the open group has collected.
void PendingWrites::beginGroup()
{
    m_group.emplace();
}

bool PendingWrites::endGroup(bool keep)
{
    // The group must be closed before write() runs, or write() would append the changes to it
    // again.
    std::optional<QList<StoreChange>> group = std::exchange(m_group, std::nullopt);
    if (!keep || !group || group->isEmpty())
        return true;
    return write(std::move(*group));
}

bool PendingWrites::write(QList<StoreChange> changes)
{
    if (m_group) {
        m_group->append(std::move(changes));
        return true;
    }
    QSqlDatabase db = m_database();
    QSqlError error;
    if (m_entries.isEmpty() && changes.size() == 1) {
        // The common case: one statement is its own transaction.
        if (apply(db, changes.constFirst(), error))
            return true;
    } else {
        // Newer changes replace waiting ones: if A=1 waits and A=2 arrives, only A=2 is tried.
        // Within `changes`, the last one for a key wins.
        for (StoreChange& change : changes)
            m_entries.insert(change.first, std::move(change.second));
        changes.clear();
        if (writeAll(error))
            return true;
    }
    // Has work only after the single-statement path failed; the other path has already moved its
    // changes into m_entries.
    for (StoreChange& change : changes)
        m_entries.insert(change.first, std::move(change.second));
    const QStringList keys = m_entries.keys();
    qWarning().noquote() << "store: cannot write" << keys.join(QStringLiteral(", ")) << ":" << error.text();
    failed(error, false);
    return false;
}

bool PendingWrites::retry()
{
    if (m_entries.isEmpty())
        return true;
    QSqlError error;
    if (writeAll(error))
        return true;
    failed(error, true);
    qWarning().noquote() << "store: still cannot write" << m_entries.size() << "waiting entries:" << error.text()
                         << QStringLiteral("- next try in %1 s").arg(m_delay.count() / 1000);
    return false;
}

bool PendingWrites::writeAll(QSqlError& error)
{
    QSqlDatabase db = m_database();
    if (!db.transaction()) {
        error = db.lastError();
        return false;
    }
    // The hash gives no fixed order, which is harmless because each key occurs once.
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (!apply(db, {it.key(), it.value()}, error)) {
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        error = db.lastError();
        db.rollback();
        return false;
    }
    if (m_delay.count() > 0 || m_entries.size() > 1)
        qDebug().noquote() << "store: wrote" << m_entries.size() << "waiting entries";
    m_entries.clear();
    m_delay = {};
    if (m_timer)
        m_timer->stop();
    StoreNotices::instance().writesRecovered(m_source);
    return true;
}

// Retries that keep failing wait 1, 2, 4, 8, 16, 32, then 60 s. A failing write() neither
// lengthens the delay nor restarts a running timer, so frequent writes cannot keep postponing the
// retry.
void PendingWrites::failed(const QSqlError& error, bool fromTimer)
{
    StoreNotices::instance().writesFailing(m_source, store_connection::reasonOf(error));
    if (m_delay.count() == 0)
        m_delay = firstDelay;
    else if (fromTimer)
        m_delay = std::min(m_delay * 2, longestDelay);
    if (m_timer && (fromTimer || !m_timer->isActive()))
        m_timer->start(m_delay);
}

void PendingWrites::finish()
{
    if (m_entries.isEmpty())
        return;
    if (m_timer)
        m_timer->stop();
    QSqlError error;
    if (writeAll(error))
        return;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        qWarning().noquote() << "store: not saved:" << it.key() << ":" << error.text();
    m_entries.clear();
    StoreNotices::instance().writesRecovered(m_source);
}

} // namespace zedaz
