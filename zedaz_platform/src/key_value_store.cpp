/*
 * Stores typed values as rows of key, type number and value in SQLite, falling back to an
 * in-memory database when the file cannot be used. Setters and remove() hand their change to
 * PendingWrites, which writes it or keeps it waiting; reads look there first and query the table
 * only when nothing waits for the key. A Transaction opens a group in the same PendingWrites, so
 * its writes are visible to reads before they are committed. The connection is found by name at
 * each use, so m_connection must always name the current one.
 */
#include "key_value_store.h"

#include "pending_writes.h"
#include "store_connection.h"
#include "store_notices.h"
#include "store_recovery.h"

#include <QAtomicInt>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

namespace zedaz {

namespace {

// Qt registers connections by name for the whole process, and adding a name twice replaces the
// first. The counter gives each store its own: zedaz-store-0, then zedaz-store-1. It is atomic
// because stores may be made on different threads.
QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("zedaz-store-%1").arg(counter.fetchAndAddRelaxed(1));
}

bool exec(QSqlQuery& query, const QString& sql)
{
    if (query.exec(sql))
        return true;
    qWarning().noquote() << "store:" << query.lastError().text();
    return false;
}

} // namespace

// The lambda looks up m_connection when it is called, not here, so PendingWrites follows the new
// name that openMemory() assigns.
KeyValueStore::KeyValueStore(const QString& filePath, Access access)
    : m_filePath(filePath)
    , m_connection(nextConnectionName())
    , m_pending(std::make_unique<PendingWrites>(this, [this] { return database(); }))
{
    StoreRecovery recovery;
    // The check runs before this store opens its own connection, because a damaged file may be
    // moved aside and replaced by a fresh one.
    if (access == Access::owner) {
        QDir().mkpath(QFileInfo(m_filePath).absolutePath());
        recovery = checkStoreFile(m_filePath);
    }
    if (recovery.damaged && recovery.keptAs.isEmpty()) {
        // The damaged file could not be moved aside, so nothing may be written to it.
        openMemory();
        StoreNotices::instance().report(StoreNotices::cannotSaveText(
            QStringLiteral("the settings file is damaged and cannot be moved aside.")));
        return;
    }
    if (!openFile()) {
        openMemory();
        if (access == Access::owner)
            StoreNotices::instance().report(StoreNotices::cannotSaveText(m_openError));
    }
    if (recovery.damaged) {
        // Built before the recovered rows are moved into the write below, since it needs their
        // count.
        const QString notice = StoreNotices::damagedText(int(recovery.recovered.size()), recovery.found());
        // In one transaction; should it fail, the entries wait in memory like any failed write.
        if (!recovery.recovered.isEmpty())
            m_pending->write(std::move(recovery.recovered));
        StoreNotices::instance().report(notice);
    }
}

KeyValueStore::~KeyValueStore()
{
    // The last try needs the connection, so it comes before the close and the removal.
    m_pending->finish();
    {
        // The block ends the handle's life before removeDatabase(), which warns that the
        // connection is still in use while a handle to it exists.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

QString KeyValueStore::defaultFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(folder).filePath(QStringLiteral("settings.sqlite"));
}

// The object is never deleted, so its destructor does not run at exit; finish() is what gives
// waiting writes their last try and closes the file.
KeyValueStore& KeyValueStore::instance()
{
    // Lives until the process ends, like the services that read it.
    static auto* store = new KeyValueStore(defaultFilePath());
    return *store;
}

// Passing false stops Qt from reopening a connection that finish() has closed; callers then get a
// closed handle.
QSqlDatabase KeyValueStore::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

bool KeyValueStore::openFile()
{
    // Repeated here because a shared store skips the constructor's own mkpath.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_filePath);
    if (!db.open()) {
        m_openError = store_connection::reasonOf(db.lastError());
        qWarning().noquote() << "store: cannot open" << m_filePath << ":" << db.lastError().text()
                             << "- settings are kept in memory for this run";
        return false;
    }
    store_connection::waitForLocks(db);
    QSqlQuery query(db);
    // The first statement reads the file header: a file that is not a database or that
    // stays locked fails here, before anything is written to it.
    const bool ready = exec(query, QStringLiteral("PRAGMA schema_version"))
        && exec(query, QStringLiteral("PRAGMA journal_mode=WAL"))
        && exec(query, QStringLiteral("PRAGMA synchronous=NORMAL"))
        && exec(query, QStringLiteral("CREATE TABLE IF NOT EXISTS entries ("
                                      "key TEXT PRIMARY KEY NOT NULL, "
                                      "type INTEGER NOT NULL, "
                                      "value NOT NULL)"));
    // The chain stops at the first failure, so the query's last error belongs to the statement
    // that failed.
    if (!ready) {
        m_openError = store_connection::reasonOf(query.lastError());
        qWarning().noquote() << "store: cannot use" << m_filePath
                             << "- settings are kept in memory for this run";
        // Releases the statement before its connection is closed.
        query.finish();
        db.close();
        return false;
    }
    m_persistent = true;
    return true;
}

void KeyValueStore::openMemory()
{
    // Drops the connection a failed openFile() left registered. When the constructor comes here
    // without trying the file, the name is unknown to Qt and this does nothing.
    QSqlDatabase::removeDatabase(m_connection);
    m_connection = nextConnectionName();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open()) {
        qWarning().noquote() << "store: no in-memory database:" << db.lastError().text();
        return;
    }
    QSqlQuery query(db);
    exec(query, QStringLiteral("CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value NOT NULL)"));
    m_persistent = false;
}

