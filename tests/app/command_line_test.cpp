// The start-up options: the catalog server's address from the command line, from the
// environment, or the build's; wrong arguments stop the start with a reason.
#include "command_line.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zedaz;

namespace {

QProcessEnvironment environmentWith(const QString& catalog = {})
{
    QProcessEnvironment environment;
    if (!catalog.isNull())
        environment.insert(QString::fromLatin1(CommandLine::catalogVariable), catalog);
    return environment;
}

TEST(CommandLine, catalogAddressComesFromTheOptionThenTheEnvironment)
{
    struct Case {
        const char* name;
        QStringList arguments;
        QString environment;
        std::optional<QString> catalog;
    };
    const QString program = QStringLiteral("zoriz_edevi_redoz_avediz");
    const Case cases[] = {
        {"neither", {program}, QString(), std::nullopt},
        {"option", {program, "--catalog-url", "https://songs.example.org/api"}, QString(), "https://songs.example.org/api"},
        {"optionWithEquals", {program, "--catalog-url=https://songs.example.org:8443"}, QString(), "https://songs.example.org:8443"},
        {"environment", {program}, "https://mirror.example.net", "https://mirror.example.net"},
        {"optionWinsOverEnvironment", {program, "--catalog-url", "https://a.example"}, "https://b.example", "https://a.example"},
        {"malformedEnvironmentIsIgnored", {program}, "ftp://b.example", std::nullopt},
        {"localPlainHttp", {program, "--catalog-url", "http://127.0.0.1:8080"}, QString(), "http://127.0.0.1:8080"},
        {"positionalArgumentsAreLeftAlone", {program, "song.mp3"}, QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandLine line;
        ASSERT_TRUE(line.parse(c.arguments, environmentWith(c.environment))) << qPrintable(line.error());
        EXPECT_EQ(line.catalog().has_value(), c.catalog.has_value());
        if (c.catalog && line.catalog()) {
            EXPECT_EQ(line.catalog()->toString(), *c.catalog);
        }
    }
    CommandLine ignored;
    ASSERT_TRUE(ignored.parse({program}, environmentWith(QStringLiteral("ftp://b.example"))));
    ASSERT_EQ(ignored.warnings().size(), 1);
    EXPECT_TRUE(ignored.warnings().first().startsWith(QStringLiteral("ZEDAZ_CATALOG_URL ignored")));
}

TEST(CommandLine, wrongArgumentsStopTheStart)
{
    const QString program = QStringLiteral("zoriz_edevi_redoz_avediz");
    const QStringList bad[] = {
        {program, "--catalog-url"},
        {program, "--catalog-url", ""},
        {program, "--catalog-url", "songs.example.org"},
        {program, "--catalog-url", "http://songs.example.org"},
        {program, "--catalog-url", "https://user:secret@songs.example.org"},
        {program, "--catalog-url", "https://songs.example.org/?x=1"},
        {program, "--catalog-url", "file:///etc/passwd"},
        {program, "--no-such-option"},
    };
    for (const QStringList& arguments : bad) {
        SCOPED_TRACE(qPrintable(arguments.join(u' ')));
        CommandLine line;
        EXPECT_FALSE(line.parse(arguments, environmentWith(QStringLiteral("https://b.example"))));
        EXPECT_FALSE(line.error().isEmpty());
    }
}

TEST(CommandLine, plainHttpOnlyForThisMachine)
{
    for (const char* local : {"http://localhost:8080", "http://127.0.0.1", "http://[::1]:9000", "HTTP://LOCALHOST"})
        EXPECT_TRUE(CommandLine::catalogAddress(QString::fromLatin1(local)).has_value()) << local;
    for (const char* remote : {"http://10.0.0.2", "http://catalog.example", "http://localhost.example"})
        EXPECT_FALSE(CommandLine::catalogAddress(QString::fromLatin1(remote)).has_value()) << remote;
    EXPECT_EQ(CommandLine::catalogAddress(QStringLiteral("https://Catalog.Example/a/../b"))->toString(),
              QStringLiteral("https://catalog.example/b"));
}

} // namespace

TEST(CommandLine, HelpAndVersionAreAnsweredAndEverythingElseStartsThePlayer)
{
    const std::optional<QString> help = earlyAnswer({"zoriz_edevi_redoz_avediz", "--help"});
    ASSERT_TRUE(help.has_value());
    EXPECT_TRUE(help->startsWith("Usage: zoriz_edevi_redoz_avediz [options] [files...]")) << help->toStdString();
    EXPECT_TRUE(help->contains("--version")) << help->toStdString();
    EXPECT_TRUE(help->contains("--catalog-url")) << help->toStdString();

    for (const char* option : {"--version", "-v"}) {
        const std::optional<QString> version = earlyAnswer({"player", option});
        ASSERT_TRUE(version.has_value()) << option;
        EXPECT_EQ(*version, "zoriz_edevi_redoz_avediz " + programVersion() + "\n");
    }
    EXPECT_FALSE(programVersion().isEmpty());

    // Files and the toolkit's own options start the player; the toolkit's are judged later.
    EXPECT_FALSE(earlyAnswer({"player"}).has_value());
    EXPECT_FALSE(earlyAnswer({"player", "song.mp3"}).has_value());
    EXPECT_FALSE(earlyAnswer({"player", "-platform", "offscreen"}).has_value());
    EXPECT_FALSE(earlyAnswer({"player", "--catalog-url", "https://songs.example.org"}).has_value());
}

TEST(CommandLine, FilesBecomeAbsolutePaths)
{
    QTemporaryDir folder;
    const QString base = folder.path();
    struct Case {
        const char* name;
        QStringList arguments;
        QStringList files;
        bool error;
    };
    const Case cases[] = {
        {"none", {"p"}, {}, false},
        {"relative and absolute, in order", {"p", "b.mp3", "/music/a.flac"}, {base + "/b.mp3", "/music/a.flac"}, false},
        {"dots are resolved", {"p", "x/../c.ogg"}, {base + "/c.ogg"}, false},
        {"a file address", {"p", "file:///music/My%20Song.mp3"}, {"/music/My Song.mp3"}, false},
        {"after --, a name that looks like an option", {"p", "--", "-odd.mp3"}, {base + "/-odd.mp3"}, false},
        {"a web address is refused", {"p", "https://example.com/a.mp3"}, {}, true},
        {"a name with a colon is a file", {"p", "a:b.mp3"}, {base + "/a:b.mp3"}, false},
        {"a remote file address is refused", {"p", "file://server/a.mp3"}, {}, true},
        {"an unknown option", {"p", "--shuffle-everything"}, {}, true},
        {"files beside the catalog option", {"p", "--catalog-url", "https://songs.example.org", "d.wav"}, {base + "/d.wav"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandLine line;
        EXPECT_EQ(!line.parse(c.arguments, QProcessEnvironment(), base), c.error) << line.error().toStdString();
        EXPECT_EQ(!line.error().isEmpty(), c.error) << line.error().toStdString();
        if (!c.error) {
            EXPECT_EQ(line.files(), c.files);
        }
    }
}

TEST(CommandLine, controlsForTheRunningPlayer)
{
    const QString program = QStringLiteral("zoriz_edevi_redoz_avediz");
    struct Case {
        const char* name;
        QStringList arguments;
        RemoteControl control;
    };
    const Case cases[] = {
        {"play or pause", {program, "--play-pause"}, {"play-pause"}},
        {"play", {program, "--play"}, {"play"}},
        {"pause", {program, "--pause"}, {"pause"}},
        {"stop", {program, "--stop"}, {"stop"}},
        {"next", {program, "--next"}, {"next"}},
        {"previous", {program, "--previous"}, {"previous"}},
        {"seek on", {program, "--seek-by", "30"}, {"seek-by", 30}},
        {"seek back, a negative value", {program, "--seek-by", "-10"}, {"seek-by", -10}},
        {"seek with equals and a fraction", {program, "--seek-by=2.5"}, {"seek-by", 2.5}},
        {"volume", {program, "--volume", "40"}, {"volume", 40, false}},
        {"volume none", {program, "--volume", "0"}, {"volume", 0, false}},
        {"volume up by", {program, "--volume=+5"}, {"volume", 5, true}},
        {"volume down by", {program, "--volume", "-10"}, {"volume", -10, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(CommandLine::asksForControl(c.arguments));
        CommandLine line;
        ASSERT_TRUE(line.parse(c.arguments, environmentWith())) << qPrintable(line.error());
        ASSERT_TRUE(line.control().has_value());
        EXPECT_EQ(*line.control(), c.control);
        EXPECT_TRUE(line.files().isEmpty());
    }
    for (const QStringList& start : {QStringList{program, "song.mp3"}, QStringList{program, "--", "--pause"},
                                     QStringList{program, "--catalog-url", "https://a.example"}}) {
        EXPECT_FALSE(CommandLine::asksForControl(start)) << qPrintable(start.join(u' '));
        CommandLine line;
        ASSERT_TRUE(line.parse(start, environmentWith()));
        EXPECT_FALSE(line.control().has_value());
    }
}

TEST(CommandLine, wrongControlsSayWhy)
{
    const QString program = QStringLiteral("zoriz_edevi_redoz_avediz");
    const QStringList bad[] = {
        {program, "--volume", "101"}, {program, "--volume", "loud"},   {program, "--volume", "4.5"},
        {program, "--volume"},        {program, "--seek-by", "soon"},  {program, "--seek-by", "nan"},
        {program, "--pause", "--next"}, {program, "--pause", "song.mp3"},
    };
    for (const QStringList& arguments : bad) {
        SCOPED_TRACE(qPrintable(arguments.join(u' ')));
        CommandLine line;
        EXPECT_FALSE(line.parse(arguments, environmentWith()));
        EXPECT_FALSE(line.error().isEmpty());
        EXPECT_FALSE(line.error().contains(u'\n'));
        EXPECT_FALSE(line.control().has_value());
    }
}
