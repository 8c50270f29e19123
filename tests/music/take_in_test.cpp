// Files and folders handed over by the desktop (dropped, opened), and playing them at once.
#include "music_test_support.h"
#include "playback_harness.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace zedaz;
using namespace zedaz::test;
using namespace std::chrono_literals;

namespace {

// QFile::copy neither makes missing folders nor overwrites a file, so the folder of `to` is made
// first and `to` must be a new name. A failed copy is reported but ends just this helper, because
// ASSERT_TRUE returns from the function it stands in; the calling test goes on.
void copy(const QString& fixtureName, const QString& to)
{
    QDir().mkpath(QFileInfo(to).path());
    ASSERT_TRUE(QFile::copy(fixture(QStringLiteral("audio/") + fixtureName), to)) << to.toStdString();
}

} // namespace

TEST(TakeIn, FilesAndFoldersByTheScansRulesInTheGivenOrder)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    harness.load();
    QTemporaryDir outside;
    const QString a = outside.filePath("a.mp3");
    const QString upper = outside.filePath("B.FLAC");
    const QString text = outside.filePath("notes.txt");
    const QString folder = outside.filePath("album");
    copy("tone440-2s-44k-stereo.mp3", a);
    copy("tone440-2s-44k-stereo.flac", upper);
    copy("tone440-2s.m4a", folder + "/cd1/one.m4a");
    copy("video-2s-320x180.mp4", folder + "/clip.mp4");
    // Opening for writing creates the empty file, and the temporary QFile closes it again at the
    // end of the statement.
    QFile(text).open(QIODevice::WriteOnly);
    QFile(folder + "/cover.txt").open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(a, folder + "/link.mp3")); // links are not followed inside folders

    int notified = 0;
    QObject::connect(&player, &MusicPlayer::changed, [&] { ++notified; });
    // Set up before takeIn() runs, so that the lines about refused paths are there to be checked.
    LogCapture log;
    const auto taken = await(player.takeIn({a, text, folder, upper, outside.filePath("gone.mp3")}));
    ASSERT_TRUE(taken.has_value());
    const QStringList ids = idsOf(*taken);
    // Five paths give four songs: a.mp3, two from the folder and B.FLAC. The size is asserted
    // because the ids.at() calls and the iterators below would run past a shorter list.
    ASSERT_EQ(ids.size(), 4) << ids.join(", ").toStdString();
    EXPECT_EQ(ids.at(0), a);
    // The folder's songs stand where the folder was given, at positions 1 and 2, but their order
    // among themselves is left open, hence the sets. The end iterator, begin + 3, is exclusive.
    EXPECT_EQ(QSet<QString>(ids.begin() + 1, ids.begin() + 3),
              QSet<QString>({folder + "/cd1/one.m4a", folder + "/clip.mp4"}));
    EXPECT_EQ(ids.at(3), upper);
    EXPECT_GE(notified, 1);
    EXPECT_TRUE(log.has("not taken in: " + text)) << log.lines().join("\n").toStdString();
    EXPECT_TRUE(log.has("gone.mp3: no such file"));
    // Taken in like picked files: in the library for this run, with the time they came.
    const QStringList songs = idsOf(player.views().songs());
    for (const QString& id : ids)
        EXPECT_TRUE(songs.contains(id)) << id.toStdString();
    EXPECT_TRUE(taken->first().added().has_value());

    // Again: dropped twice is added twice, as picked files are; opening finds the known song.
    const auto again = await(player.takeIn({a}));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(player.views().songs().count(again->first()), 2);
    const auto opened = await(player.takeIn({a}, true));
    // The size is looked at only when there is a value, as && stops at the first false; first()
    // below needs a list that isn't empty.
    ASSERT_TRUE(opened.has_value() && opened->size() == 1);
    // Still 2, not 3: with `true` as the second argument the known song is handed back and no
    // further copy is added.
    EXPECT_EQ(player.views().songs().count(opened->first()), 2);

    // Nothing worth taking: no notification (once the details of the songs above are in).
    ASSERT_TRUE(waitUntil([&] { return !player.follower().reading(); }));
    notified = 0;
    const auto none = await(player.takeIn({text}));
    // Finding nothing to take is a success with an empty list, not a failure.
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->isEmpty());
    EXPECT_EQ(notified, 0);
}

