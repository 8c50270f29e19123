#pragma once
// The persistent key-value store: texts, lists of texts, booleans and integers, one typed
// row per key in one SQLite file. Every write is one transaction, so a killed process
// never leaves a half-written value; writes that belong together run in one Transaction and
// land all or none. Used on the UI thread only.

#include <QString>
#include <QStringList>

#include <optional>

namespace zedaz {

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

    // Opens (or creates) the store file. A file that is not a database, or one that stays
    // locked, is logged and the store runs in memory for this run: reads give nothing,
    // writes are kept until the process ends, and the file on disk is left untouched.
    explicit KeyValueStore(const QString& filePath);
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

        // False (and every write of the transaction undone) when the commit failed.
        bool commit();

    private:
        KeyValueStore& m_store;
        bool m_outer = false;
        bool m_done = false;
    };

private:
    bool openFile();
    void openMemory();
    bool write(const QString& key, Type type, const QVariant& value);
    std::optional<QVariant> read(const QString& key, Type type, bool& wrongType) const;

    QString m_filePath;
    QString m_connection;
    bool m_persistent = false;
    bool m_inTransaction = false;
};

} // namespace zedaz
