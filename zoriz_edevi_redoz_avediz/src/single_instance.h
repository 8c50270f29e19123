#pragma once
// One player per user. The first start listens on a local socket in the user's own runtime
// folder (only this user may connect); a later start connects, hands over the files it was
// given and ends, and the running player opens them and comes to the front.
//
// Each message is one line of compact JSON, {"files":[absolute paths]}, answered by "ok\n"
// once the running player took it. Messages are size-limited; anything malformed is logged
// and dropped.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace zedaz {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The largest message taken from a later start.
    static constexpr qint64 maxMessageBytes = 4 * 1024 * 1024;

    // The socket of this user's player: a path in the per-user runtime folder.
    static QString defaultSocket();

    explicit SingleInstance(QString socket = defaultSocket(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Hands the files to a player that already runs; true when it took them, so this start
    // should end. Waits at most `timeoutMs` for the answer.
    bool handOver(const QStringList& files, int timeoutMs = 5000);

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

private:
    void accept();
    void readFrom(QLocalSocket* connection);

    QString m_socket;
    QLocalServer* m_server = nullptr;
};

} // namespace zedaz
