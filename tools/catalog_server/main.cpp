// A development catalog server: serves the audio files of one folder as the song catalog
// ("/music-catalog" lists name, size and md5; "/downloads/music/<name>" gives one file).
//
//   zedaz_catalog_server <folder> [--port 8443] [--cert cert.pem --key key.pem]
//
// With a certificate it speaks HTTPS (the player checks certificates, so the certificate
// must be trusted by the system or made for a host the system trusts); without one, plain
// HTTP for a player built with -DZEDAZ_CATALOG_URL=http://127.0.0.1:<port>.
#include <QCoreApplication>
#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <httplib.h>

#include <cstdio>
#include <memory>

namespace {

QByteArray catalogOf(const QDir& folder)
{
    QJsonArray songs;
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files, QDir::Name)) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QCryptographicHash md5(QCryptographicHash::Md5);
        md5.addData(&file);
        songs.append(QJsonObject{{QStringLiteral("name"), info.fileName()},
                                 {QStringLiteral("size"), double(info.size())},
                                 {QStringLiteral("md5"), QString::fromLatin1(md5.result().toHex())}});
    }
    return QJsonDocument(songs).toJson(QJsonDocument::Indented);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Serves a folder as the song catalog."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Folder whose files make the catalog."));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1."), QStringLiteral("port"),
                                  QStringLiteral("8443"));
    const QCommandLineOption cert(QStringLiteral("cert"), QStringLiteral("PEM certificate for HTTPS."), QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("key"), QStringLiteral("PEM private key for HTTPS."), QStringLiteral("file"));
    parser.addOptions({port, cert, key});
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    const QDir folder(parser.positionalArguments().first());
    if (!folder.exists()) {
        std::fprintf(stderr, "no such folder: %s\n", qPrintable(folder.path()));
        return 2;
    }

    std::unique_ptr<httplib::Server> server;
    if (parser.isSet(cert) != parser.isSet(key))
        parser.showHelp(2);
    if (parser.isSet(cert))
        server = std::make_unique<httplib::SSLServer>(QFile::encodeName(parser.value(cert)).constData(),
                                                      QFile::encodeName(parser.value(key)).constData());
    else
        server = std::make_unique<httplib::Server>();
    if (!server->is_valid()) {
        std::fprintf(stderr, "cannot use the certificate or key\n");
        return 2;
    }

    server->Get("/music-catalog", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content(catalogOf(folder).toStdString(), "application/json");
    });
    server->Get(R"(/downloads/music/(.+))", [&](const httplib::Request& request, httplib::Response& response) {
        const QString name = QString::fromStdString(request.matches[1]);
        // Only names the listing gives: nothing outside the folder is served.
        if (name.contains(u'/') || name.contains(u'\\') || name == QStringLiteral("..")
            || !folder.entryList(QDir::Files).contains(name)) {
            response.status = 404;
            return;
        }
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            response.status = 404;
            return;
        }
        const QByteArray bytes = file.readAll();
        response.set_content(bytes.constData(), std::size_t(bytes.size()), "application/octet-stream");
    });
    server->set_logger([](const httplib::Request& request, const httplib::Response& response) {
        std::printf("%d %s %s\n", response.status, request.method.c_str(), request.path.c_str());
        std::fflush(stdout);
    });

    const int portNumber = parser.value(port).toInt();
    std::printf("serving %s as %s://127.0.0.1:%d\n", qPrintable(folder.absolutePath()),
                parser.isSet(cert) ? "https" : "http", portNumber);
    std::fflush(stdout);
    return server->listen("127.0.0.1", portNumber) ? 0 : 1;
}
