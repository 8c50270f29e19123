// The desktop's media controls (MPRIS on a private session bus, driven by a D-Bus client of
// its own), the one instance per user and --version, on the real program where it counts.
// Runs under dbus-run-session.
#include "../music/playback_harness.h"

#include "audio_engine.h"
#include "mpris.h"
#include "song_notifier.h"
#include "zedaz_fold_card.h"
#include "zedaz_panel.h"

#include <QAbstractButton>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTemporaryDir>
#include <QUrl>

#include <csignal>
#include <functional>

using namespace zedaz;
using namespace zedaz::test;

namespace {

const QString path = QStringLiteral("/org/mpris/MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

// A client of the bus with a connection of its own, as a desktop shell is. Calls are sent
// without blocking, so the service in this same thread can answer them.
class BusClient : public QObject {
    Q_OBJECT
public:
    // Each client has a connection of its own name: a name let go of is not connected again
    // in the same process, so a later client on it would get nothing but errors.
    explicit BusClient(QString service)
        : m_name(QStringLiteral("test-client-%1").arg(++s_clients))
        , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name))
        , m_service(std::move(service))
    {
        m_bus.connect(m_service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                      QStringLiteral("PropertiesChanged"), this,
                      SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        m_bus.connect(m_service, path, playerInterface, QStringLiteral("Seeked"), this, SLOT(seeked(qlonglong)));
    }
    ~BusClient() override { QDBusConnection::disconnectFromBus(m_name); }

    QDBusMessage call(const QString& method, const QVariantList& arguments = {},
                      const QString& interface = playerInterface)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(m_service, path, interface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = m_bus.asyncCall(message, 5000);
        EXPECT_TRUE(waitUntil([&] { return pending.isFinished(); }, 6000)) << method.toStdString();
        return pending.reply();
    }

    QVariant property(const QString& name, const QString& interface = playerInterface)
    {
        const QDBusMessage reply = call(QStringLiteral("Get"), {interface, name},
                                        QStringLiteral("org.freedesktop.DBus.Properties"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    QVariantMap metadata()
    {
        const QVariant value = property(QStringLiteral("Metadata"));
        return value.canConvert<QDBusArgument>() ? qdbus_cast<QVariantMap>(value.value<QDBusArgument>())
                                                 : value.toMap();
    }

    bool set(const QString& name, const QVariant& value)
    {
        const QDBusMessage reply = call(QStringLiteral("Set"), {playerInterface, name, QVariant::fromValue(QDBusVariant(value))},
                                        QStringLiteral("org.freedesktop.DBus.Properties"));
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    QList<QStringList> changes; // the names in each PropertiesChanged
    QList<QVariantMap> changedValues;
    QList<qlonglong> seeks;

public slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        if (interface != playerInterface)
            return;
        changes.append(changed.keys());
        changedValues.append(changed);
    }
    void seeked(qlonglong position) { seeks.append(position); }

private:
    static inline int s_clients = 0;
    QString m_name;
    QDBusConnection m_bus;
    QString m_service;
};

QString titleIn(const QVariantMap& metadata)
{
    return metadata.value(QStringLiteral("xesam:title")).toString();
}

QString trackIdIn(const QVariantMap& metadata)
{
    return metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
}

bool anyChangeHas(const BusClient& client, const QString& name)
{
    return std::any_of(client.changes.cbegin(), client.changes.cend(),
                       [&](const QStringList& names) { return names.contains(name); });
}

struct Raised {
    int raised = 0;
    int quit = 0;
    QStringList opened;
};

MprisService::Hooks hooksInto(Raised& r)
{
    return {[&r] { ++r.raised; }, [&r] { ++r.quit; }, [&r](const QStringList& files) { r.opened += files; }};
}

} // namespace

TEST(Mpris, TransportFromABusClient)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    Raised raised;
    MprisService mpris(player, hooksInto(raised));
    ASSERT_TRUE(mpris.registered());
    EXPECT_EQ(mpris.service(), MprisService::serviceBase);
    BusClient client(mpris.service());

    // Nothing current yet.
    EXPECT_EQ(client.property("PlaybackStatus").toString(), "Stopped");
    EXPECT_EQ(trackIdIn(client.metadata()), "/org/mpris/MediaPlayer2/TrackList/NoTrack");
    EXPECT_EQ(client.property("Identity", "org.mpris.MediaPlayer2").toString(), "Zoriz Edevi Redoz Avediz");
    EXPECT_EQ(client.property("DesktopEntry", "org.mpris.MediaPlayer2").toString(), "zoriz_edevi_redoz_avediz");
    // The types offered are those the menu entry opens: songs, playlists and videos.
    const QStringList types = client.property("SupportedMimeTypes", "org.mpris.MediaPlayer2").toStringList();
    for (const char* type : {"audio/mpeg", "audio/flac", "audio/x-mpegurl", "video/mp4", "video/webm"})
        EXPECT_TRUE(types.contains(QLatin1String(type))) << type;
    EXPECT_FALSE(types.contains(QString())) << types.join(u' ').toStdString();

    const QList<Song> songs = harness.longSongs({"Artist One - First", "Artist Two - Second", "Third"});
    ASSERT_TRUE(awaitVoid(player.playQueue(songs)));
    ASSERT_TRUE(waitUntil([&] { return player.playback().playing() && player.playback().position() > 0ms; }, 5000));
    ASSERT_TRUE(waitUntil([&] { return client.property("PlaybackStatus").toString() == "Playing"; }, 3000));

    // Metadata carries the current song.
    QVariantMap metadata = client.metadata();
    EXPECT_EQ(titleIn(metadata), "First");
    EXPECT_EQ(metadata.value("xesam:artist").toStringList(), QStringList{"Artist One"});
    EXPECT_EQ(metadata.value("mpris:length").toLongLong(), 40'000'000);
    EXPECT_EQ(metadata.value("xesam:url").toString(), QString::fromLatin1(QUrl::fromLocalFile(songs[0].id()).toEncoded()));
    EXPECT_EQ(trackIdIn(metadata), MprisService::trackId(songs[0]));

    // PlayPause from the client changes the service's state, both ways.
    client.changes.clear();
    client.call("PlayPause");
    ASSERT_TRUE(waitUntil([&] { return !player.playback().playing(); }, 3000));
    EXPECT_EQ(client.property("PlaybackStatus").toString(), "Paused");
    EXPECT_TRUE(waitUntil([&] { return anyChangeHas(client, "PlaybackStatus"); }, 3000));
    client.call("PlayPause");
    ASSERT_TRUE(waitUntil([&] { return player.playback().playing(); }, 3000));
    client.call("Pause");
    ASSERT_TRUE(waitUntil([&] { return !player.playback().playing(); }, 3000));
    client.call("Pause"); // already paused: stays so
    spin(100);
    EXPECT_FALSE(player.playback().playing());
    client.call("Play");
    ASSERT_TRUE(waitUntil([&] { return player.playback().playing(); }, 3000));

    // Next moves the queue and the new song is signalled; Previous comes back.
    client.changes.clear();
    client.changedValues.clear();
    client.call("Next");
    ASSERT_TRUE(waitUntil([&] { return player.queue().current() && player.queue().current()->id() == songs[1].id(); }, 3000));
    ASSERT_TRUE(waitUntil([&] { return anyChangeHas(client, "Metadata"); }, 3000));
    QVariantMap signalled;
    for (const QVariantMap& values : client.changedValues) {
        if (values.contains("Metadata"))
            signalled = qdbus_cast<QVariantMap>(values.value("Metadata").value<QDBusArgument>());
    }
    EXPECT_EQ(titleIn(signalled), "Second");
    EXPECT_EQ(titleIn(client.metadata()), "Second");
    client.call("Previous");
    ASSERT_TRUE(waitUntil([&] { return player.queue().current() && player.queue().current()->id() == songs[0].id(); }, 3000));
    ASSERT_TRUE(waitUntil([&] { return player.playback().position() > 0ms; }, 5000)) << "the song's voice runs";

    // Seek moves by an offset, SetPosition to a point of the current track; both say Seeked.
    ASSERT_TRUE(waitUntil([&] { return player.playback().duration() > std::chrono::milliseconds(0); }, 3000));
    client.seeks.clear();
    client.call("Seek", {qlonglong(10'000'000)});
    ASSERT_TRUE(waitUntil([&] { return player.playback().position() >= 10s && player.playback().position() < 13s; }, 3000))
        << player.playback().position().count();
    ASSERT_TRUE(waitUntil([&] { return !client.seeks.isEmpty(); }, 3000));
    EXPECT_NEAR(double(client.seeks.first()), 10e6, 2.5e6);
    const QString track = trackIdIn(client.metadata());
    client.call("SetPosition", {QVariant::fromValue(QDBusObjectPath(track)), qlonglong(25'000'000)});
    ASSERT_TRUE(waitUntil([&] { return player.playback().position() >= 25s && player.playback().position() < 28s; }, 3000));
    const qlonglong reported = client.property("Position").toLongLong();
    EXPECT_GE(reported, 25'000'000);
    // A stale track id and a point past the end are ignored.
    client.call("SetPosition", {QVariant::fromValue(QDBusObjectPath("/org/zoriz_edevi_redoz_avediz/track/t0")), qlonglong(2'000'000)});
    client.call("SetPosition", {QVariant::fromValue(QDBusObjectPath(track)), qlonglong(90'000'000)});
    spin(200);
    EXPECT_GE(player.playback().position(), 25s);
    client.seeks.clear();
    client.call("Seek", {qlonglong(-60'000'000)});
    ASSERT_TRUE(waitUntil([&] { return player.playback().position() < 3s; }, 3000));
    // The jump's Seeked may reach the client after the position has moved: wait for it, so
    // that it is not taken for one signalled while the song plays on.
    ASSERT_TRUE(waitUntil([&] { return !client.seeks.isEmpty(); }, 3000));

    // While the song just plays on, the position is never signalled.
    ASSERT_TRUE(player.playback().playing());
    client.changes.clear();
    client.seeks.clear();
    spin(1800);
    EXPECT_TRUE(client.changes.isEmpty()) << client.changes.size();
    EXPECT_TRUE(client.seeks.isEmpty());
    EXPECT_GT(client.property("Position").toLongLong(), 0);

    // Stop keeps the queue; Play starts the song again.
    client.call("Stop");
    ASSERT_TRUE(waitUntil([&] { return client.property("PlaybackStatus").toString() == "Stopped"; }, 3000));
    EXPECT_FALSE(player.playback().playing());
    EXPECT_EQ(player.queue().playOrder().size(), 3);
    client.call("Play");
    ASSERT_TRUE(waitUntil([&] { return client.property("PlaybackStatus").toString() == "Playing"; }, 3000));

    // Raise, Quit and OpenUri go to the hooks; web addresses are refused. A local file that
    // cannot be opened is answered with an error that says why, and handed on all the same, so
    // the window says so too.
    client.call("Raise", {}, "org.mpris.MediaPlayer2");
    client.call("Quit", {}, "org.mpris.MediaPlayer2");
    EXPECT_EQ(raised.raised, 1);
    EXPECT_EQ(raised.quit, 1);
    EXPECT_EQ(client.call("OpenUri", {QUrl::fromLocalFile(songs[1].id()).toString()}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(client.call("OpenUri", {"https://example.com/x.mp3"}).type(), QDBusMessage::ErrorMessage);
    const QDBusMessage missing = client.call("OpenUri", {QUrl::fromLocalFile("/music/x.mp3").toString()});
    EXPECT_EQ(missing.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(missing.errorMessage(), "Could not open \"x.mp3\": no such file.");
    QTemporaryDir folder;
    QFile notes(folder.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();
    EXPECT_EQ(client.call("OpenUri", {QUrl::fromLocalFile(notes.fileName()).toString()}).errorMessage(),
              "Could not open \"notes.txt\": not a media file.");
    EXPECT_EQ(raised.opened, (QStringList{songs[1].id(), "/music/x.mp3", notes.fileName()}));
}

TEST(Mpris, PlayModesAsLoopAndShuffle)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    MprisService mpris(player, {});
    ASSERT_TRUE(mpris.registered());
    BusClient client(mpris.service());

    struct Case {
        const char* name;
        PlayMode from;
        const char* property;
        QVariant value;
        PlayMode to;
        const char* loop;
        bool shuffle;
    };
    const Case cases[] = {
        {"shuffle on", PlayMode::inOrder, "Shuffle", true, PlayMode::random, "Playlist", true},
        {"shuffle off", PlayMode::random, "Shuffle", false, PlayMode::inOrder, "Playlist", false},
        {"shuffle off in stop at end", PlayMode::stopAtEnd, "Shuffle", false, PlayMode::stopAtEnd, "None", false},
        {"no loop", PlayMode::random, "LoopStatus", "None", PlayMode::stopAtEnd, "None", false},
        {"loop the list", PlayMode::stopAtEnd, "LoopStatus", "Playlist", PlayMode::inOrder, "Playlist", false},
        {"loop one track", PlayMode::stopAtEnd, "LoopStatus", "Track", PlayMode::inOrder, "Playlist", false},
        {"loop keeps random", PlayMode::random, "LoopStatus", "Playlist", PlayMode::random, "Playlist", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(awaitVoid(player.setMode(c.from)));
        client.changes.clear();
        EXPECT_TRUE(client.set(c.property, c.value));
        EXPECT_TRUE(waitUntil([&] { return player.playback().mode() == c.to; }, 2000));
        EXPECT_EQ(client.property("LoopStatus").toString(), c.loop);
        EXPECT_EQ(client.property("Shuffle").toBool(), c.shuffle);
        if (c.from != c.to) {
            const char* signalled = c.shuffle != (c.from == PlayMode::random) ? "Shuffle" : "LoopStatus";
            EXPECT_TRUE(waitUntil([&] { return anyChangeHas(client, signalled); }, 2000)) << signalled;
        }
    }
}

TEST(Mpris, CanPropertiesSayWhetherTheCallWouldDoSomethingNow)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    MprisService mpris(player, {});
    BusClient client(mpris.service());
    const auto can = [&](const char* name) { return client.property(name).toBool(); };
    const auto signalled = [&](const char* name, bool value) {
        return waitUntil([&] {
            return std::any_of(client.changedValues.cbegin(), client.changedValues.cend(), [&](const QVariantMap& values) {
                return values.contains(name) && values.value(name).toBool() == value;
            });
        }, 3000);
    };

    // An empty library: nothing to play, pause, skip or seek, and Play leaves it stopped.
    harness.load();
    for (const char* name : {"CanPlay", "CanPause", "CanGoNext", "CanGoPrevious", "CanSeek"})
        EXPECT_FALSE(can(name)) << name;
    client.call("Play");
    spin(300);
    EXPECT_EQ(client.property("PlaybackStatus").toString(), "Stopped");

    // Songs come: Play would start them, and the change is signalled; Pause still has nothing.
    const QList<Song> songs = harness.longSongs({"One", "Two"});
    harness.load();
    EXPECT_TRUE(can("CanPlay"));
    EXPECT_TRUE(signalled("CanPlay", true));
    EXPECT_FALSE(can("CanPause"));

    struct Case {
        const char* name;
        qsizetype songs;
        int start;
        PlayMode mode;
        bool next;
    };
    const Case cases[] = {
        {"last song, stop at the end", 2, 1, PlayMode::stopAtEnd, false},
        {"one song, stop at the end", 1, 0, PlayMode::stopAtEnd, false},
        {"first of two, stop at the end", 2, 0, PlayMode::stopAtEnd, true},
        {"last song, in order goes round", 2, 1, PlayMode::inOrder, true},
        {"one song, random plays it again", 1, 0, PlayMode::random, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(awaitVoid(player.setMode(c.mode)));
        ASSERT_TRUE(awaitVoid(player.playQueue(songs.mid(0, c.songs), c.start)));
        ASSERT_TRUE(waitUntil([&] { return player.playback().playing() && player.playback().position() > 0ms; }, 5000));
        EXPECT_EQ(can("CanGoNext"), c.next);
        for (const char* name : {"CanPlay", "CanPause", "CanSeek", "CanGoPrevious"})
            EXPECT_TRUE(can(name)) << name;
        if (!c.next) {
            // Next would do nothing, and does nothing.
            const QString before = player.queue().current()->id();
            client.call("Next");
            spin(300);
            EXPECT_EQ(player.queue().current()->id(), before);
            EXPECT_TRUE(player.playback().playing());
        }
    }

    // A change of mode at the last song is signalled.
    ASSERT_TRUE(awaitVoid(player.setMode(PlayMode::inOrder)));
    ASSERT_TRUE(awaitVoid(player.playQueue(songs, 1)));
    ASSERT_TRUE(waitUntil([&] { return can("CanGoNext"); }, 3000));
    client.changedValues.clear();
    ASSERT_TRUE(awaitVoid(player.setMode(PlayMode::stopAtEnd)));
    EXPECT_TRUE(signalled("CanGoNext", false));

    // Stopped, a song is still loaded: it can be played, paused and skipped back to.
    client.call("Stop");
    ASSERT_TRUE(waitUntil([&] { return client.property("PlaybackStatus").toString() == "Stopped"; }, 3000));
    for (const char* name : {"CanPlay", "CanPause", "CanGoPrevious"})
        EXPECT_TRUE(can(name)) << name;

    // Nothing current any more: Pause and Seek have nothing, and say so.
    client.changedValues.clear();
    ASSERT_TRUE(awaitVoid(player.stop()));
    EXPECT_TRUE(signalled("CanPause", false));
    EXPECT_TRUE(signalled("CanSeek", false));
    EXPECT_TRUE(signalled("CanGoPrevious", false));
    EXPECT_FALSE(can("CanGoNext"));
}

TEST(Mpris, PreviousBackToTheStartIsASeek)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    MprisService mpris(player, {});
    BusClient client(mpris.service());
    const QList<Song> songs = harness.longSongs({"First", "Second"});
    ASSERT_TRUE(awaitVoid(player.playQueue(songs, 1)));
    ASSERT_TRUE(waitUntil([&] { return player.playback().playing() && player.playback().position() > 0ms; }, 5000));
    ASSERT_TRUE(awaitVoid(player.seek(12s)));
    ASSERT_TRUE(waitUntil([&] { return !client.seeks.isEmpty(); }, 3000));
    client.seeks.clear();
    client.call("Previous");
    ASSERT_TRUE(waitUntil([&] { return !client.seeks.isEmpty(); }, 3000)) << "12 s back to 0 is a jump";
    EXPECT_LT(client.seeks.first(), 1'000'000);
    EXPECT_EQ(player.queue().current()->id(), songs[1].id());
    // Within the first seconds Previous goes to the song before: a new track, not a seek.
    client.seeks.clear();
    client.call("Previous");
    ASSERT_TRUE(waitUntil([&] { return player.queue().current()->id() == songs[0].id(); }, 3000));
    spin(300);
    EXPECT_TRUE(client.seeks.isEmpty());
}

TEST(Mpris, VolumeIsThePlayersOwnAndIsKept)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    {
        MprisService mpris(player, {});
        BusClient client(mpris.service());
        EXPECT_DOUBLE_EQ(client.property("Volume").toDouble(), 1.0);

        // A write from the desktop sets the player's volume, heard as the engine's output gain.
        EXPECT_TRUE(client.set("Volume", 0.5));
        EXPECT_TRUE(waitUntil([&] { return player.outputVolume().percent() == 50; }, 2000));
        EXPECT_DOUBLE_EQ(client.property("Volume").toDouble(), 0.5);
        EXPECT_NEAR(audio::Engine::instance().outputGain(), 0.125, 1e-6) << "a cubic curve";
        // A change in the player is signalled; writes outside 0..1 are held within it.
        ASSERT_TRUE(awaitVoid(player.setVolume(30)));
        EXPECT_TRUE(waitUntil([&] { return anyChangeHas(client, "Volume"); }, 2000));
        EXPECT_DOUBLE_EQ(client.property("Volume").toDouble(), 0.3);
        EXPECT_TRUE(client.set("Volume", -0.4));
        EXPECT_TRUE(waitUntil([&] { return player.outputVolume().percent() == 0; }, 2000));
        EXPECT_EQ(audio::Engine::instance().outputGain(), 0.0f);
        EXPECT_TRUE(client.set("Volume", 1.7));
        EXPECT_TRUE(waitUntil([&] { return player.outputVolume().percent() == 100; }, 2000));
        EXPECT_TRUE(client.set("Volume", 0.42));
        EXPECT_TRUE(waitUntil([&] { return player.outputVolume().percent() == 42; }, 2000));
    }
    // The next run starts at the same volume.
    harness.restart();
    EXPECT_EQ(harness.player().outputVolume().percent(), 42);
    EXPECT_NEAR(audio::Engine::instance().outputGain(), 0.42 * 0.42 * 0.42, 1e-6);
    ASSERT_TRUE(awaitVoid(harness.player().setVolume(100)));
}

TEST(Mpris, TheUrlIsAValidUri)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    MprisService mpris(player, {});
    BusClient client(mpris.service());
    const Song song = harness.song(QStringLiteral("Café Ünïcode – 100% #1.mp3"), "tone440-40s.mp3");
    ASSERT_TRUE(awaitVoid(player.playQueue({song})));
    QString url;
    ASSERT_TRUE(waitUntil([&] {
        url = client.metadata().value("xesam:url").toString();
        return !url.isEmpty();
    }, 5000));
    // Nothing but ASCII, no raw space, and it names the file.
    EXPECT_TRUE(std::all_of(url.cbegin(), url.cend(), [](QChar c) { return c.unicode() > 32 && c.unicode() < 127; }))
        << url.toStdString();
    EXPECT_TRUE(url.endsWith("Caf%C3%A9%20%C3%9Cn%C3%AFcode%20%E2%80%93%20100%25%20%231.mp3")) << url.toStdString();
    EXPECT_EQ(QUrl(url, QUrl::StrictMode).toLocalFile(), song.id());
}

TEST(Mpris, CoverArtIsWrittenToTheCacheForTheMediaWidgets)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    MprisService mpris(player, {});
    BusClient client(mpris.service());
    const Song covered = harness.song("covered.mp3", "with-front-cover-v23.mp3");
    ASSERT_TRUE(awaitVoid(player.playQueue({covered})));
    QString art;
    ASSERT_TRUE(waitUntil([&] {
        art = client.metadata().value("mpris:artUrl").toString();
        return !art.isEmpty();
    }, 5000));
    const QString file = QUrl(art).toLocalFile();
    EXPECT_TRUE(file.startsWith(MprisService::artFolder())) << file.toStdString();
    QFile picture(file);
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    EXPECT_TRUE(picture.read(3).startsWith("\xFF\xD8")) << "the embedded JPEG as it is";
}

TEST(Mpris, WithoutABusThePlayerGoesOn)
{
    PlaybackHarness harness;
    LogCapture log;
    MprisService mpris(harness.player(), {}, "unix:path=/nonexistent/zedaz-bus");
    EXPECT_FALSE(mpris.registered());
    EXPECT_EQ(std::count_if(log.lines().cbegin(), log.lines().cend(),
                            [](const QString& line) { return line.startsWith("mpris: no session bus"); }),
              1)
        << log.lines().join("\n").toStdString();
    // The service still works without it.
    ASSERT_TRUE(awaitVoid(harness.player().playQueue(harness.longSongs({"A"}))));
    EXPECT_TRUE(waitUntil([&] { return harness.player().playback().playing(); }, 5000));
}

// ---- Song notifications ----------------------------------------------------------------

namespace {

// The desktop's notification service, as a peer on the private bus: it keeps what it was asked
// to show and gives each notification an id, as a notification daemon does.
class NotificationPeer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString app;
        uint replaces = 0;
        QString icon;
        QString summary;
        QString body;
        QVariantMap hints;
        uint id = 0;
    };

    NotificationPeer()
        : m_name(QStringLiteral("test-notifications-%1").arg(++s_peers))
        , m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name))
    {
        EXPECT_TRUE(m_bus.registerObject("/org/freedesktop/Notifications", this, QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(m_bus.registerService("org.freedesktop.Notifications"));
    }
    ~NotificationPeer() override
    {
        m_bus.unregisterService("org.freedesktop.Notifications");
        QDBusConnection::disconnectFromBus(m_name);
    }

    QList<Shown> shown;

public slots:
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap& hints, int)
    {
        const uint id = replaces != 0 ? replaces : ++m_lastId;
        shown.append({app, replaces, icon, summary, body, hints, id});
        return id;
    }
    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("body-markup")}; }

