/*
 * Holds the fold states in a table that load fills once from the key-value store. Reads are
 * answered from the table alone, while set changes the table, emits the signal and writes to the
 * store last.
 */
#include "zedaz_folds.h"

#include "key_value_store.h"

#include <QDebug>

namespace zedaz {

ZedazFolds& ZedazFolds::instance()
{
    // Left allocated until the process ends, so destruction of statics cannot remove it under a
    // late caller.
    static auto* folds = new ZedazFolds;
    return *folds;
}

KeyValueStore& ZedazFolds::store() const { return m_store ? *m_store : KeyValueStore::instance(); }

void ZedazFolds::load()
{
    ZedazFolds& self = instance();
    if (self.m_loaded)
        return;
    // Set before reading, so the early return below also counts as loaded.
    self.m_loaded = true;
    KeyValueStore& store = self.store();
    for (const QString& key : store.keys()) {
        if (!key.startsWith(keyPrefix))
            continue;
        const StoreRead<bool> read = store.boolean(key);
        if (read.wrongType) {
            qDebug().noquote() << "zedaz folds: not a boolean, fold states after it not read:" << key;
            return;
        }
        // The table is keyed without the prefix: "zedaz.fold.abc" becomes "abc".
        if (read.value)
            self.m_open.insert(key.mid(keyPrefix.size()), *read.value);
    }
}

bool ZedazFolds::loaded() { return instance().m_loaded; }

bool ZedazFolds::isOpen(const QString& id) { return instance().m_open.value(id, false); }

void ZedazFolds::set(const QString& id, bool open)
{
    ZedazFolds& self = instance();
    self.m_open.insert(id, open);
    emit self.changed(id, open);
    if (!self.store().setBoolean(keyPrefix + id, open))
        qDebug().noquote() << "zedaz folds: not stored:" << id;
}

void ZedazFolds::reset(KeyValueStore* store)
{
    ZedazFolds& self = instance();
    self.m_open.clear();
    self.m_loaded = false;
    // Kept without ownership; the store must outlive its use here.
    self.m_store = store;
}

} // namespace zedaz
