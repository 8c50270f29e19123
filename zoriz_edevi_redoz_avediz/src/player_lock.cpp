#include "player_lock.h"

#include "single_instance.h"

#include <QDeadlineTimer>
#include <QThread>

namespace zedaz {

namespace {

// How long one attempt waits for the running player's answer.
constexpr int answerWaitMs = 5000;
// Between attempts while the player that holds the lock starts up.
constexpr auto retryPause = std::chrono::milliseconds(200);

} // namespace

QString PlayerLock::defaultPath()
{
    return userRuntimeFile(QStringLiteral("zoriz_edevi_redoz_avediz.lock"));
}

PlayerLock::PlayerLock(const QString& path) : m_lock(path)
{
    // Never stale by age: only a holder that is gone gives the lock up.
    m_lock.setStaleLockTime(0);
}

PlayerLock::Start PlayerLock::start(SingleInstance& instance, const QStringList& files,
                                    std::chrono::milliseconds wait)
{
    const QDeadlineTimer deadline(wait);
    for (;;) {
        if (m_lock.tryLock(0))
            return {Start::Outcome::player, {}};
        switch (instance.handOver(files, answerWaitMs)) {
        case SingleInstance::Reach::taken:
            return {Start::Outcome::handedOver, {}};
        case SingleInstance::Reach::noAnswer:
            return {Start::Outcome::failed, QStringLiteral("the running player does not answer")};
        case SingleInstance::Reach::noPlayer:
            break; // it is starting up, or ending
        }
        if (deadline.hasExpired())
            return {Start::Outcome::failed,
                    QStringLiteral("another player holds %1 but does not answer").arg(m_lock.fileName())};
        QThread::msleep(static_cast<unsigned long>(retryPause.count()));
    }
}

} // namespace zedaz