// Returns nothing both for a missing key and for a type mismatch; wrongType tells them apart. A
// failed query leaves it false, so that key reads as missing and only the log shows the failure.
std::optional<QVariant> KeyValueStore::read(const QString& key, Type type, bool& wrongType) const
{
    wrongType = false;
    // There are two levels here: a null pointer means nothing waits for the key, while a pointer
    // to an empty optional means its removal waits. In the second case the table may still hold
    // the old row, so it must not be asked.
    if (const std::optional<StoreRow>* waiting = m_pending->find(key)) {
        // A value that could not be written yet is the value.
        if (!*waiting)
            return std::nullopt;
        if ((*waiting)->type != static_cast<int>(type)) {
            wrongType = true;
            return std::nullopt;
        }
        return (*waiting)->value;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT type, value FROM entries WHERE key = ?"));
    query.addBindValue(key);
    if (!query.exec()) {
        qWarning().noquote() << "store: cannot read" << key << ":" << query.lastError().text();
        return std::nullopt;
    }
    if (!query.next())
        return std::nullopt;
    // After setInteger("a", 5) the row has type 4, so text("a"), which wants 1, ends here with
    // wrongType set and no value.
    if (query.value(0).toInt() != static_cast<int>(type)) {
        wrongType = true;
        return std::nullopt;
    }
    return query.value(1);
}

std::optional<KeyValueStore::Type> KeyValueStore::typeOf(const QString& key) const
{
    if (const std::optional<StoreRow>* waiting = m_pending->find(key))
        return *waiting ? std::optional(static_cast<Type>((*waiting)->type)) : std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral("SELECT type FROM entries WHERE key = ?"));
    query.addBindValue(key);
    if (!query.exec() || !query.next())
        return std::nullopt;
    const int type = query.value(0).toInt();
    // The number comes from the file, so one outside the enum, such as 5, gives nothing instead of
    // a Type without a name.
    if (type < 1 || type > 4)
        return std::nullopt;
    return static_cast<Type>(type);
}

StoreRead<QString> KeyValueStore::text(const QString& key) const
{
    StoreRead<QString> result;
    if (auto value = read(key, Type::text, result.wrongType))
        result.value = value->toString();
    return result;
}

// The list is stored as a JSON array in one text. An empty list is stored as [] and reads back as
// a present, empty value, unlike a missing key.
StoreRead<QStringList> KeyValueStore::textList(const QString& key) const
{
    StoreRead<QStringList> result;
    auto value = read(key, Type::textList, result.wrongType);
    if (!value)
        return result;
    const QJsonDocument document = QJsonDocument::fromJson(value->toString().toUtf8());
    if (!document.isArray()) {
        // Only this store writes the row, so a damaged one is reported as unreadable.
        qWarning().noquote() << "store: damaged list under" << key;
        result.wrongType = true;
        return result;
    }
    QStringList list;
    const QJsonArray array = document.array();
    list.reserve(array.size());
    // An item that is not a JSON string becomes an empty string, so the list keeps its length.
    for (const QJsonValue& item : array)
        list.append(item.toString());
    result.value = std::move(list);
    return result;
}

