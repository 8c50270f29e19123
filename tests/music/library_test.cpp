// The library's records on their own: each edit reports itself and is read back by the next
// run over the same store file, and a key of the wrong type ends the reading there.
#include "key_value_store.h"
#include "library/library.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zedaz;

namespace {

// Members are built in the order of declaration, so the store and the counter are ready before the
// library that uses them, and they outlive it on destruction. The callback holds the address of
// this object, so a run must stay where it was made and not be copied.
struct LibraryRun {
    explicit LibraryRun(const QString& file) : store(file), library(store, [this] { ++changes; }) {}
    KeyValueStore store;
    int changes = 0;
    Library library;
};

} // namespace

TEST(Library, EditsReportThemselvesAndTheNextRunReadsThemBack)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("s.sqlite"));
    // These files need not exist: the records are made from the path and the given size alone,
    // without a scan.
    const Song a = Song::fromFile(QStringLiteral("/music/Artist - A.mp3"), std::nullopt, 1);
    const Song b = Song::fromFile(QStringLiteral("/music/Podcasts/B.mp3"), std::nullopt, 1);
    {
        LibraryRun run(file);
        // readSettings() returns a message on failure and nothing on success, hence the check for
        // false.
        ASSERT_FALSE(run.library.readSettings());
        EXPECT_EQ(run.library.kindOf(b), MusicKind::sound) << "a podcast folder holds sounds";
        run.library.moveTo(b, MusicKind::song);
        run.library.hide(a);
        run.library.toggleFavourite(b);
        run.library.createPlaylist(QStringLiteral("Mix"));
        run.library.addToPlaylist(QStringLiteral("Mix"), b);
        run.library.renameTitle(a, QStringLiteral("  Given  "));
        run.library.renameTitle(b, QStringLiteral("   ")); // changes nothing
        run.library.setFolders({QStringLiteral("/music")});
        // moveTo, hide, toggleFavourite, createPlaylist, addToPlaylist, the first renameTitle and
        // setFolders report once each, which makes 7. The blank title adds nothing.
        EXPECT_EQ(run.changes, 7);
        run.library.countPlay(a);
        run.library.countPlay(a);
        EXPECT_EQ(run.changes, 7) << "a counted play is reported by the start of the song";
    }
    // The first run has ended with its block, so this one opens the file anew and can only know
    // what was stored.
    LibraryRun next(file);
    ASSERT_FALSE(next.library.readSettings());
    EXPECT_EQ(next.library.kindOf(b), MusicKind::song);
    EXPECT_TRUE(next.library.hidden().contains(a.id()));
    EXPECT_TRUE(next.library.isFavourite(b));
    ASSERT_EQ(next.library.playlists().size(), 1);
    EXPECT_EQ(next.library.playlists()[0].ids, QStringList{b.id()});
    EXPECT_EQ(next.library.titleOf(a), QStringLiteral("Given"));
    EXPECT_EQ(next.library.titleOf(b), QStringLiteral("B"));
    EXPECT_EQ(next.library.timesPlayed(a), 2);
    EXPECT_TRUE(next.library.lastPlayed().contains(a.id()));
    EXPECT_EQ(next.library.folders(), QStringList{QStringLiteral("/music")});
}

TEST(Library, AKeyOfTheWrongTypeEndsTheReadingThere)
{
    QTemporaryDir dir;
    LibraryRun run(dir.filePath(QStringLiteral("s.sqlite")));
    // The good values lie on either side of the bad one in reading order: folders come before
    // music.hidden and playlists after it.
    run.store.setTextList(QStringLiteral("music.folders"), {QStringLiteral("/music")});
    run.store.setInteger(QStringLiteral("music.hidden"), 1);
    run.store.setText(QStringLiteral("music.playlists"), QStringLiteral(R"({"Mix":[]})"));
    const std::optional<QString> failure = run.library.readSettings();
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, QStringLiteral("setting music.hidden holds a value of the wrong type"));
    // A failed reading does not undo what it had already taken in.
    EXPECT_EQ(run.library.folders(), QStringList{QStringLiteral("/music")}) << "read before it";
    EXPECT_TRUE(run.library.playlists().isEmpty()) << "not read after it";
}