private:
    static inline int s_peers = 0;
    QString m_name;
    QDBusConnection m_bus;
    uint m_lastId = 40;
};

} // namespace

TEST(SongNotifications, ASongThatStartsInTheBackgroundIsShownWithItsCoverReplacingTheOneBefore)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    NotificationPeer desktop;
    MprisService mpris(player, {});
    QWidget window;
    window.resize(300, 200);
    SongNotifier notifier(player, harness.store(), &window, &mpris);
    EXPECT_TRUE(notifier.enabled()) << "on unless switched off";

    const Song covered = harness.song("covered.mp3", "with-front-cover-v23.mp3");
    const QList<Song> more = harness.longSongs({"Tom & <Jerry> - Cat", "Band - Third", "Band - Fourth"});
    ASSERT_TRUE(awaitVoid(player.playQueue(QList<Song>{covered} + more)));
    ASSERT_TRUE(waitUntil([&] { return desktop.shown.size() == 1; }, 5000));
    NotificationPeer::Shown first = desktop.shown.first();
    EXPECT_EQ(first.app, "Zoriz Edevi Redoz Avediz");
    EXPECT_EQ(first.icon, "zoriz_edevi_redoz_avediz");
    EXPECT_EQ(first.summary, player.library().titleOf(covered));
    EXPECT_EQ(first.replaces, 0u);
    const QString image = first.hints.value("image-path").toString();
    EXPECT_FALSE(image.isEmpty()) << "the cover";
    EXPECT_EQ(image, mpris.artUrl(covered.id()));
    EXPECT_TRUE(QFileInfo::exists(QUrl(image).toLocalFile()));

    // The next song replaces it; the artist is shown as it is, not read as markup.
    ASSERT_TRUE(awaitVoid(player.next()));
    ASSERT_TRUE(waitUntil([&] { return desktop.shown.size() == 2; }, 5000));
    EXPECT_EQ(desktop.shown[1].replaces, first.id);
    EXPECT_EQ(desktop.shown[1].summary, "Cat");
    EXPECT_EQ(desktop.shown[1].body, "Tom &amp; &lt;Jerry&gt;");
    EXPECT_FALSE(desktop.shown[1].hints.contains("image-path")) << "a song without a cover";
    EXPECT_EQ(notifier.lastId(), first.id);

    // While the window is the active one the user sees the change there.
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(awaitVoid(player.next()));
    ASSERT_TRUE(waitUntil([&] { return player.playback().playing() && player.queue().current()->id() == more[1].id(); }, 5000));
    spin(SongNotifier::coverWaitMs + 400);
    EXPECT_EQ(desktop.shown.size(), 2);
    window.hide();

    // Switched off in the settings card: nothing more, and the choice is kept.
    QWidget* card = notifier.settingsCard(nullptr);
    auto* tile = card->findChild<QAbstractButton*>("songNotifications");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(qobject_cast<ZedazFoldCard*>(card)->panel()->subtitle(), "Song notifications on");
    QTest::mouseClick(tile, Qt::LeftButton);
    EXPECT_FALSE(notifier.enabled());
    EXPECT_EQ(qobject_cast<ZedazFoldCard*>(card)->panel()->subtitle(), "Song notifications off");
    ASSERT_TRUE(awaitVoid(player.next()));
    ASSERT_TRUE(waitUntil([&] { return player.playback().playing() && player.queue().current()->id() == more[2].id(); }, 5000));
    spin(SongNotifier::coverWaitMs + 400);
    EXPECT_EQ(desktop.shown.size(), 2);
    delete card;
    SongNotifier again(player, harness.store(), &window, &mpris);
    EXPECT_FALSE(again.enabled());
}

