/*
 * Runs an HTTPS server on a thread of its own and lets a test change its answers while it runs.
 * The setters write the catalog, the files and the fault switches under one mutex, and the request
 * handlers read them under the same mutex, so a change applies to later requests. A test points
 * its client at base() and afterwards checks requests() for what was really asked. Certificates
 * are passed as file paths, and their files last until the process ends.
 */
#pragma once
// A real HTTPS catalog server on 127.0.0.1 for the catalog sync tests, with certificates made
// by openssl for the run: one that the test trusts (added to the default TLS configuration,
// so certificate checks stay on) and one that nothing trusts.

#include "test_support.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace zedaz::test {

// Paths of the certificate and key files, not their contents, in the 8-bit file name encoding that
// the server's constructor takes.
struct TestCertificate {
    std::string cert;
    std::string key;
};

// A self-signed certificate for 127.0.0.1, made once per name and test run.
inline TestCertificate testCertificate(const QString& name)
{
    // Static, so the files outlive the call and the returned paths stay valid. A second call with
    // the same name finds the certificate and returns the same pair.
    static QTemporaryDir dir;
    const QString cert = dir.filePath(name + QStringLiteral(".crt"));
    const QString key = dir.filePath(name + QStringLiteral(".key"));
    if (!QFile::exists(cert)) {
        QProcess openssl;
        // -nodes leaves the key without a passphrase, so the server can load it unattended. The
        // subjectAltName carries the address as an IP entry, because clients compare the host they
        // connect to with that entry.
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), key,
                       QStringLiteral("-out"), cert});
        // EXPECT records a failure and goes on; ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(openssl.waitForFinished(30000));
        EXPECT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    }
    return {QFile::encodeName(cert).toStdString(), QFile::encodeName(key).toStdString()};
}

// The certificate of trusted servers, trusted by this process's default TLS configuration.
inline TestCertificate trustedCertificate()
{
    // The static initialiser runs once, so the certificate is added to the default configuration
    // once however many servers start. New connections take up that default, existing ones do not,
    // so this has to run before a client connects.
    static const TestCertificate certificate = [] {
        TestCertificate made = testCertificate(QStringLiteral("trusted"));
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(QSslCertificate::fromPath(QFile::decodeName(made.cert.c_str())));
        QSslConfiguration::setDefaultConfiguration(configuration);
        return made;
    }();
    return certificate;
}

class TestCatalogServer {
public:
    // The default argument is evaluated when no certificate is passed, so creating a plain server
    // also sets up the trust. A server given another certificate adds no trust for it.
    explicit TestCatalogServer(const TestCertificate& certificate = trustedCertificate())
        : m_server(certificate.cert.c_str(), certificate.key.c_str())
    {
        m_server.Get("/music-catalog", [this](const httplib::Request& request, httplib::Response& response) {
            // wait_for() gives the mutex up while it waits, which lets setHang() and the
            // destructor get in.
            std::unique_lock lock(m_mutex);
            // Recorded before the wait, so a request that is still hanging is already listed.
            m_requests.append(QString::fromStdString(request.path));
            m_released.wait_for(lock, std::chrono::seconds(30), [this] { return !m_hang; });
            response.status = m_catalogStatus;
            response.set_content(m_catalog.toStdString(), m_contentType.c_str());
        });
        m_server.Get(R"(/downloads/music/(.*))", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
            m_requests.append(QString::fromStdString(request.path));
            const auto file = m_files.find(request.matches[1]);
            if (file == m_files.end()) {
                response.status = 404;
                return;
            }
            // The content provider below runs after this handler has returned and the lock is
            // gone, so it captures its own copy of the bytes.
            const QByteArray bytes = file->second;
            if (m_cutDownloads) {
                // Announce the whole file, send half of it, then drop the connection.
                response.set_content_provider(std::size_t(bytes.size()), "audio/mpeg",
                                              [bytes](std::size_t, std::size_t, httplib::DataSink& sink) {
                                                  sink.write(bytes.constData(), std::size_t(bytes.size() / 2));
                                                  // Returning false aborts the response with half of
                                                  // the announced length unsent.
                                                  return false;
                                              });
                return;
            }
            response.set_content(bytes.constData(), std::size_t(bytes.size()), "audio/mpeg");
        });
        // One request per connection: a kept-alive connection would hold up stop() for seconds.
        m_server.set_keep_alive_max_count(1);
        // Binding happens before the thread starts, so the port is known and base() is valid once
        // the constructor returns.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        EXPECT_TRUE(waitUntil([this] { return m_server.is_running(); }, 5000));
    }

    ~TestCatalogServer()
    {
        {
            // The flag must change under the mutex before the notification; otherwise a handler
            // between its check and its wait could miss the wake-up and hold up the join for up to
            // 30 seconds.
            std::lock_guard lock(m_mutex);
            m_hang = false;
        }
        m_released.notify_all();
        m_server.stop();
        // A std::thread destroyed while still joinable ends the program. After the join, no
        // handler can touch the members that are destroyed next.
        m_thread.join();
    }

    QUrl base() const { return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(m_port)); }

    void setCatalog(const QByteArray& body, const std::string& contentType = "application/json", int status = 200)
    {
        // Body, type and status change under one lock, so a request sees either the old three or
        // the new three. Leaving out the last two sets them back to JSON and 200.
        std::lock_guard lock(m_mutex);
        m_catalog = body;
        m_contentType = contentType;
        m_catalogStatus = status;
    }

    void setFile(const QString& name, const QByteArray& bytes)
    {
        std::lock_guard lock(m_mutex);
        // The key is the decoded name, as the download route's pattern captures it. A name not set
        // here answers 404.
        m_files[name.toStdString()] = bytes;
    }

    // Catalog requests wait (until released or the server stops) before they answer.
    void setHang(bool hang)
    {
        {
            std::lock_guard lock(m_mutex);
            m_hang = hang;
        }
        m_released.notify_all();
    }

    void setCutDownloads(bool cut)
    {
        std::lock_guard lock(m_mutex);
        m_cutDownloads = cut;
    }

    // Paths asked for so far, decoded, in order.
    QStringList requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    httplib::SSLServer m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    QByteArray m_catalog = "[]";
    std::string m_contentType = "application/json";
    int m_catalogStatus = 200;
    std::map<std::string, QByteArray> m_files;
    QStringList m_requests;
    bool m_hang = false;
    bool m_cutDownloads = false;
};

} // namespace zedaz::test
