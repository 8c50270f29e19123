// The part that keeps the library current, on its own over a real store file and real tagged
// files: the details of a pass reach the scanned songs, the added ones and the queue's songs in
// place with one report, and a file copied into a followed folder joins the library with its
// details in one step.
#include "details/library_follower.h"
#include "key_value_store.h"
#include "library/library.h"
#include "library/library_scan.h"
#include "queue/play_queue.h"
#include "test_support.h"
#include "views/library_views.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zedaz;
using namespace zedaz::test;
using namespace std::chrono_literals;

namespace {

// The order of the members matters. They are built from top to bottom, and each takes references
// to ones above it: the store needs the folder, the library the store, and the follower all of
// them. Destruction runs the other way, so the follower goes first while the parts it uses still
// exist. The library, the queue and the follower add to the same counter, so one report means one
// from all three together.
struct Parts {
    QTemporaryDir dir;
    QString music = dir.filePath(QStringLiteral("music"));
    KeyValueStore store{dir.filePath(QStringLiteral("s.sqlite"))};
    int reports = 0;
    Library library{store, [this] { ++reports; }};
    LibraryViews views{library};
    PlayQueue queue{store, [] { return 0ms; }, [this] { ++reports; }};
    LibraryFollower follower{store, library, views, queue, [this] { ++reports; }};

    // The store file lies beside the music folder, not in it, so a scan of the music does not meet
    // it.
    Parts() { QDir().mkpath(music); }

    QString copy(const QString& fixtureName, const QString& name) const
    {
        const QString path = QDir(music).filePath(name);
        EXPECT_TRUE(QFile::copy(fixture(fixtureName), path)) << qPrintable(fixtureName);
        // QFile::copy() also copies the permissions, so a read-only fixture would give a read-only
        // copy.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    static QStringList ids(const QList<Song>& songs)
    {
        QStringList list;
        for (const Song& song : songs)
            list.append(QFileInfo(song.id()).fileName());
        return list;
    }

    // This is true for an empty list as well, so it says something only where the songs are known
    // to be there.
    static bool allRead(const QList<Song>& songs)
    {
        return std::all_of(songs.begin(), songs.end(), [](const Song& s) { return s.duration() > 0ms; });
    }
};

} // namespace

TEST(LibraryFollower, DetailsReachTheLibraryAndTheQueueInPlaceWithOneReport)
{
    Parts parts;
    parts.copy(QStringLiteral("tags/tagged.mp3"), QStringLiteral("z.mp3"));
    parts.copy(QStringLiteral("media/music-metadata-Solace.mp3"), QStringLiteral("a.mp3"));
    const QString picked = parts.copy(QStringLiteral("tags/tagged.ogg"), QStringLiteral("picked.ogg"));
    ASSERT_FALSE(parts.library.readSettings());
    QList<Song> scanned = scanFolders({parts.music}).songs;
    // The scan finds picked.ogg too, as it lies in the same folder. It is taken out so that it
    // enters the library through addFiles() alone and tests the added songs separately.
    scanned.erase(std::remove_if(scanned.begin(), scanned.end(), [&](const Song& s) { return s.id() == picked; }),
                  scanned.end());
    parts.library.setScanned(scanned);
    parts.library.addFiles({Song::fromFile(picked, QFileInfo(picked).lastModified().toMSecsSinceEpoch(),
                                           QFileInfo(picked).size())});
    // Two scanned songs and then the added one, with the second as the current song.
    parts.queue.replace(parts.library.scanned() + parts.library.added(), 1);
    const QList<int> order = parts.queue.order();
    const QStringList scanOrder = Parts::ids(parts.library.scanned());
    // Reports from the setup above do not count.
    parts.reports = 0;

    // With no folders given there is nothing to follow, so what is tested is the pass that reads
    // the details.
    parts.follower.scanned({});
    ASSERT_TRUE(waitUntil([&] { return !parts.follower.reading(); }));
    EXPECT_EQ(parts.reports, 1) << "a small pass is one batch";
    EXPECT_FALSE(parts.follower.progress());

    EXPECT_TRUE(Parts::allRead(parts.library.scanned()));
    EXPECT_TRUE(Parts::allRead(parts.library.added()));
    EXPECT_TRUE(Parts::allRead(parts.queue.songs()));
    EXPECT_EQ(Parts::ids(parts.library.scanned()), scanOrder);
    // The details must replace the songs where they stand: neither the play order nor the current
    // index may move.
    EXPECT_EQ(parts.queue.order(), order);
    EXPECT_EQ(parts.queue.index(), 1);
    // The queue was filled with the scanned songs first, so index 0 is the same song in both.
    EXPECT_EQ(parts.queue.songs()[0].album(), parts.library.scanned()[0].album());
    EXPECT_EQ(parts.library.added()[0].album(), QStringLiteral("Fixture Álbum"));
    // The views sort by the new details: "Fixture Álbum" before "Transience".
    EXPECT_EQ(Parts::ids(parts.views.arranged(parts.views.songs(), SongOrder::album, QString())).last(),
              QStringLiteral("a.mp3"));
}

TEST(LibraryFollower, AFileCopiedIntoAFollowedFolderJoinsWithItsDetailsInOneStep)
{
    Parts parts;
    parts.copy(QStringLiteral("tags/tagged.flac"), QStringLiteral("a.flac"));
    ASSERT_FALSE(parts.library.readSettings());
    parts.library.setScanned(scanFolders({parts.music}).songs);
    // Set before scanned() gives the watcher its folder, so the fast timing applies from the
    // start.
    parts.follower.watcher().setTiming({100, 400, 300});
    parts.follower.scanned({parts.music});
    // Both conditions are needed: a late report for a.flac would spoil the count, and a file
    // copied before the folder is watched could be missed.
    ASSERT_TRUE(waitUntil([&] { return !parts.follower.reading() && parts.follower.watcher().watchedFolders() == 1; }));

    parts.reports = 0;
    for (int i = 0; i < 5; ++i)
        parts.copy(QStringLiteral("tags/tagged.opus"), QStringLiteral("new %1.opus").arg(i));
    // The one song from before and the five copies make 6.
    ASSERT_TRUE(waitUntil([&] { return parts.library.scanned().size() == 6; }, 5000));
    spin(600);
    // A report for the files and another for their details would make 2, so a single one means the
    // songs joined with their details already read.
    EXPECT_EQ(parts.reports, 1);
    EXPECT_TRUE(Parts::allRead(parts.library.scanned()));
    EXPECT_EQ(Parts::ids(parts.library.scanned()).first(), QStringLiteral("a.flac")) << "new files come last";
}
