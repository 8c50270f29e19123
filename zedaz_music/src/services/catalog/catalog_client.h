#pragma once
// HTTP side of the catalog sync: fetching the catalog list and streaming one catalog file to
// disk, with total time limits and the platform's certificate checks left on. Runs on the UI
// thread; failures that end a sync (no connection, time limit, bad body, unwritable file)
// are thrown as CatalogError, which the sync turns into its failure result.

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <stdexcept>

class QNetworkAccessManager;

namespace zedaz {

class CatalogError : public std::runtime_error {
public:
    explicit CatalogError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

class CatalogClient {
public:
    static constexpr std::chrono::milliseconds listLimit{20'000};
    static constexpr std::chrono::milliseconds downloadLimit{120'000};

    explicit CatalogClient(QUrl base);
    ~CatalogClient();

    const QUrl& base() const { return m_base; }

    // The address of a resource below the base, e.g. "/music-catalog"; `path` is taken as
    // decoded text, so any character of a catalog name is escaped.
    QUrl address(const QString& path) const;

    struct Listing {
        int status = 0;
        QJsonArray songs; // only when status is 200
    };

    // GET "/music-catalog". A status other than 200 is returned, not thrown.
    QCoro::Task<Listing> catalog();

    struct Download {
        int status = 0;
        // Why a body that came with status 200 was not kept (empty when it was).
        QString refused;
    };

    // GET "/downloads/music/<name>", streamed into a temporary file next to `target` that
    // replaces `target` only once the whole body has arrived with status 200, is exactly
    // `size` bytes long and, when `md5` is given, has that digest (any letter case). Reading
    // stops as soon as the body grows past `size`. On any other status, and on a body that
    // is refused, `target` is left as it was.
    QCoro::Task<Download> download(QString name, QString target, qint64 size, QString md5 = {});

    // The response text by the charset rules: the named charset, else UTF-8 for
    // application/json, else Latin-1. Throws on an unknown charset or undecodable bytes.
    static QString decodeBody(const QByteArray& body, const QByteArray& contentType);

    // The JSON array that `text` must hold.
    static QJsonArray catalogArray(const QString& text);

    // Whether `name` is a plain file name that stays inside the download folder on every
    // platform: no separator, drive or stream colon, control character, device name, and not
    // made only of dots and spaces (which Windows trims to "." or "..").
    static bool isPlainFileName(const QString& name);

    // Test hook: time limits shorter than the real ones.
    void setLimits(std::chrono::milliseconds list, std::chrono::milliseconds download);

private:
    QNetworkAccessManager& network();

    QUrl m_base;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::chrono::milliseconds m_listLimit = listLimit;
    std::chrono::milliseconds m_downloadLimit = downloadLimit;
};

} // namespace zedaz
