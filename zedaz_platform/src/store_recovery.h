#pragma once
// The look at the store file before it is opened for use. A file that holds no sound database
// (not a database at all, an empty file, a damaged page, a file cut short) is never deleted:
// it is moved aside with its -wal and -shm as "<name>.damaged-YYYYMMDD-HHMMSS", and every
// entry that can still be read from it is handed back, key by key, skipping what fails.
// Internal to the store.

#include "pending_writes.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zedaz {

struct StoreRecovery {
    bool damaged = false;
    // Why the file was taken for damaged, for the log.
    QString reason;
    // Where the damaged file lies now; empty when it could not be moved (then nothing may be
    // written to the file, and the store runs in memory).
    QString keptAs;
    // The entries that could be read, and the keys that were found but could not.
    QList<StoreChange> recovered;
    QStringList lost;

    int found() const { return int(recovered.size() + lost.size()); }
};

// Checks the file (the header read, then SQLite's quick check) and, when it is damaged, moves
// it aside and reads what it can from a copy. A missing file, and one that cannot be looked at
// for another reason (locked, no rights), is left alone and reported as sound.
StoreRecovery checkStoreFile(const QString& filePath);

} // namespace zedaz
