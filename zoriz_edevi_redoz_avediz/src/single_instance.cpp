/*
 * Carries file paths or one playback command from a later start to the running player over a local
 * socket. The sender builds one line of JSON, and send() blocks until the answer or a timeout. In
 * the player, listen() opens the socket, accept() ties each connection to readFrom(), and that
 * parses the line, answers "ok" and emits opened() or controlled(). A connection carries one
 * message; its "zedazDone" property, shared by readFrom() and the timer in accept(), marks it as
 * dealt with.
 */
#include "single_instance.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <cmath>
#include <optional>

namespace zedaz {

namespace {

constexpr int readTimeoutMs = 10000;

// Compact JSON escapes a newline inside a file name, so the one added at the end is the only raw
// one and marks the end of the message: {"files":["/a/b.mp3"]} and a newline.
QByteArray message(const QStringList& files)
{
    QJsonObject object;
    object.insert(QStringLiteral("files"), QJsonArray::fromStringList(files));
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray message(const RemoteControl& control)
{
    QJsonObject object;
    object.insert(QStringLiteral("control"), control.action);
    // Both fields are left out when they hold the defaults that controlOf() fills in. An absolute
    // volume of 0 travels as {"control":"volume"} and is read back as 0 and false.
    if (control.value != 0 || control.relative) {
        object.insert(QStringLiteral("value"), control.value);
        object.insert(QStringLiteral("relative"), control.relative);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// What a later start asked for.
struct Request {
    QStringList files;
    std::optional<RemoteControl> control;
};

// The control of one message; nothing when it is malformed.
std::optional<RemoteControl> controlOf(const QJsonObject& object)
{
    static const QStringList actions = {
        QStringLiteral("play-pause"), QStringLiteral("play"),    QStringLiteral("pause"),   QStringLiteral("stop"),
        QStringLiteral("next"),       QStringLiteral("previous"), QStringLiteral("seek-by"), QStringLiteral("volume"),
    };
    const QJsonValue action = object.value(QStringLiteral("control"));
    const QJsonValue value = object.value(QStringLiteral("value"));
    const QJsonValue relative = object.value(QStringLiteral("relative"));
    // A missing action reads as an empty string, which is not in the list. A missing value or
    // relative is accepted, but one of the wrong type refuses the message instead of passing as 0
    // or false.
    if (!actions.contains(action.toString()) || !(value.isUndefined() || value.isDouble())
        || !(relative.isUndefined() || relative.isBool()))
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number))
        return std::nullopt;
    return RemoteControl{action.toString(), number, relative.toBool()};
}

// What one message asks for; nothing when it is malformed.
std::optional<Request> requestOf(const QByteArray& line)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    // "control" decides the kind of message: when it is present, any "files" beside it is not
    // looked at.
    if (document.object().contains(QStringLiteral("control"))) {
        std::optional<RemoteControl> control = controlOf(document.object());
        if (!control)
            return std::nullopt;
        return Request{{}, control};
    }
    const QJsonValue value = document.object().value(QStringLiteral("files"));
    if (!value.isArray())
        return std::nullopt;
    QStringList files;
    // One bad entry refuses the whole message, so a list is never opened in part. An empty list is
    // valid and leads to opened() with no files.
    for (const QJsonValue& entry : value.toArray()) {
        // Only absolute paths: a relative one would be read against this process's folder.
        if (!entry.isString() || !QDir::isAbsolutePath(entry.toString()))
            return std::nullopt;
        files.append(entry.toString());
    }
    return Request{files, std::nullopt};
}

} // namespace

QString userRuntimeFile(const QString& name)
{
    // The runtime folder belongs to the user alone (mode 0700); Qt makes it when missing.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(name);
}

QString SingleInstance::defaultSocket()
{
    return userRuntimeFile(QStringLiteral("zoriz_edevi_redoz_avediz.socket"));
}

SingleInstance::SingleInstance(QString socket, QObject* parent)
    : QObject(parent)
    , m_socket(std::move(socket))
{
}

SingleInstance::~SingleInstance()
{
    close();
}

SingleInstance::Reach SingleInstance::handOver(const QStringList& files, int timeoutMs)
{
    return send(message(files), timeoutMs);
}

SingleInstance::Reach SingleInstance::control(const RemoteControl& control, int timeoutMs)
{
    return send(message(control), timeoutMs);
}

// The timeout applies to each wait separately, not to the whole exchange: with 5000, connecting,
// writing and waiting for the answer can each take up to 5 seconds.
SingleInstance::Reach SingleInstance::send(const QByteArray& line, int timeoutMs)
{
    QLocalSocket connection;
    connection.connectToServer(m_socket);
    if (!connection.waitForConnected(timeoutMs)) {
        // A socket that refuses or is missing has no player behind it; one that keeps the
        // connection waiting has a player that does not run on.
        return connection.error() == QLocalSocket::SocketTimeoutError ? Reach::noAnswer : Reach::noPlayer;
    }
    connection.write(line);
    if (!connection.waitForBytesWritten(timeoutMs)) {
        qDebug().noquote() << "zedaz: could not reach the running player: " + connection.errorString();
        return Reach::noAnswer;
    }
    QByteArray answer;
    // The answer may come in pieces. A player that drops the message closes the connection, which
    // ends the wait and gives noAnswer.
    while (!answer.contains('\n')) {
        if (!connection.waitForReadyRead(timeoutMs)) {
            qDebug().noquote() << "zedaz: the running player did not answer: " + connection.errorString();
            return Reach::noAnswer;
        }
        answer += connection.readAll();
    }
    return answer.startsWith("ok\n") ? Reach::taken : Reach::noAnswer;
}

// Call this only while holding the player's lock: the retry removes the socket file, which would
// cut a live player off from later starts. Calling it again while listening changes nothing.
bool SingleInstance::listen()
{
    if (m_server)
        return m_server->isListening();
    m_server = new QLocalServer(this);
    // Must be set before listen(), which creates the socket with these access rights.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    if (m_server->listen(m_socket))
        return true;
    if (m_server->serverError() == QAbstractSocket::AddressInUseError) {
        // This start holds the player's lock, so a crashed player left it behind.
        QLocalServer::removeServer(m_socket);
        if (m_server->listen(m_socket))
            return true;
    }
    qDebug().noquote() << "zedaz: a later start cannot reach this player: " + m_server->errorString();
    // Back to null, so that a later listen() tries afresh.
    delete m_server;
    m_server = nullptr;
    return false;
}

bool SingleInstance::listening() const
{
    return m_server && m_server->isListening();
}

void SingleInstance::close()
{
    if (!m_server)
        return;
    m_server->close(); // removes the socket file
    delete m_server;
    m_server = nullptr;
}

void SingleInstance::accept()
{
    // m_server is checked on every turn because readFrom() emits signals, and a slot may call
    // close() in between.
    while (QLocalSocket* connection = m_server ? m_server->nextPendingConnection() : nullptr) {
        // The server owns its sockets by default; with this parent they outlive the server that
        // close() deletes.
        connection->setParent(this);
        connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
        connect(connection, &QLocalSocket::readyRead, this, [this, connection] { readFrom(connection); });
        // A start that connects and then says nothing is dropped after a while.
        QPointer<QLocalSocket> guard(connection);
        // The guard turns null once the socket is deleted, and a connection already marked done is
        // left alone. The time runs from accepting, so a message that trickles in does not extend
        // it.
        QTimer::singleShot(readTimeoutMs, this, [guard] {
            if (guard && guard->property("zedazDone").toBool() == false) {
                qDebug().noquote() << "zedaz: a later start sent nothing; dropped";
                guard->abort();
                guard->deleteLater();
            }
        });
        // Data may have arrived before readyRead was connected, and no further signal would
        // announce it.
        readFrom(connection);
    }
}

void SingleInstance::readFrom(QLocalSocket* connection)
{
    if (connection->property("zedazDone").toBool())
        return;
    // An unfinished line stays in the socket's buffer until the next readyRead, unless it has
    // already outgrown the limit.
    if (!connection->canReadLine()) {
        if (connection->bytesAvailable() > maxMessageBytes) {
            qDebug().noquote() << "zedaz: a later start sent too much; dropped";
            connection->setProperty("zedazDone", true);
            connection->abort();
            connection->deleteLater();
        }
        return;
    }
    // Set before anything is emitted: a slot that runs its own event loop could otherwise let the
    // timer abort this connection or a second line be read.
    connection->setProperty("zedazDone", true);
    // Reading stops one byte past the limit, so a JSON object cut there lacks its end and is
    // refused by requestOf().
    const QByteArray line = connection->readLine(maxMessageBytes + 1);
    const std::optional<Request> request = requestOf(line.trimmed());
    if (!request) {
        qDebug().noquote() << "zedaz: a later start sent a message that is not understood; dropped";
        connection->abort();
        connection->deleteLater();
        return;
    }
    // A later start that stopped waiting (this player did not run for a while) has told the
    // user that its message was not taken: acting on it now would be a late surprise.
    if (connection->state() == QLocalSocket::ConnectedState) {
        connection->write("ok\n");
        // Sends the answer now, so that a sender that has gone shows in the state checked next and
        // not after the request was acted on.
        connection->flush();
    }
    if (connection->state() != QLocalSocket::ConnectedState) {
        qDebug().noquote() << "zedaz: a later start stopped waiting for this player; its message is dropped";
        connection->deleteLater();
        return;
    }
    // Closes once pending bytes are written, and the disconnected signal then deletes the socket.
    // The request is a copy, so the slots below do not depend on the connection.
    connection->disconnectFromServer();
    if (request->control)
        emit controlled(*request->control);
    else
        emit opened(request->files);
}

} // namespace zedaz
