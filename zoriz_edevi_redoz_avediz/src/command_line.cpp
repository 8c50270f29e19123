#include "command_line.h"

#include <QDir>
#include <QHostAddress>
#include <QRegularExpression>

#ifndef ZEDAZ_VERSION
#define ZEDAZ_VERSION "0.0.0"
#endif

namespace zedaz {

namespace {

const QString programName = QStringLiteral("zoriz_edevi_redoz_avediz");

} // namespace

CommandLine::CommandLine()
    : m_catalogOption(QStringLiteral("catalog-url"),
                      QStringLiteral("Address of the song catalog server (https). Overrides %1.")
                          .arg(QString::fromLatin1(catalogVariable)),
                      QStringLiteral("address"))
{
    m_parser.setApplicationDescription(QStringLiteral(
        "Zoriz Edevi Redoz Avediz: a player for your music, sounds and videos.\n"
        "Files given here are added to the library and the first one plays; a playlist gives\n"
        "its songs in its order. When the player already runs, they are handed to it and its\n"
        "window comes to the front."));
    m_parser.addHelpOption();
    m_parser.addVersionOption();
    m_parser.addOption(m_catalogOption);
    m_parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Music files, folders or playlists (m3u, m3u8, pls, xspf) to open."),
                                   QStringLiteral("[files...]"));
}

std::optional<QUrl> CommandLine::catalogAddress(const QString& text, QString* why)
{
    auto refuse = [why](const QString& reason) -> std::optional<QUrl> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (text.trimmed().isEmpty())
        return refuse(QStringLiteral("the address is empty"));
    if (!url.isValid())
        return refuse(url.errorString());
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return refuse(QStringLiteral("the address must begin with https://"));
    if (url.host().isEmpty())
        return refuse(QStringLiteral("the address has no host name"));
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return refuse(QStringLiteral("the address may not hold a user name, a query or a fragment"));
    if (scheme == QLatin1String("http")) {
        // Songs are only fetched without encryption from this machine (a development server).
        const QHostAddress host(url.host());
        const bool local = url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
                           || (!host.isNull() && host.isLoopback());
        if (!local)
            return refuse(QStringLiteral("plain http is only accepted for this machine; use https://"));
    }
    return url.adjusted(QUrl::NormalizePathSegments);
}

bool CommandLine::parse(const QStringList& arguments, const QProcessEnvironment& environment,
                        const QString& workingFolder)
{
    m_error.clear();
    m_warnings.clear();
    m_files.clear();
    m_catalog.reset();
    if (!m_parser.parse(arguments)) {
        m_error = m_parser.errorText();
        return false;
    }

    const QDir base(workingFolder.isEmpty() ? QDir::currentPath() : workingFolder);
    static const QRegularExpression address(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    for (const QString& argument : m_parser.positionalArguments()) {
        if (argument.isEmpty())
            continue;
        QString path = argument;
        // An address: only local files are opened (a one-letter scheme is a Windows drive).
        if (address.match(argument).capturedLength() > 2) {
            const QUrl url(argument);
            // A file on another machine (file://server/...) is not a local one.
            const bool local = url.isLocalFile() && (url.host().isEmpty() || url.host() == QLatin1String("localhost"));
            if (!local) {
                m_error = QStringLiteral("Not a local file: ") + argument;
                m_files.clear();
                return false;
            }
            path = url.toLocalFile();
        }
        m_files.append(QDir::cleanPath(base.absoluteFilePath(path)));
    }

    if (m_parser.isSet(m_catalogOption)) {
        QString why;
        m_catalog = catalogAddress(m_parser.value(m_catalogOption), &why);
        if (!m_catalog) {
            m_error = QStringLiteral("--catalog-url %1: %2").arg(m_parser.value(m_catalogOption), why);
            return false;
        }
        return true;
    }
    const QString variable = QString::fromLatin1(catalogVariable);
    if (environment.contains(variable)) {
        QString why;
        m_catalog = catalogAddress(environment.value(variable), &why);
        if (!m_catalog)
            m_warnings.append(QStringLiteral("%1 ignored (%2): %3").arg(variable, environment.value(variable), why));
    }
    return true;
}

QString programVersion()
{
    return QStringLiteral(ZEDAZ_VERSION);
}

QStringList commandLineArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

std::optional<QString> earlyAnswer(const QStringList& arguments)
{
    CommandLine line;
    QCommandLineParser& parser = line.parser();
    // Unknown options may be the toolkit's; they are judged after it took its own.
    parser.parse(arguments);
    if (parser.isSet(QStringLiteral("help"))) {
        // Without an application object the parser cannot name the program itself.
        QString text = parser.helpText();
        const QString usage = QStringLiteral("Usage: ");
        if (text.startsWith(usage)) {
            const qsizetype space = text.indexOf(u' ', usage.size());
            const qsizetype bracket = text.indexOf(QStringLiteral("[options]"));
            if (bracket >= usage.size() && (space < 0 || space >= bracket - 1))
                text.replace(usage.size(), bracket - usage.size(), programName + u' ');
        }
        return text;
    }
    if (parser.isSet(QStringLiteral("version")))
        return programName + u' ' + programVersion() + u'\n';
    return std::nullopt;
}

} // namespace zedaz
