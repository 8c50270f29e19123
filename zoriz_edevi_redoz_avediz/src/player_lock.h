#pragma once
// One player per user, held for the whole run by a lock file in the user's runtime folder. A
// stopped or hung player still holds it, so a later start never opens the settings store
// beside it; a player that crashed leaves a lock that the next start takes over.

#include <QLockFile>
#include <QString>
#include <QStringList>

#include <chrono>

namespace zedaz {

class SingleInstance;

class PlayerLock {
public:
    // The lock of this user's player: a path in the per-user runtime folder.
    static QString defaultPath();

    explicit PlayerLock(const QString& path = defaultPath());

    // What a start comes to.
    struct Start {
        enum class Outcome {
            player,     // this start holds the lock: it is the player
            handedOver, // the running player took the files
            failed,     // the running player did not take them; `why` says why
        };
        Outcome outcome = Outcome::player;
        QString why;
    };

    // Takes the lock, or hands `files` to the player that holds it through `instance`. A
    // player still starting up is waited for up to `wait`.
    Start start(SingleInstance& instance, const QStringList& files,
                std::chrono::milliseconds wait = std::chrono::seconds(10));

    bool held() const { return m_lock.isLocked(); }

private:
    QLockFile m_lock;
};

} // namespace zedaz