TEST(SongNotifications, WithoutANotificationServiceNothingIsShownAndThatIsLoggedOnce)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    LogCapture log;
    SongNotifier notifier(player, harness.store(), nullptr, nullptr);
    const QList<Song> songs = harness.longSongs({"A", "B"});
    ASSERT_TRUE(awaitVoid(player.playQueue(songs)));
    ASSERT_TRUE(waitUntil([&] { return log.has("zedaz notify: "); }, 5000));
    ASSERT_TRUE(awaitVoid(player.next()));
    spin(SongNotifier::coverWaitMs + 600);
    EXPECT_EQ(std::count_if(log.lines().cbegin(), log.lines().cend(),
                            [](const QString& line) { return line.startsWith("zedaz notify: "); }),
              1);
    EXPECT_EQ(notifier.lastId(), 0u);
}

// ---- The real program ----------------------------------------------------------------

namespace {

// A scratch home for one run of the program: its own settings, runtime folder and bus.
struct ProgramHome {
    QTemporaryDir dir;
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString home = dir.path();
        env.insert("HOME", home);
        env.insert("XDG_RUNTIME_DIR", home + "/run");
        env.insert("XDG_CONFIG_HOME", home + "/config");
        env.insert("XDG_DATA_HOME", home + "/data");
        env.insert("XDG_CACHE_HOME", home + "/cache");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("SDL_AUDIODRIVER", "dummy");
        return env;
    }
    ProgramHome()
    {
        QDir(dir.path()).mkpath("run");
        QFile::setPermissions(dir.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(dir.path()).mkpath("Music");
    }
    // The 40-second tone as `name` (a path below the home); its full path.
    QString song(const QString& name) const
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(QFile::copy(fixture("audio/tone440-40s.mp3"), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }
};

QStringList playersOnTheBus()
{
    QStringList names;
    for (const QString& name : QDBusConnection::sessionBus().interface()->registeredServiceNames().value())
        if (name.startsWith(MprisService::serviceBase))
            names.append(name);
    return names;
}

// The player that came on the bus beside those `before`, waited for up to 30 s; empty if none did.
// With `program`, only a name that process owns counts, and a process that ended is said.
QString newPlayerOnTheBus(const QStringList& before, const QProcess* program = nullptr)
{
    QString service;
    waitUntil([&] {
        for (const QString& name : playersOnTheBus()) {
            if (before.contains(name))
                continue;
            if (program
                && QDBusConnection::sessionBus().interface()->servicePid(name).value() != quint32(program->processId()))
                continue;
            service = name;
        }
        return !service.isEmpty() || (program && program->state() == QProcess::NotRunning);
    }, 30000);
    if (program && program->state() == QProcess::NotRunning)
        ADD_FAILURE() << "the player ended: exit status " << program->exitStatus() << ", code " << program->exitCode();
    return service;
}

} // namespace

TEST(Program, VersionAndHelpNeedNoDisplay)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    program.setProcessEnvironment(env);
    program.start(ZEDAZ_PROGRAM, {"--version"});
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(program.readAllStandardOutput().startsWith("zoriz_edevi_redoz_avediz 0."));
    program.start(ZEDAZ_PROGRAM, {"--help"});
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(program.readAllStandardOutput().contains("[files...]"));
    program.start(ZEDAZ_PROGRAM, {"--no-such-option"});
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_NE(program.exitCode(), 0);
}

