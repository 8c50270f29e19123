#pragma once
// One player per user. The first start (the one that holds the player's lock, player_lock.h)
// listens on a local socket in the user's own runtime folder (only this user may connect); a
// later start connects, hands over the files it was given and ends, and the running player
// opens them and comes to the front.
//
// Each message is one line of compact JSON, {"files":[absolute paths]} or a control for the
// running player, {"control":"pause"} or {"control":"volume","value":40,"relative":false},
// answered by "ok\n" once the running player took it. Messages are size-limited; anything
// malformed is logged and dropped.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "command_line.h"

class QLocalServer;
class QLocalSocket;

namespace zedaz {

// A file of this user's in the per-user runtime folder (mode 0700, made when missing).
QString userRuntimeFile(const QString& name);

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The largest message taken from a later start.
    static constexpr qint64 maxMessageBytes = 4 * 1024 * 1024;

    // The socket of this user's player: a path in the per-user runtime folder.
    static QString defaultSocket();

    explicit SingleInstance(QString socket = defaultSocket(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // How a message to the running player went.
    enum class Reach {
        taken,    // it took the message
        noPlayer, // nothing listens: no player runs
        noAnswer, // something holds the socket but did not answer in time (a hung player)
    };

    // Hands the files to a player that already runs (taken: this start should end). Waits at
    // most `timeoutMs` for the answer.
    Reach handOver(const QStringList& files, int timeoutMs = 5000);
    // Hands a control to the running player.
    Reach control(const RemoteControl& control, int timeoutMs = 5000);
    // Sends one message line, waiting at most `timeoutMs` for each step.
    Reach send(const QByteArray& message, int timeoutMs);

    // Starts answering later starts (a socket left by a player that crashed is replaced);
    // false, logged, when it cannot.
    bool listen();
    bool listening() const;
    // Stops answering and removes the socket; also done on destruction.
    void close();

    const QString& socket() const { return m_socket; }

signals:
    // A later start handed these over (maybe none: it was started without files).
    void opened(const QStringList& files);
    // A later start asked for a control.
    void controlled(const zedaz::RemoteControl& control);

private:
    void accept();
    void readFrom(QLocalSocket* connection);

    QString m_socket;
    QLocalServer* m_server = nullptr;
};

} // namespace zedaz
