// Filling the library from real folder trees: what the scan finds and skips, links, overlapping
// and missing folders, the default folder, one load at a time, and picked files.
#include "music_test_support.h"

#include "library/library_scan.h"

#include <QDateTime>

#include <unistd.h>

using namespace zedaz;
using namespace zedaz::test;

namespace {

// Adds nothing to MusicTest; it only gives these tests a suite name of their own. As with every
// gtest fixture, each test gets a fresh object.
class LibraryScan : public MusicTest {};

// Sorting makes the checks independent of the order in which a scan finds files. Duplicates are
// kept, so a file listed twice fails the comparison.
QStringList sortedPaths(const QList<Song>& songs)
{
    QStringList paths;
    for (const Song& song : songs)
        paths.append(song.id());
    paths.sort();
    return paths;
}

} // namespace

TEST_F(LibraryScan, FindsMediaFilesByExtensionInAnyCase)
{
    // A whole second in the past, so the check of added() below can only be met by the file's own
    // time and not by the time of the scan.
    const QDateTime modified = QDateTime::fromSecsSinceEpoch(1600000000);
    const QString queen = touch(QStringLiteral("Queen/Queen - Bohemian Rhapsody.mp3"), 1000, modified);
    const QString spaced = touch(QStringLiteral("with space/a b c.MP3"));
    const QString unicode = touch(QStringLiteral("Ärger/Ünïcode – Lied.Mp4"));
    const QString dotted = touch(QStringLiteral("v1.0/deep/er/still/x.flac"));
    // The name is nothing but a dot and an extension. It is expected in the result, so a leading
    // dot does not exclude a file.
    const QString hiddenName = touch(QStringLiteral(".mp3"));
    touch(QStringLiteral("notes.txt"));
    touch(QStringLiteral("README"));
    touch(QStringLiteral("v1.0/README"));
    touch(QStringLiteral("cover.jpg"));
    // A folder with a media extension in its name must not come back as a song.
    QDir().mkpath(at(QStringLiteral("folder.mp3")));

    const ScanResult result = scanFolders({root()});
    EXPECT_TRUE(result.error.isEmpty());
    QStringList expected{hiddenName, queen, unicode, dotted, spaced};
    expected.sort();
    EXPECT_EQ(sortedPaths(result.songs), expected);

    // The title is found without "Queen - " because a file name is split at the hyphen into artist
    // and title.
    const auto song = byTitle(result.songs, QStringLiteral("Bohemian Rhapsody"));
    ASSERT_TRUE(song);
    EXPECT_EQ(song->artist(), QStringLiteral("Queen"));
    EXPECT_EQ(song->size(), 1000);
    EXPECT_EQ(song->added(), modified);
    // The long dash in this name is not the separating hyphen, so the whole name stays the title.
    // The extension Mp4 makes it a video despite its mixed case.
    EXPECT_TRUE(byTitle(result.songs, QStringLiteral("Ünïcode – Lied"))->isVideo());
}

TEST_F(LibraryScan, DoesNotFollowLinks)
{
    touch(QStringLiteral("music/a.mp3"));
    const QString outside = touch(QStringLiteral("elsewhere/b.mp3"));
    // This link leads to the root, which holds music itself. Following it would walk in a circle
    // and also reach elsewhere/b.mp3.
    ASSERT_EQ(symlink(root().toUtf8().constData(), at(QStringLiteral("music/loop")).toUtf8().constData()), 0);
    ASSERT_EQ(symlink(outside.toUtf8().constData(), at(QStringLiteral("music/link.mp3")).toUtf8().constData()), 0);
    // The relative target is looked up inside music, where nothing has that name. The link still
    // ends in .mp3, so its name alone must not get it listed.
    ASSERT_EQ(symlink("missing-target", at(QStringLiteral("music/dangling.mp3")).toUtf8().constData()), 0);

    const ScanResult result = scanFolders({at(QStringLiteral("music"))});
    EXPECT_EQ(sortedPaths(result.songs), QStringList{at(QStringLiteral("music/a.mp3"))});
}

TEST_F(LibraryScan, OverlappingMissingAndRepeatedFoldersListEachFileOnce)
{
    const QString a = touch(QStringLiteral("top/a.mp3"));
    const QString b = touch(QStringLiteral("top/sub/b.ogg"));
    // The entries are a folder, one inside it, one that does not exist, the first again with a
    // trailing slash, and a file given as a folder. Together they may yield only the two files,
    // and the missing folder is not an error.
    const QStringList folders{at(QStringLiteral("top")), at(QStringLiteral("top/sub")), at(QStringLiteral("nowhere")),
                              at(QStringLiteral("top")) + QStringLiteral("/"), at(QStringLiteral("top/a.mp3"))};
    const ScanResult result = scanFolders(folders);
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_EQ(sortedPaths(result.songs), (QStringList{a, b}));
}

