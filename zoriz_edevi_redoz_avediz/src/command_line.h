#pragma once
// The program's command line and start-up environment, read before any window exists: the
// files and folders to open, and the options. --help and --version are answered before any
// application object or display exists, so they work over a remote shell without a screen.
// The catalog server's address: --catalog-url <address>, else the environment variable
// ZEDAZ_CATALOG_URL, else the address the program was built with. One QCommandLineParser
// describes the whole command line, so the help text and the parse never disagree.
// The controls (--play-pause, --play, --pause, --stop, --next, --previous, --seek-by SECONDS,
// --volume PERCENT) drive a player that runs already; they take no files and need no display.

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace zedaz {

// One control for the running player.
struct RemoteControl {
    QString action;        // the option's name: "play-pause", "seek-by", "volume", ...
    double value = 0;      // seconds for seek-by (negative goes back), percent for volume
    bool relative = false; // volume: a change by `value` ("+5", "-5"), not a level
    bool operator==(const RemoteControl&) const = default;
};

class CommandLine {
public:
    static constexpr const char* catalogVariable = "ZEDAZ_CATALOG_URL";

    CommandLine();

    // Reads `arguments` (the program's name first) and `environment`; `workingFolder` resolves
    // relative paths. False when the arguments are wrong: error() says why, and the program
    // stops with exit code 2.
    bool parse(const QStringList& arguments, const QProcessEnvironment& environment,
               const QString& workingFolder = QString());
    QString error() const { return m_error; }
    // Lines to log about settings that were ignored (a malformed environment variable).
    QStringList warnings() const { return m_warnings; }

    // Absolute paths of the files and folders to open, in the given order ("file:" addresses
    // become local paths).
    QStringList files() const { return m_files; }

    // The catalog server's address chosen at start; none keeps the build's.
    std::optional<QUrl> catalog() const { return m_catalog; }

    // The control asked for, if any (then there are no files).
    std::optional<RemoteControl> control() const { return m_control; }
    // Whether the arguments ask for a control, judged before the toolkit takes its options.
    static bool asksForControl(const QStringList& arguments);

    QCommandLineParser& parser() { return m_parser; }

    // A catalog server address as the program accepts it: an absolute https address with a
    // host (plain http only for this machine: localhost, 127.0.0.1, ::1), without user
    // name, query or fragment. None, with `why`, for anything else.
    static std::optional<QUrl> catalogAddress(const QString& text, QString* why = nullptr);

private:
    // Reads the control options; false, with error(), when they are wrong.
    bool parseControl();

    QCommandLineParser m_parser;
    QCommandLineOption m_catalogOption;
    QList<QCommandLineOption> m_controlOptions;
    QString m_error;
    QStringList m_warnings;
    QStringList m_files;
    std::optional<QUrl> m_catalog;
    std::optional<RemoteControl> m_control;
};

// The program's version, as --version prints it.
QString programVersion();

// The arguments as the program received them (the first is the program's own path).
QStringList commandLineArguments(int argc, char** argv);

// The answer to --help or --version: the text to print on standard output. Nothing when the
// program should start. Options of the toolkit (-platform, -style, ...) are left alone here.
std::optional<QString> earlyAnswer(const QStringList& arguments);

} // namespace zedaz