TEST(Program, ASecondStartHandsItsFileToTheFirstAndEnds)
{
    ProgramHome home;
    const QString song = home.dir.filePath("Music/Opened Artist - Opened Song.mp3");
    ASSERT_TRUE(QFile::copy(fixture("audio/tone440-40s.mp3"), song));
    QFile::setPermissions(song, QFile::ReadOwner | QFile::WriteOwner);
    const QStringList before = playersOnTheBus();

    QProcess first;
    first.setProcessEnvironment(home.environment());
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(ZEDAZ_PROGRAM, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    const QString service = newPlayerOnTheBus(before, &first);
    ASSERT_FALSE(service.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(home.dir.filePath("run/zoriz_edevi_redoz_avediz.socket")));

    QProcess second;
    second.setProcessEnvironment(home.environment());
    second.setWorkingDirectory(home.dir.filePath("Music"));
    second.start(ZEDAZ_PROGRAM, {"Opened Artist - Opened Song.mp3"});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

    BusClient client(service);
    EXPECT_TRUE(waitUntil([&] { return titleIn(client.metadata()) == "Opened Song"; }, 20000))
        << titleIn(client.metadata()).toStdString();
    EXPECT_EQ(client.metadata().value("xesam:url").toString(), QString::fromLatin1(QUrl::fromLocalFile(song).toEncoded()));
    EXPECT_TRUE(waitUntil([&] { return client.property("PlaybackStatus").toString() == "Playing"; }, 10000));

    // Quit from the desktop ends it cleanly: the name and the socket are gone.
    client.call("Quit", {}, "org.mpris.MediaPlayer2");
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_FALSE(playersOnTheBus().contains(service));
    EXPECT_FALSE(QFileInfo::exists(home.dir.filePath("run/zoriz_edevi_redoz_avediz.socket")));
}

TEST(Program, PlaylistsFromTheCommandLineAndASecondStartAreQueuedAndPlay)
{
    ProgramHome home;
    for (const char* name : {"Music/Band - First.mp3", "Music/Band - Second.mp3", "Music/Band - Third.mp3"}) {
        const QString song = home.dir.filePath(name);
        ASSERT_TRUE(QFile::copy(fixture("audio/tone440-40s.mp3"), song));
        QFile::setPermissions(song, QFile::ReadOwner | QFile::WriteOwner);
    }
    auto write = [&](const char* name, const QByteArray& text) {
        QFile file(home.dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    };
    write("road.m3u8", "#EXTM3U\r\n#EXTINF:40,Not - Taken\r\nMusic/Band - Second.mp3\r\nMusic/Band - First.mp3\r\nMusic/Gone.mp3\r\n");
    write("more.xspf", "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList>"
                       "<track><location>Music/Band%20-%20Third.mp3</location></track></trackList></playlist>");
    const QStringList before = playersOnTheBus();

    QProcess first;
    first.setProcessEnvironment(home.environment());
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.setWorkingDirectory(home.dir.path());
    first.start(ZEDAZ_PROGRAM, {"road.m3u8"});
    ASSERT_TRUE(first.waitForStarted(10000));
    const QString service = newPlayerOnTheBus(before, &first);
    ASSERT_FALSE(service.isEmpty());
    BusClient client(service);
    // The file's first song plays, its second follows; the title of the file is not taken.
    EXPECT_TRUE(waitUntil([&] { return titleIn(client.metadata()) == "Second"; }, 20000))
        << titleIn(client.metadata()).toStdString();
    EXPECT_TRUE(waitUntil([&] { return client.property("PlaybackStatus").toString() == "Playing"; }, 10000));
    client.call("Next");
    EXPECT_TRUE(waitUntil([&] { return titleIn(client.metadata()) == "First"; }, 10000))
        << titleIn(client.metadata()).toStdString();

    QProcess second;
    second.setProcessEnvironment(home.environment());
    second.setWorkingDirectory(home.dir.path());
    second.start(ZEDAZ_PROGRAM, {QUrl::fromLocalFile(home.dir.filePath("more.xspf")).toString()});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(waitUntil([&] { return titleIn(client.metadata()) == "Third"; }, 20000))
        << titleIn(client.metadata()).toStdString();
    EXPECT_TRUE(waitUntil([&] { return client.property("PlaybackStatus").toString() == "Playing"; }, 10000));

    client.call("Quit", {}, "org.mpris.MediaPlayer2");
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 0);
}

namespace {

struct Ended {
    int code = -1;
    QString error;
};

// One start of the program that should end by itself, without a display.
Ended runProgram(const ProgramHome& home, const QStringList& arguments, int timeoutMs = 30000)
{
    QProcess program;
    QProcessEnvironment env = home.environment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    program.setProcessEnvironment(env);
    program.start(ZEDAZ_PROGRAM, arguments);
    if (!program.waitForFinished(timeoutMs)) {
        program.kill();
        program.waitForFinished();
        return {};
    }
    return {program.exitCode(), QString::fromLocal8Bit(program.readAllStandardError())};
}

// Starts the player in `home` with `arguments`; the name it took on the bus beside those
// `before`, or empty when it did not come.
QString startPlayer(QProcess& program, const ProgramHome& home, const QStringList& arguments, const QStringList& before)
{
    program.setProcessEnvironment(home.environment());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(ZEDAZ_PROGRAM, arguments);
    if (!program.waitForStarted(10000))
        return {};
    return newPlayerOnTheBus(before, &program);
}

} // namespace

TEST(Program, ControlsDriveTheRunningPlayerAndSayWhenNoneRuns)
{
    ProgramHome home;
    // No player runs: one line that says so, and no player is started.
    const QStringList before = playersOnTheBus();
    Ended run = runProgram(home, {"--pause"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.error.trimmed(), "zoriz_edevi_redoz_avediz: no player is running");
    EXPECT_EQ(playersOnTheBus(), before);
    run = runProgram(home, {"--volume", "250"});
    EXPECT_EQ(run.code, 2) << "a wrong value is wrong whether a player runs or not";

    QProcess first;
    const QString service = startPlayer(first, home, {home.song("Music/Band - First.mp3"), home.song("Music/Band - Second.mp3")}, before);
    ASSERT_FALSE(service.isEmpty());
    BusClient client(service);
    const auto status = [&] { return client.property("PlaybackStatus").toString(); };
    const auto position = [&] { return client.property("Position").toLongLong(); };
    qlonglong stepStart = 0; // the position as each step starts; the song plays on meanwhile
    ASSERT_TRUE(waitUntil([&] { return status() == "Playing" && titleIn(client.metadata()) == "First"; }, 20000))
        << status().toStdString() << " " << titleIn(client.metadata()).toStdString();

    struct Step {
        QStringList arguments;
        std::function<bool()> done;
    };
    const Step steps[] = {
        {{"--pause"}, [&] { return status() == "Paused"; }},
        {{"--play-pause"}, [&] { return status() == "Playing"; }},
        {{"--volume", "40"}, [&] { return qAbs(client.property("Volume").toDouble() - 0.4) < 1e-9; }},
        {{"--volume=-10"}, [&] { return qAbs(client.property("Volume").toDouble() - 0.3) < 1e-9; }},
        {{"--seek-by", "20"}, [&] { return position() >= stepStart + 19'000'000; }},
        {{"--seek-by", "-15"}, [&] { return position() < stepStart - 10'000'000; }},
        {{"--next"}, [&] { return titleIn(client.metadata()) == "Second"; }},
        {{"--previous"}, [&] { return titleIn(client.metadata()) == "First"; }},
        {{"--stop"}, [&] { return status() == "Stopped"; }},
        {{"--play"}, [&] { return status() == "Playing"; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(qPrintable(step.arguments.join(u' ')));
        stepStart = position();
        run = runProgram(home, step.arguments);
        EXPECT_EQ(run.code, 0) << run.error.toStdString();
        EXPECT_TRUE(waitUntil(step.done, 5000));
    }

    client.call("Quit", {}, "org.mpris.MediaPlayer2");
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST(Program, AStoppedPlayerKeepsTheLockAndASecondStartSaysItDoesNotAnswer)
{
    ProgramHome home;
    const QString song = home.song("Music/Band - Song.mp3");
    const QStringList before = playersOnTheBus();
    QProcess first;
    const QString service = startPlayer(first, home, {}, before);
    ASSERT_FALSE(service.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(home.dir.filePath("run/zoriz_edevi_redoz_avediz.lock")));

    // Hung: the second start neither opens a player beside it nor hangs itself.
    ASSERT_EQ(::kill(pid_t(first.processId()), SIGSTOP), 0);
    QProcess second;
    second.setProcessEnvironment(home.environment());
    QElapsedTimer took;
    took.start();
    second.start(ZEDAZ_PROGRAM, {song});
    const bool ended = second.waitForFinished(30000);
    ::kill(pid_t(first.processId()), SIGCONT);
    ASSERT_TRUE(ended);
    EXPECT_NE(second.exitCode(), 0);
    EXPECT_LT(took.elapsed(), 20000);
    const QString error = QString::fromLocal8Bit(second.readAllStandardError());
    EXPECT_TRUE(error.contains("the running player does not answer")) << error.toStdString();
    const QStringList now = playersOnTheBus();
    EXPECT_EQ(now.size(), before.size() + 1) << "no second player came up";

    // Going on, the first player answers again, once it has been given the processor back and
    // has worked off the connections that waited meanwhile.
    Ended run;
    EXPECT_TRUE(waitUntil([&] {
        run = runProgram(home, {"--pause"});
        return run.code == 0;
    }, 15000)) << run.error.toStdString();
    // The file of the start that was told no player answered is not opened late.
    BusClient client(service);
    QTest::qWait(1000);
    EXPECT_EQ(trackIdIn(client.metadata()), "/org/mpris/MediaPlayer2/TrackList/NoTrack");
    client.call("Quit", {}, "org.mpris.MediaPlayer2");
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(home.dir.filePath("run/zoriz_edevi_redoz_avediz.lock")));
}

#include "desktop_bus_test.moc"