// One folder is walked by several threads; a second folder has the walk done by one. Both
// give the songs in the same order: files of the top folder between its folders, as listed.
TEST_F(LibraryScan, AWalkOnSeveralThreadsListsAsOneThreadDoes)
{
    touch(QStringLiteral("top/a.mp3"));
    for (int folder = 0; folder < 12; ++folder) {
        // For each number there is a folder f0 to f11 and a file with the same stem, so files and
        // folders alternate in the listing of top.
        touch(QStringLiteral("top/f%1/x.mp3").arg(folder));
        touch(QStringLiteral("top/f%1/deep/y.flac").arg(folder));
        touch(QStringLiteral("top/f%1.ogg").arg(folder));
    }
    // The second folder is empty, so it changes how the walk is done without adding a song to
    // compare.
    QDir().mkpath(at(QStringLiteral("empty")));
    const ScanResult split = scanFolders({at(QStringLiteral("top"))});
    const ScanResult single = scanFolders({at(QStringLiteral("top")), at(QStringLiteral("empty"))});
    // One song directly in top, plus three for each of the 12 numbers: 1 + 12 * 3 = 37.
    ASSERT_EQ(split.songs.size(), 37);
    QStringList splitPaths, singlePaths;
    // The paths are collected unsorted here, unlike in sortedPaths(), because the order itself is
    // under test.
    for (const Song& song : split.songs)
        splitPaths.append(song.id());
    for (const Song& song : single.songs)
        singlePaths.append(song.id());
    EXPECT_EQ(splitPaths, singlePaths);
}

