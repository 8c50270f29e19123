#include "store_connection.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QVariant>

#include <sqlite3.h>

#include <atomic>

namespace zedaz::store_connection {

namespace {

using Clock = std::chrono::steady_clock;

// Nanoseconds since the clock's epoch; the largest value while the program is not closing.
std::atomic<Clock::rep> s_endDeadline{Clock::time_point::max().time_since_epoch().count()};

// SQLite calls this while a lock it needs is held elsewhere; `attempt` counts from 0 for each
// statement. Returning 0 gives up, and the statement fails as busy.
int busyWait(void*, int attempt)
{
    thread_local Clock::time_point started;
    const Clock::time_point now = Clock::now();
    if (attempt == 0)
        started = now;
    const Clock::time_point end{Clock::duration{s_endDeadline.load(std::memory_order_relaxed)}};
    if (now - started >= lockWait || now >= end)
        return 0;
    sqlite3_sleep(attempt < 10 ? 2 : 10);
    return 1;
}

} // namespace

void waitForLocks(QSqlDatabase& db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    if (auto* connection = *static_cast<sqlite3* const*>(handle.constData()))
        sqlite3_busy_handler(connection, busyWait, nullptr);
}

void setEndDeadline(Clock::time_point deadline)
{
    s_endDeadline.store(deadline.time_since_epoch().count(), std::memory_order_relaxed);
}

int codeOf(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : -1;
}

QString reasonOf(const QSqlError& error)
{
    if (codeOf(error) == SQLITE_FULL)
        return QStringLiteral("the disk is full.");
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("unknown error");
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

} // namespace zedaz::store_connection