StoreRead<bool> KeyValueStore::boolean(const QString& key) const
{
    StoreRead<bool> result;
    if (auto value = read(key, Type::boolean, result.wrongType))
        result.value = value->toLongLong() != 0;
    return result;
}

StoreRead<qint64> KeyValueStore::integer(const QString& key) const
{
    StoreRead<qint64> result;
    if (auto value = read(key, Type::integer, result.wrongType))
        result.value = value->toLongLong();
    return result;
}

// The setters all pass through here as a batch of one, so an open Transaction collects them
// without their knowing. The type number is stored in the row, so renumbering the Type enum would
// make existing rows unreadable.
bool KeyValueStore::write(const QString& key, Type type, const QVariant& value)
{
    return m_pending->write({{key, StoreRow{static_cast<int>(type), value}}});
}

bool KeyValueStore::setText(const QString& key, const QString& value)
{
    return write(key, Type::text, value);
}

bool KeyValueStore::setTextList(const QString& key, const QStringList& value)
{
    const QString encoded = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(value)).toJson(QJsonDocument::Compact));
    return write(key, Type::textList, encoded);
}

bool KeyValueStore::setBoolean(const QString& key, bool value)
{
    return write(key, Type::boolean, value ? 1 : 0);
}

bool KeyValueStore::setInteger(const QString& key, qint64 value)
{
    return write(key, Type::integer, value);
}

// An empty optional in place of a row stands for a removal; read(), typeOf() and keys() rely on
// that meaning.
bool KeyValueStore::remove(const QString& key)
{
    return m_pending->write({{key, std::nullopt}});
}

bool KeyValueStore::writesPending() const
{
    return m_pending->failing();
}

void KeyValueStore::finish()
{
    m_pending->finish();
    QSqlDatabase db = database();
    if (db.isOpen())
        db.close();
}

// A nested transaction returns with m_outer false, so its commit and destructor do nothing. Its
// writes belong to the outer group: they land if the outer one commits, even when the inner one is
// destroyed uncommitted.
KeyValueStore::Transaction::Transaction(KeyValueStore& store) : m_store(store)
{
    if (m_store.m_inTransaction)
        return;
    // The writes are kept until the commit, which writes them in one SQLite transaction along
    // with any that wait after a failure; reads see them in the meantime.
    m_store.m_pending->beginGroup();
    m_outer = true;
    m_store.m_inTransaction = true;
}

KeyValueStore::Transaction::~Transaction()
{
    if (!m_outer || m_done)
        return;
    // Ends the group without writing it, which drops the collected writes.
    m_store.m_pending->endGroup(false);
    m_store.m_inTransaction = false;
}

bool KeyValueStore::Transaction::commit()
{
    // A joined transaction leaves the decision to the outer one.
    if (!m_outer || m_done)
        return true;
    // Both flags change before the write is tried. A failed commit is therefore still done: the
    // destructor must not drop writes that now wait for another try, and the next Transaction can
    // be an outer one.
    m_done = true;
    m_store.m_inTransaction = false;
    return m_store.m_pending->endGroup(true);
}

QStringList KeyValueStore::keys() const
{
    QStringList result;
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    if (!query.exec(QStringLiteral("SELECT key FROM entries ORDER BY key"))) {
        qWarning().noquote() << "store: cannot list keys:" << query.lastError().text();
        return result;
    }
    while (query.next())
        result.append(query.value(0).toString());
    // Lays the waiting changes over the stored keys. With a and c stored, b waiting to be written
    // and a waiting to be removed, the list goes from a, c to c, b, and the sort makes it b, c. A
    // waiting overwrite of a stored key must not list it twice, hence the contains() test.
    if (!m_pending->isEmpty()) {
        const QStringList waiting = m_pending->keys();
        for (const QString& key : waiting) {
            const bool stored = m_pending->find(key)->has_value();
            if (stored && !result.contains(key))
                result.append(key);
            else if (!stored)
                result.removeAll(key);
        }
        result.sort();
    }
    return result;
}

} // namespace zedaz
