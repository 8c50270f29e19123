/*
 * Fetches the catalog and its files over HTTP in coroutines that share one lazily made network
 * manager. Both requests go through address(), wait in finishWithin() and get their status from
 * statusOf(), which throws when there is no usable answer. A list body is then decoded to text and
 * parsed, while a file body is written, counted and hashed as it arrives and checked before it
 * replaces the target. isPlainFileName() is separate: download() does not call it, so callers must
 * check names first.
 */
#include "catalog/catalog_client.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QStringDecoder>

#include <QCoro/QCoroNetworkReply>

namespace zedaz {

namespace {

// The reply's status, or a CatalogError when it has none (no connection, TLS refused,
// aborted at the time limit).
int statusOf(QNetworkReply& reply, bool timedOut, std::chrono::milliseconds limit)
{
    // The time limit is tested first because the abort that follows it also leaves an error on the
    // reply, whose text would hide the real reason. A limit of 250 ms is reported as 0.25 s.
    if (timedOut)
        throw CatalogError(QStringLiteral("%1: no answer within %2 s").arg(reply.url().toString()).arg(limit.count() / 1000.0));
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw CatalogError(QStringLiteral("%1: %2").arg(reply.url().toString(), reply.errorString()));
    // A status with a transport error after it (connection dropped mid-body) is a failure too.
    if (reply.error() != QNetworkReply::NoError && status.toInt() == 200)
        throw CatalogError(QStringLiteral("%1: %2").arg(reply.url().toString(), reply.errorString()));
    // Qt sets an error for answers such as 404 too, so those come back here as plain numbers for
    // the caller to judge.
    return status.toInt();
}

// Waits for the reply to finish within `limit`; true when the limit passed first.
QCoro::Task<bool> finishWithin(QNetworkReply* reply, std::chrono::milliseconds limit)
{
    // A reply that is already finished would not signal its end again.
    if (reply->isFinished())
        co_return false;
    const bool finished = co_await qCoro(reply).waitForFinished(limit);
    if (!finished) {
        reply->abort();
        co_return true;
    }
    co_return false;
}

// Compared with a lower-cased stem, so entries must be lower case. The numbered com and lpt ports
// are matched separately in isPlainFileName().
const QStringList windowsDevices = {
    QStringLiteral("con"), QStringLiteral("prn"), QStringLiteral("aux"), QStringLiteral("nul"),
    QStringLiteral("conin$"), QStringLiteral("conout$"),
};

// Replies are deleted from the event loop: the coroutine that owns one may resume inside the
// reply's own finished signal.
struct LaterDeleter {
    void operator()(QObject* object) const { object->deleteLater(); }
};
using ReplyPtr = std::unique_ptr<QNetworkReply, LaterDeleter>;

} // namespace

CatalogClient::CatalogClient(QUrl base) : m_base(std::move(base)) {}

CatalogClient::~CatalogClient() = default;

void CatalogClient::setLimits(std::chrono::milliseconds list, std::chrono::milliseconds download)
{
    m_listLimit = list;
    m_downloadLimit = download;
}

QNetworkAccessManager& CatalogClient::network()
{
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    return *m_network;
}

QUrl CatalogClient::address(const QString& path) const
{
    // `path` must start with a slash, since trailing slashes of the base are removed: "/api/" and
    // "/music-catalog" give "/api/music-catalog". Decoded mode keeps "#", "?" and "%" in a name as
    // part of the path, so "a#1.mp3" is requested as "a%231.mp3".
    QUrl url = m_base;
    QString basePath = url.path(QUrl::FullyDecoded);
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    url.setPath(basePath + path, QUrl::DecodedMode);
    return url;
}

QCoro::Task<CatalogClient::Listing> CatalogClient::catalog()
{
    QNetworkRequest request(address(QStringLiteral("/music-catalog")));
    ReplyPtr reply(network().get(request));
    const bool timedOut = co_await finishWithin(reply.get(), m_listLimit);
    Listing listing;
    listing.status = statusOf(*reply, timedOut, m_listLimit);
    if (listing.status != 200)
        co_return listing;
    const QString text = decodeBody(reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
    listing.songs = catalogArray(text);
    co_return listing;
}

// The parameters are taken by value because the coroutine still uses them after it has been
// suspended, when a caller's temporaries may be gone.
QCoro::Task<CatalogClient::Download> CatalogClient::download(QString name, QString target, qint64 size, QString md5)
{
    QNetworkRequest request(address(QStringLiteral("/downloads/music/") + name));
    ReplyPtr reply(network().get(request));
    QSaveFile file(target);
    QCryptographicHash digest(QCryptographicHash::Md5);
    qint64 received = 0;
    Download result;
    // The temporary file is only made once an answer with status 200 starts to arrive.
    QString writeError;
    // Runs for each readyRead and once more after the end. It does nothing after an earlier
    // failure or for a status other than 200, so an error page never reaches the file.
    auto write = [&] {
        if (!writeError.isEmpty() || !result.refused.isEmpty()
            || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
            return;
        const QByteArray chunk = reply->readAll();
        // Compares with what is still allowed: with 1000 bytes announced and 900 received, a chunk
        // of 150 is refused before any of it is written. A negative size refuses even an empty
        // chunk.
        if (chunk.size() > size - received) {
            // Whatever else the server has to say, this is not the file the catalog announced.
            result.refused = QStringLiteral("more than the announced %1 bytes").arg(size);
            reply->abort();
            return;
        }
        if (!file.isOpen() && !file.open(QIODevice::WriteOnly)) {
            writeError = file.errorString();
            reply->abort();
            return;
        }
        if (file.write(chunk) != chunk.size()) {
            writeError = file.errorString();
            reply->abort();
            return;
        }
        digest.addData(chunk);
        received += chunk.size();
    };
    const auto connection = QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), write);
    const bool timedOut = co_await finishWithin(reply.get(), m_downloadLimit);
    // The handler refers to locals of this coroutine, while the reply lives on until the event
    // loop deletes it.
    QObject::disconnect(connection);
    // Write errors and refusals are handled before statusOf(), because the abort() they caused
    // leaves a transport error beside status 200, which statusOf() would throw in place of the
    // real reason.
    if (!writeError.isEmpty()) {
        file.cancelWriting();
        throw CatalogError(QStringLiteral("%1: %2").arg(target, writeError));
    }
    if (!result.refused.isEmpty()) {
        file.cancelWriting();
        result.status = 200;
        co_return result;
    }
    // If this throws, the QSaveFile is destroyed without a commit, which discards the temporary
    // file and leaves the target alone.
    result.status = statusOf(*reply, timedOut, m_downloadLimit);
    if (result.status != 200) {
        file.cancelWriting();
        co_return result;
    }
    write(); // whatever arrived with the end of the reply, and the file of an empty body
    if (!writeError.isEmpty()) {
        file.cancelWriting();
        throw CatalogError(QStringLiteral("%1: %2").arg(target, writeError));
    }
    // Too many bytes were already refused in the handler, so a difference here means that the body
    // was too short.
    if (result.refused.isEmpty() && received != size)
        result.refused = QStringLiteral("%1 bytes instead of the announced %2").arg(received).arg(size);
    const QString hex = QString::fromLatin1(digest.result().toHex());
    if (result.refused.isEmpty() && !md5.isEmpty() && hex.compare(md5, Qt::CaseInsensitive) != 0)
        result.refused = QStringLiteral("MD5 %1 instead of the announced %2").arg(hex, md5);
    if (!result.refused.isEmpty()) {
        file.cancelWriting();
        co_return result;
    }
    // Only commit() puts the file in the target's place, so every check has to come before it.
    if (!file.commit())
        throw CatalogError(QStringLiteral("%1: %2").arg(target, file.errorString()));
    co_return result;
}

// For example, `text/plain; Charset="UTF-8"` gives UTF-8: the parameter name is matched in any
// letter case and the quotes are removed. When charset is named twice, the last one counts.
QString CatalogClient::decodeBody(const QByteArray& body, const QByteArray& contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mediaType = parts.value(0).trimmed().toLower();
    QByteArray charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals > 0 && parameter.left(equals).trimmed().toLower() == "charset") {
            charset = parameter.mid(equals + 1).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    // The match is exact, so a type such as application/problem+json without a charset is read as
    // Latin-1.
    if (charset.isEmpty())
        charset = mediaType == "application/json" ? QByteArrayLiteral("utf-8") : QByteArrayLiteral("iso-8859-1");
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        throw CatalogError(QStringLiteral("unsupported charset %1").arg(QString::fromLatin1(charset)));
    // decode() returns a proxy that converts when it is assigned to the string, so hasError() must
    // be asked after this line.
    QString text = decoder.decode(body);
    if (decoder.hasError())
        throw CatalogError(QStringLiteral("body is not valid %1").arg(QString::fromLatin1(charset)));
    return text;
}

QJsonArray CatalogClient::catalogArray(const QString& text)
{
    QJsonParseError error;
    // The parser expects UTF-8, whatever charset the body came in. The offset in the error message
    // therefore counts bytes of this converted text, not of the original body.
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw CatalogError(QStringLiteral("catalog is not JSON: %1 at %2").arg(error.errorString()).arg(error.offset));
    if (!document.isArray())
        throw CatalogError(QStringLiteral("catalog is not a JSON array"));
    return document.array();
}

bool CatalogClient::isPlainFileName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    bool onlyDotsAndSpaces = true;
    for (const QChar c : name)
        onlyDotsAndSpaces = onlyDotsAndSpaces && (c == u'.' || c == u' ');
    if (onlyDotsAndSpaces)
        return false;
    // Windows opens a device for these names whatever the extension or folder.
    const QString stem = name.section(u'.', 0, 0).trimmed().toLower();
    // The stem ends at the first dot and is trimmed, so "NUL.tar.mp3" and "aux .mp3" are both
    // refused.
    if (windowsDevices.contains(stem))
        return false;
    // Exactly four characters are needed: "com1.mp3" is refused, while "com10.mp3" and
    // "common.mp3" pass.
    if (stem.size() == 4 && (stem.startsWith(QLatin1String("com")) || stem.startsWith(QLatin1String("lpt")))
        && stem[3] >= u'1' && stem[3] <= u'9')
        return false;
    return true;
}

} // namespace zedaz
