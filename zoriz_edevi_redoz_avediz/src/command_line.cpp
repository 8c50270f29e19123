/*
 * Turns the raw arguments and one environment variable into what start-up acts on: files, a
 * catalog address or a single control. One table of controls feeds both the option parser and
 * asksForControl, which scans the plain argument list without the parser. At start-up earlyAnswer
 * runs first and uses the parser alone. The full reading is in parse, which settles controls
 * before files and files before the catalog address, and keeps its results in members until its
 * next call clears them.
 */
#include "command_line.h"

#include <QDir>
#include <QHostAddress>
#include <QRegularExpression>

#include <cmath>

#ifndef ZEDAZ_VERSION
// Must be a string literal, since programVersion wraps it in QStringLiteral. This value stands in
// when the build defines none.
#define ZEDAZ_VERSION "0.0.0"
#endif

namespace zedaz {

namespace {

const QString programName = QStringLiteral("zoriz_edevi_redoz_avediz");

struct ControlOption {
    const char* name;
    const char* description;
    const char* valueName; // none for a control without a value
};

// Each name is also the RemoteControl action that DesktopSession::control compares, so a new row
// needs a branch there, and one in parseControl too if it takes a value.
const ControlOption controlOptions[] = {
    {"play-pause", "Play or pause the running player.", nullptr},
    {"play", "Play in the running player.", nullptr},
    {"pause", "Pause the running player.", nullptr},
    {"stop", "Stop the running player (the song goes back to its start).", nullptr},
    {"next", "Skip to the next song in the running player.", nullptr},
    {"previous", "Go back to the previous song (or the start of this one) in the running player.", nullptr},
    {"seek-by", "Move the running player's song on by this many seconds (negative: back).", "seconds"},
    {"volume", "Set the running player's volume, 0 to 100 (+N or -N: change it by N).", "percent"},
};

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
    for (const ControlOption& control : controlOptions) {
        const QString name = QString::fromLatin1(control.name);
        QCommandLineOption option = control.valueName
            ? QCommandLineOption(name, QString::fromLatin1(control.description), QString::fromLatin1(control.valueName))
            : QCommandLineOption(name, QString::fromLatin1(control.description));
        // Kept beside the parser so that parseControl can ask for each control in turn without
        // listing the names again.
        m_controlOptions.append(option);
        m_parser.addOption(option);
    }
    m_parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Music files, folders or playlists (m3u, m3u8, pls, xspf) to open."),
                                   QStringLiteral("[files...]"));
}

// The first check that fails decides the reason. On success `why` is left as it was, so callers
// read it only when no address comes back.
std::optional<QUrl> CommandLine::catalogAddress(const QString& text, QString* why)
{
    auto refuse = [why](const QString& reason) -> std::optional<QUrl> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    // Strict mode reports a malformed address as invalid, where the tolerant mode would try to
    // repair it.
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
    // Everything from an earlier call goes first, so a parse that stops halfway cannot leave an
    // old catalog address or control behind.
    m_error.clear();
    m_warnings.clear();
    m_files.clear();
    m_catalog.reset();
    m_control.reset();
    if (!m_parser.parse(arguments)) {
        m_error = m_parser.errorText();
        return false;
    }
    if (!parseControl())
        return false;

    const QDir base(workingFolder.isEmpty() ? QDir::currentPath() : workingFolder);
    // The scheme and its colon are matched, so "C:" has length 2 and stays a path, while "file:"
    // has length 5 and is read as an address. A relative name such as "ab:c.mp3" also counts as an
    // address and is refused; "./ab:c.mp3" is taken as a path.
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
                // One bad address refuses the whole command line, so the files gathered before it
                // are dropped as well.
                m_files.clear();
                return false;
            }
            path = url.toLocalFile();
        }
        // The path must be absolute because the files may be handed to a running player with
        // another working folder. From /home/a, "../b/x.mp3" becomes /home/b/x.mp3. Whether the
        // file exists is not checked here.
        m_files.append(QDir::cleanPath(base.absoluteFilePath(path)));
    }

    // The option wins outright: when it is given the variable is not even read, so it gives no
    // warning. A bad option stops the program, while a bad variable only adds a warning and leaves
    // the catalog unset.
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

bool CommandLine::parseControl()
{
    QStringList given;
    // An option given twice is listed once, so "--volume 10 --volume 20" passes the check for a
    // single control, and value() then returns the last one, 20.
    for (const QCommandLineOption& option : std::as_const(m_controlOptions))
        if (m_parser.isSet(option))
            given.append(option.names().first());
    if (given.isEmpty())
        return true;
    if (given.size() > 1) {
        m_error = QStringLiteral("one control at a time: --") + given.join(QStringLiteral(", --"));
        return false;
    }
    if (!m_parser.positionalArguments().isEmpty()) {
        m_error = QStringLiteral("--%1 takes no files").arg(given.first());
        return false;
    }
    RemoteControl control{given.first()};
    const QString text = control.action == QLatin1String("seek-by") || control.action == QLatin1String("volume")
        ? m_parser.value(control.action).trimmed()
        : QString();
    bool ok = true;
    if (control.action == QLatin1String("seek-by")) {
        control.value = text.toDouble(&ok);
        if (!ok || !std::isfinite(control.value)) {
            m_error = QStringLiteral("--seek-by %1: not a number of seconds").arg(text);
            return false;
        }
    } else if (control.action == QLatin1String("volume")) {
        // The sign alone makes the change relative: "+5" and "-5" are steps of 5, while "40" is a
        // level. Only a level is held to 0 to 100, because the current volume is not known here.
        control.relative = text.startsWith(u'+') || text.startsWith(u'-');
        const int percent = text.toInt(&ok);
        if (!ok || (!control.relative && (percent < 0 || percent > 100))) {
            m_error = QStringLiteral("--volume %1: give a whole number from 0 to 100, or +N or -N").arg(text);
            return false;
        }
        control.value = percent;
    }
    // Set only once all checks have passed, so after a failed parse control() is empty.
    m_control = control;
    return true;
}

// Compares whole names, or a name followed by "=", so "--volume=40" matches but "--playlist" is
// not taken for "--play". Arguments after a bare "--" are file names and end the search.
bool CommandLine::asksForControl(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--"))
            return false;
        for (const ControlOption& control : controlOptions) {
            const QString option = QStringLiteral("--") + QString::fromLatin1(control.name);
            if (argument == option || argument.startsWith(option + u'='))
                return true;
        }
    }
    return false;
}

QString programVersion()
{
    return QStringLiteral(ZEDAZ_VERSION);
}

// Works from argc and argv alone, so it can be called before an application object exists, which
// QCoreApplication::arguments() needs.
QStringList commandLineArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// Goes through the parser and not through CommandLine::parse, so wrong files, controls or
// addresses do not get in the way of the answer. When both options are given, help wins.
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
            // Replaces the name only when at most one word stands before "[options]". In "Usage: x
            // [options]" the space is at 8 and the bracket at 9, so "x " is replaced; with no name
            // at all the program's name is simply inserted. Any other wording stays as it is.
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
