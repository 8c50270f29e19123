#include "store_recovery.h"

#include "store_connection.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <limits>

namespace zedaz {

namespace {

// A connection of its own to `path`, removed when the object goes.
class Connection {
public:
    Connection(const QString& path, const QString& options)
        : m_name(QStringLiteral("zedaz-store-check-%1").arg(counter().fetchAndAddRelaxed(1)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(options);
        db.open();
    }
    ~Connection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    static QAtomicInt& counter()
    {
        static QAtomicInt value;
        return value;
    }
    QString m_name;
};

// A failure that says the file's content is bad, not that it could not be reached.
bool damageCode(const QSqlError& error)
{
    const int code = store_connection::codeOf(error);
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

struct Verdict {
    bool damaged = false;
    QString reason;
};

Verdict check(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    if (info.size() == 0 && QFileInfo(path + QStringLiteral("-wal")).size() == 0) {
        // The store writes its header when it creates the file, so an empty file lost its content.
        return {true, QStringLiteral("the file is empty")};
    }
    // Read only: looking must not change the file (no checkpoint, no journal). A file that
    // another process holds locked is not waited for: it is not looked at this time.
    Connection connection(path, QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=0"));
    QSqlDatabase db = connection.db();
    if (!db.isOpen())
        return {};
    QSqlQuery query(db);
    for (const QString& statement : {QStringLiteral("PRAGMA schema_version"), QStringLiteral("PRAGMA quick_check")}) {
        if (!query.exec(statement)) {
            if (damageCode(query.lastError()))
                return {true, query.lastError().databaseText()};
            return {};
        }
    }
    QStringList problems;
    while (query.next())
        problems.append(query.value(0).toString());
    if (query.lastError().isValid() && damageCode(query.lastError()))
        return {true, query.lastError().databaseText()};
    if (problems == QStringList{QStringLiteral("ok")} || problems.isEmpty())
        return {};
    return {true, problems.first()};
}

// Moves the file and its -wal and -shm aside; the new name, or empty when the file stays.
QString moveAside(const QString& path)
{
    const QString base = path + QStringLiteral(".damaged-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo::exists(target + QStringLiteral("-wal")); ++n)
        target = base + QStringLiteral("-%1").arg(n);
    if (!QFile::rename(path, target)) {
        qWarning().noquote() << "store: cannot move the damaged" << path << "aside";
        return {};
    }
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFileInfo::exists(path + suffix) && !QFile::rename(path + suffix, target + suffix)) {
            // A journal left behind would be read into the new file: put the file back and stop.
            qWarning().noquote() << "store: cannot move" << path + suffix << "aside";
            QFile::rename(target, path);
            return {};
        }
    }
    return target;
}

// The first rowid after `after` from which the table can be read again, stepping over the
// pages that fail: the smallest gap after which a search of the table succeeds.
std::optional<qint64> nextReadable(QSqlDatabase& db, qint64 after)
{
    const auto readsAfter = [&](qint64 from) {
        QSqlQuery probe(db);
        probe.prepare(QStringLiteral("SELECT rowid FROM entries WHERE rowid > ? ORDER BY rowid LIMIT 1"));
        probe.addBindValue(from);
        return probe.exec() && !probe.lastError().isValid();
    };
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    qint64 low = 0; // fails (or is the start)
    qint64 high = 1;
    for (;;) {
        if (after > largest - high)
            return std::nullopt;
        if (readsAfter(after + high))
            break;
        low = high;
        if (high > largest / 2)
            return std::nullopt;
        high *= 2;
    }
    while (high - low > 1) {
        const qint64 middle = low + (high - low) / 2;
        if (readsAfter(after + middle))
            high = middle;
        else
            low = middle;
    }
    return after + high;
}

// Reads every entry it can from the copy of the damaged file at `path`.
void readWhatRemains(const QString& path, StoreRecovery& result)
{
    Connection connection(path, QString());
    QSqlDatabase db = connection.db();
    if (!db.isOpen())
        return;
    // A file cut short is read up to its end instead of being refused as a whole (this is
    // a scratch copy; nothing is written to it).
    QSqlQuery(db).exec(QStringLiteral("PRAGMA writable_schema = ON"));

    // Walk the table in rowid order for the keys; only the start of each row is read here, so
    // a damaged long value does not hide the keys after it.
    QMap<qint64, QString> keyOfRow;
    qint64 after = std::numeric_limits<qint64>::min();
    for (int round = 0; round < 100'000; ++round) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT rowid, key FROM entries WHERE rowid > ? ORDER BY rowid"));
        query.addBindValue(after);
        bool broken = !query.exec();
        if (!broken) {
            while (query.next()) {
                after = query.value(0).toLongLong();
                keyOfRow.insert(after, query.value(1).toString());
            }
            broken = query.lastError().isValid();
        }
        if (!broken)
            break;
        const std::optional<qint64> next = nextReadable(db, after);
        if (!next)
            break;
        after = *next;
    }

    QSet<QString> seen;
    const auto readValue = [&](const QString& sql, const QVariant& id, const QString& key) {
        if (seen.contains(key))
            return;
        seen.insert(key);
        QSqlQuery query(db);
        query.setForwardOnly(true);
        query.prepare(sql);
        query.addBindValue(id);
        if (query.exec() && query.next()) {
            const int type = query.value(0).toInt();
            const QVariant value = query.value(1);
            if (type >= 1 && type <= 4 && !value.isNull() && !query.lastError().isValid()) {
                result.recovered.append({key, StoreRow{type, value}});
                return;
            }
        }
        result.lost.append(key);
    };
    for (auto it = keyOfRow.cbegin(); it != keyOfRow.cend(); ++it)
        readValue(QStringLiteral("SELECT type, value FROM entries WHERE rowid = ?"), it.key(), it.value());

    // Keys whose rows lie on a damaged page of the table may still be listed in its index.
    QSqlQuery index(db);
    index.setForwardOnly(true);
    if (index.exec(QStringLiteral("SELECT key FROM entries INDEXED BY sqlite_autoindex_entries_1 ORDER BY key"))) {
        QStringList more;
        while (index.next())
            if (!seen.contains(index.value(0).toString()))
                more.append(index.value(0).toString());
        for (const QString& key : more)
            readValue(QStringLiteral("SELECT type, value FROM entries WHERE key = ?"), key, key);
    }
}

} // namespace

StoreRecovery checkStoreFile(const QString& filePath)
{
    StoreRecovery result;
    const Verdict verdict = check(filePath);
    if (!verdict.damaged)
        return result;
    result.damaged = true;
    result.reason = verdict.reason;
    qWarning().noquote() << "store:" << filePath << "is damaged:" << verdict.reason;
    result.keptAs = moveAside(filePath);
    if (result.keptAs.isEmpty())
        return result;
    qWarning().noquote() << "store: the damaged file is kept as" << result.keptAs;

    // Read from a copy, so the kept file stays exactly as it was found.
    QTemporaryDir scratch;
    const QString copy = scratch.filePath(QStringLiteral("damaged.sqlite"));
    if (scratch.isValid() && QFile::copy(result.keptAs, copy)) {
        if (QFileInfo::exists(result.keptAs + QStringLiteral("-wal")))
            QFile::copy(result.keptAs + QStringLiteral("-wal"), copy + QStringLiteral("-wal"));
        readWhatRemains(copy, result);
    }
    QStringList recoveredKeys;
    for (const StoreChange& change : std::as_const(result.recovered))
        recoveredKeys.append(change.first);
    qWarning().noquote() << QStringLiteral("store: recovered %1 of %2 entries from the damaged file: %3")
                                .arg(result.recovered.size())
                                .arg(result.found())
                                .arg(recoveredKeys.join(QStringLiteral(", ")));
    if (!result.lost.isEmpty())
        qWarning().noquote() << "store: lost with the damaged file:" << result.lost.join(QStringLiteral(", "));
    return result;
}

} // namespace zedaz
