#pragma once
// A stored setting declared once, beside the code that owns it: its key, its type, the value
// in force when nothing usable is stored, and how the value is kept in the store. Reading,
// the fallback for a missing or damaged value, and writing all go through the declaration, so
// no key string is written twice.

#include "key_value_store.h"

#include <QString>
#include <QStringList>

#include <utility>

namespace zedaz {

// How a value of type T is kept: the store's own types below; any other type brings a codec
// with the same two functions. A codec's read() gives wrongType for a value stored with
// another store type, and nothing for a value it cannot decode (so the fallback applies).
template<typename T>
struct StoreCodec;

template<>
struct StoreCodec<QString> {
    static StoreRead<QString> read(const KeyValueStore& store, const QString& key) { return store.text(key); }
    static bool write(KeyValueStore& store, const QString& key, const QString& value) { return store.setText(key, value); }
};

template<>
struct StoreCodec<QStringList> {
    static StoreRead<QStringList> read(const KeyValueStore& store, const QString& key) { return store.textList(key); }
    static bool write(KeyValueStore& store, const QString& key, const QStringList& value)
    {
        return store.setTextList(key, value);
    }
};

template<>
struct StoreCodec<bool> {
    static StoreRead<bool> read(const KeyValueStore& store, const QString& key) { return store.boolean(key); }
    static bool write(KeyValueStore& store, const QString& key, bool value) { return store.setBoolean(key, value); }
};

template<>
struct StoreCodec<qint64> {
    static StoreRead<qint64> read(const KeyValueStore& store, const QString& key) { return store.integer(key); }
    static bool write(KeyValueStore& store, const QString& key, qint64 value) { return store.setInteger(key, value); }
};

template<typename T, typename Codec = StoreCodec<T>>
class Setting {
public:
    using Value = T;

    explicit Setting(QString key, T fallback = T{}) : m_key(std::move(key)), m_fallback(std::move(fallback)) {}

    const QString& key() const { return m_key; }
    const T& fallback() const { return m_fallback; }

    // What the store holds: a value, nothing, or a value of another store type.
    StoreRead<T> read(const KeyValueStore& store) const { return Codec::read(store, m_key); }
    // The stored value, or the fallback when nothing usable is stored.
    T value(const KeyValueStore& store) const
    {
        StoreRead<T> stored = read(store);
        return stored.value ? std::move(*stored.value) : m_fallback;
    }
    bool write(KeyValueStore& store, const T& value) const { return Codec::write(store, m_key, value); }
    bool remove(KeyValueStore& store) const { return store.remove(m_key); }

private:
    QString m_key;
    T m_fallback;
};

} // namespace zedaz
