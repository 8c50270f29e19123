#pragma once
// The persistent key-value store: texts, lists of texts, booleans and integers, one typed
// row per key in one SQLite file. Every write is one transaction, so a killed process
// never leaves a half-written value; writes that belong together run in one Transaction and
// land all or none. Used on the UI thread only.

#include <QString>
#include <QStringList>

class QSqlDatabase;

#include <memory>
#include <optional>

namespace zedaz {

class PendingWrites;

// What a typed read found: the value, nothing, or a value stored with another type.
template<typename T>
struct StoreRead {
    std::optional<T> value;
    bool wrongType = false;

    bool missing() const { return !value && !wrongType; }
    T valueOr(T fallback) const { return value ? *value : std::move(fallback); }
};

class KeyValueStore {
public:
    enum class Type { text = 1, textList = 2, boolean = 3, integer = 4 };

    // Who opens the file: the program's own store checks it first; a second connection to a
    // file that is already open (a writer on another thread) does not.
    enum class Access { owner, shared };

    // Opens (or creates) the store file. The owner first checks it: a damaged file (not a
    // database, empty, a bad page) is moved aside as "<name>.damaged-YYYYMMDD-HHMMSS" and what
    // can still be read from it is copied into a fresh file; StoreNotices tells the user. A
    // file that cannot be opened at all (no rights, a read-only folder, locked for long) is
    // logged and the store runs in memory for this run: reads give nothing, writes are kept
    // until the process ends, the file on disk is left untouched, and StoreNotices says so.
    explicit KeyValueStore(const QString& filePath, Access access = Access::owner);
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // The program's store, in the per-user application data folder, made on first use.
    static KeyValueStore& instance();
    // The path of the program's store file.
    static QString defaultFilePath();

    bool persistent() const { return m_persistent; }
    QString filePath() const { return m_filePath; }

    StoreRead<QString> text(const QString& key) const;
    StoreRead<QStringList> textList(const QString& key) const;
    StoreRead<bool> boolean(const QString& key) const;
    StoreRead<qint64> integer(const QString& key) const;
    std::optional<Type> typeOf(const QString& key) const;

    bool setText(const QString& key, const QString& value);
    bool setTextList(const QString& key, const QStringList& value);
    bool setBoolean(const QString& key, bool value);
    bool setInteger(const QString& key, qint64 value);
    bool remove(const QString& key);
    // A write that fails (disk full, I/O error, read-only file) returns false and waits in
    // memory, where reads see it; it is tried again with the next write and on a timer.
    bool writesPending() const;

    // The end of the run: waiting writes get one last try (whatever still fails is logged by
    // key) and the file is closed. Later writes are only kept in memory.
    void finish();

    // Every key, in ascending order.
    QStringList keys() const;

    // Writes made through the store while a Transaction lives land together when it is
    // committed, and not at all when it is destroyed uncommitted (or the process dies first).
    // A transaction begun inside another one joins it: only the outer one commits or rolls back.
    class Transaction {
    public:
        explicit Transaction(KeyValueStore& store);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

        // False when the writes could not reach the file; like any failed write they then
        // wait in memory, where reads see them, and are tried again together.
        bool commit();

    private:
        KeyValueStore& m_store;
        bool m_outer = false;
        bool m_done = false;
    };

private:
    bool openFile();
    void openMemory();
    QSqlDatabase database() const;
    bool write(const QString& key, Type type, const QVariant& value);
    std::optional<QVariant> read(const QString& key, Type type, bool& wrongType) const;

    QString m_filePath;
    QString m_connection;
    bool m_persistent = false;
    bool m_inTransaction = false;
    QString m_openError;
    std::unique_ptr<PendingWrites> m_pending;
};

} // namespace zedaz