// Covers three starts: an empty queue, a queue in mid-play and an empty list of songs to play.
TEST(TakeIn, PlayNowPutsTheSongsAfterTheCurrentOneAndPlaysTheFirst)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    const QList<Song> queue = harness.longSongs({"A", "B", "C"});
    const QList<Song> opened = harness.longSongs({"X", "Y"});

    // Nothing current: the opened songs are the queue.
    ASSERT_TRUE(awaitVoid(player.playNow(opened)));
    EXPECT_EQ(idsOf(player.queue().playOrder()), idsOf(opened));
    EXPECT_EQ(player.queue().current()->id(), opened.first().id());

    // Playing starts at index 1, so B is current. The opened songs go in behind it, which turns A
    // B C into A B X Y C, and the current index moves from 1 to 2, where X is.
    ASSERT_TRUE(awaitVoid(player.playQueue(queue, 1)));
    ASSERT_TRUE(awaitVoid(player.playNow(opened)));
    EXPECT_EQ(idsOf(player.queue().playOrder()),
              idsOf({queue[0], queue[1], opened[0], opened[1], queue[2]}));
    EXPECT_EQ(player.queue().current()->id(), opened.first().id());
    EXPECT_EQ(player.queue().index(), 2);
    // Polled, because playback may begin a little after playNow() has finished.
    EXPECT_TRUE(waitUntil([&] { return player.playback().playing(); }, 5000));

    // An empty list succeeds and changes nothing: the five songs from before are still queued.
    ASSERT_TRUE(awaitVoid(player.playNow({})));
    EXPECT_EQ(player.queue().playOrder().size(), 5);
}

TEST(TakeIn, SongsTakenInOrPickedGetTheDetailsOfTheirTags)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    harness.load();
    QTemporaryDir outside;
    const QString dropped = outside.filePath("dropped.flac");
    const QString picked = outside.filePath("Someone - picked.ogg");
    // Copied directly, because the copy() helper above looks under audio/ while these fixtures are
    // under tags/.
    ASSERT_TRUE(QFile::copy(fixture("tags/tagged.flac"), dropped));
    ASSERT_TRUE(QFile::copy(fixture("tags/tagged.ogg"), picked));

    const auto taken = await(player.takeIn({dropped}));
    ASSERT_TRUE(taken.has_value() && taken->size() == 1);
    FilePicker::install(std::make_unique<StandInPicker>(QStringList{picked}));
    EXPECT_EQ(await(player.addFiles()), 1);
    FilePicker::install(nullptr);

    // Finds a song once its details are in. A duration above zero is the sign of that, since a
    // song is listed before its tags are read; until then the result is empty and the wait below
    // goes on.
    const auto detailsOf = [&](const QString& id) {
        for (const Song& song : player.views().songs())
            if (song.id() == id && song.duration() > 0ms)
                return std::optional(song);
        return std::optional<Song>();
    };
    ASSERT_TRUE(waitUntil([&] { return detailsOf(dropped) && detailsOf(picked); }, 5000));
    for (const QString& id : {dropped, picked}) {
        const Song song = *detailsOf(id);
        EXPECT_EQ(song.album(), QStringLiteral("Fixture Álbum")) << id.toStdString();
        // Both files must show the title of the tag, although the picked one has a name of the
        // form "artist - title".
        EXPECT_EQ(song.title(), QStringLiteral("Tëst Sóng"));
        EXPECT_NEAR(double(song.duration().count()), 2000.0, 60.0);
        EXPECT_EQ(song.track(), 7);
        EXPECT_EQ(song.year(), 1999);
        EXPECT_TRUE(song.added().has_value()); // still the time it came in
    }
}
