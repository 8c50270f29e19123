#pragma once
// Helpers for the SQLite connections of the store: how long a statement waits for a lock
// held by another connection, and what a failure means. Internal to the store.

#include <QString>

#include <chrono>

class QSqlDatabase;
class QSqlError;

namespace zedaz::store_connection {

// How long a statement waits for another connection's lock before it fails as busy.
inline constexpr std::chrono::milliseconds lockWait{2000};

// Makes the connection wait for locks up to lockWait, and never past the end deadline.
void waitForLocks(QSqlDatabase& db);

// From now on no connection of this process waits for a lock past `deadline`: the program is
// closing and must end in time even while another process holds the store.
void setEndDeadline(std::chrono::steady_clock::time_point deadline);

// The primary SQLite result code of a failure (SQLITE_FULL, SQLITE_CORRUPT...), or -1.
int codeOf(const QSqlError& error);

// The failure as the user reads it after "Changes cannot be saved: ": "the disk is full." for
// a full disk, otherwise the database's own text as a sentence.
QString reasonOf(const QSqlError& error);

} // namespace zedaz::store_connection
