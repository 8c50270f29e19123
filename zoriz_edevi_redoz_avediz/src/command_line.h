#pragma once
// The program's start-up options, read from its arguments and its environment before any
// window exists. The catalog server's address: --catalog-url <address>, else the environment
// variable ZEDAZ_CATALOG_URL, else the address the program was built with. Further start-up
// options belong here too (one QCommandLineParser for the whole command line).

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QProcessEnvironment>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace zedaz {

class CommandLine {
public:
    static constexpr const char* catalogVariable = "ZEDAZ_CATALOG_URL";

    CommandLine();

    // Reads `arguments` (the program's name first) and `environment`. False when the
    // arguments are wrong: error() says why, and the program stops with exit code 2.
    bool parse(const QStringList& arguments, const QProcessEnvironment& environment);
    QString error() const { return m_error; }
    // Lines to log about settings that were ignored (a malformed environment variable).
    QStringList warnings() const { return m_warnings; }

    // The catalog server's address chosen at start; none keeps the build's.
    std::optional<QUrl> catalog() const { return m_catalog; }

    QCommandLineParser& parser() { return m_parser; }

    // A catalog server address as the program accepts it: an absolute https address with a
    // host (plain http only for this machine: localhost, 127.0.0.1, ::1), without user
    // name, query or fragment. None, with `why`, for anything else.
    static std::optional<QUrl> catalogAddress(const QString& text, QString* why = nullptr);

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_catalogOption;
    QString m_error;
    QStringList m_warnings;
    std::optional<QUrl> m_catalog;
};

} // namespace zedaz