TEST_F(LibraryScan, UnreadableSubFolderIsSkippedAndTheRestIsListed)
{
    // The super-user could still read the locked folder, and b.mp3 would then be listed.
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the super-user";
    const QString a = touch(QStringLiteral("music/a.mp3"));
    touch(QStringLiteral("music/locked/b.mp3"));
    const QString c = touch(QStringLiteral("music/open/c.mp3"));
    // An empty permission set takes away reading and entering for the owner too, so listing this
    // folder fails while its siblings stay readable.
    QFile::setPermissions(at(QStringLiteral("music/locked")), QFileDevice::Permissions());
    const ScanResult result = scanFolders({at(QStringLiteral("music"))});
    // The owner's rights come back before the checks, so that the folder can be entered and
    // deleted again.
    QFile::setPermissions(at(QStringLiteral("music/locked")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(result.error.isEmpty());
    EXPECT_EQ(sortedPaths(result.songs), (QStringList{a, c}));
}

TEST_F(LibraryScan, FolderThatCannotBeLookedAtFailsTheLoadAndKeepsTheLibrary)
{
    touch(QStringLiteral("music/a.mp3"));
    MusicPlayer& player = loadedPlayer({at(QStringLiteral("music"))});
    ASSERT_EQ(player.views().songs().size(), 1);

    // A folder reached through a link to itself cannot be resolved.
    ASSERT_EQ(symlink("self", at(QStringLiteral("self")).toUtf8().constData()), 0);
    // Unlike a missing folder, which is passed over without a word, a path that fails to resolve
    // sets the error of the whole scan.
    const ScanResult failed = scanFolders({at(QStringLiteral("self/x"))});
    EXPECT_FALSE(failed.error.isEmpty());

    // One good folder in the list does not save the load. The call still completes, loading()
    // falls back to false, and the song from the earlier load stays listed.
    ASSERT_TRUE(awaitVoid(player.setFolders({at(QStringLiteral("music")), at(QStringLiteral("self/x"))})));
    EXPECT_FALSE(player.loading());
    EXPECT_TRUE(player.loaded());
    EXPECT_EQ(player.views().songs().size(), 1);
}

TEST_F(LibraryScan, DefaultFolderIsTheMusicFolderOfTheProfile)
{
    // Environment variables belong to the whole process, so both are saved here and put back at
    // the end for the tests that follow.
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedProfile = qgetenv("USERPROFILE");
    qunsetenv("USERPROFILE");
    qputenv("HOME", root().toUtf8());
    EXPECT_EQ(defaultMusicFolder(), root() + QStringLiteral("/Music"));
    const QString song = touch(QStringLiteral("Music/Rock/x.mp3"));
    touch(QStringLiteral("Other/y.mp3"));
    // No folder has been stored, so the first load falls back to the default one. It finds the
    // song under Music and leaves out Other/y.mp3.
    MusicPlayer& player = newPlayer();
    ASSERT_TRUE(awaitVoid(player.loadFirst()));
    EXPECT_EQ(sortedPaths(player.views().songs()), QStringList{song});

    // With both variables set, USERPROFILE wins over HOME.
    qputenv("USERPROFILE", at(QStringLiteral("Other")).toUtf8());
    EXPECT_EQ(defaultMusicFolder(), at(QStringLiteral("Other")) + QStringLiteral("/Music"));
    qunsetenv("HOME");
    qunsetenv("USERPROFILE");
    // With neither set the profile part is empty, which leaves just "/Music".
    EXPECT_EQ(defaultMusicFolder(), QStringLiteral("/Music"));

    qputenv("HOME", savedHome);
    // qgetenv() gives a null array for an unset variable. Writing that back would leave
    // USERPROFILE defined but empty, so it is only restored if it existed.
    if (!savedProfile.isNull())
        qputenv("USERPROFILE", savedProfile);
}

TEST_F(LibraryScan, OneLoadAtATime)
{
    for (int i = 0; i < 20; ++i)
        touch(QStringLiteral("music/%1.mp3").arg(i));
    // The folder is stored before the player is made, so a single load both reads the setting and
    // scans.
    openStore().setTextList(QStringLiteral("music.folders"), {at(QStringLiteral("music"))});
    MusicPlayer& player = newPlayer();
    QSignalSpy spy(&player, &MusicPlayer::changed);

    // The first notification comes from the running load; a second load asked for right
    // then returns at once, without notifying.
    int calls = 0;
    bool secondReturnedAtOnce = false;
    QObject scope; // the service outlives the test and keeps following its folder
    QObject::connect(&player, &MusicPlayer::changed, &scope, [&] {
        // Only the first notification asks for another load. Doing so on the closing one as well
        // would start a real second load and spoil the count below.
        if (calls++ == 0) {
            EXPECT_TRUE(player.loading());
            secondReturnedAtOnce = awaitVoid(player.load(), 0);
        }
    });
    ASSERT_TRUE(awaitVoid(player.load()));
    EXPECT_TRUE(secondReturnedAtOnce);
    EXPECT_FALSE(player.loading());
    EXPECT_TRUE(player.loaded());
    EXPECT_EQ(player.views().songs().size(), 20);
    EXPECT_EQ(spy.count(), 2); // at the start and at the end of the one load
}

TEST_F(LibraryScan, PickedFilesJoinTheLibraryForThisRunOnly)
{
    const QString scanned = touch(QStringLiteral("music/a.mp3"));
    const QString other = touch(QStringLiteral("picked/b.flac"));
    const QString third = touch(QStringLiteral("picked/Me - c.wav"));
    MusicPlayer& player = loadedPlayer({at(QStringLiteral("music"))});

    QSignalSpy spy(&player, &MusicPlayer::changed);
    // An empty pick stands for a closed dialog: nothing is added and no change is reported.
    FilePicker::install(std::make_unique<StandInPicker>(QStringList{}));
    EXPECT_EQ(await(player.addFiles()), 0);
    EXPECT_EQ(spy.count(), 0);

    // The second of slack lets a time that was rounded down still count as not earlier than the
    // pick.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    FilePicker::install(std::make_unique<StandInPicker>(QStringList{scanned, other, third}));
    // The count covers all picked files, including the one the scan had already found, and the
    // three together cause one notification.
    EXPECT_EQ(await(player.addFiles()), 3);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(StandInPicker::lastFilter.label, QStringLiteral("Music"));
    EXPECT_EQ(StandInPicker::lastFilter.mimeTypes, QStringList{QStringLiteral("audio/*")});
    EXPECT_EQ(StandInPicker::lastFilter.extensions, audioExtensions());

    const QList<Song> songs = player.views().songs();
    // One scanned song plus three picked ones. Picking does not remove duplicates, so the scanned
    // file appears twice, first from the scan and then from the pick.
    ASSERT_EQ(songs.size(), 4);
    EXPECT_EQ(songs[0].id(), scanned);
    EXPECT_EQ(songs[1].id(), scanned);
    EXPECT_EQ(songs[3].artist(), QStringLiteral("Me"));
    EXPECT_GE(*songs[1].added(), before);
    FilePicker::install(nullptr);

    // A new player over the same store finds only the scanned song, because picks are not written
    // to the settings.
    MusicPlayer& restarted = newPlayer();
    ASSERT_TRUE(awaitVoid(restarted.load()));
    EXPECT_EQ(sortedPaths(restarted.views().songs()), QStringList{scanned});
}

TEST_F(LibraryScan, RescanDropsFilesDeletedOutsideAndPicksUpNewOnes)
{
    const QString a = touch(QStringLiteral("music/a.mp3"));
    const QString b = touch(QStringLiteral("music/b.mp3"));
    MusicPlayer& player = loadedPlayer({at(QStringLiteral("music"))});
    ASSERT_EQ(player.views().songs().size(), 2);
    // The copy is taken before the rescan, to show at the end that a list already handed out keeps
    // its songs.
    const QList<Song> held = player.views().songs();

    ASSERT_TRUE(QFile::remove(b));
    const QString c = touch(QStringLiteral("music/c.mp3"));
    // Until the next scan the library still lists the deleted file.
    EXPECT_EQ(player.views().songs().size(), 2);
    ASSERT_TRUE(awaitVoid(player.load()));
    // One file went and one came, so the size is 2 as before; only the paths show that the rescan
    // took effect.
    EXPECT_EQ(sortedPaths(player.views().songs()), (QStringList{a, c}));
    EXPECT_EQ(sortedPaths(held), (QStringList{a, b}));
}
