// The views and arranged rows following a small change of the song lists in place, on real
// tagged files: files added (some tying with songs already there, some sorting first or last),
// deleted and rewritten, one in an excluded folder and one that is a sound. What the views
// follow must be exactly what building them afresh gives, for every order, with and without
// a search, ties included; anything else makes them build afresh.
#include "music_test_support.h"

#include "details/tag_pass.h"
#include "library/library.h"
#include "library/library_scan.h"
#include "library/library_update.h"
#include "views/library_views.h"
#include "views/song_ranks.h"

// Readable failures for texts.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

using namespace zedaz;
using namespace zedaz::test;

namespace {

class ViewsFollow : public MusicTest {
protected:
    // The songs with the details of their tags, as the follower completes them.
    static QList<Song> detailed(const QList<Song>& songs)
    {
        QHash<QString, Song> updated;
        for (const TagBatch& batch : runTagPass(songs, TagPassOptions{}))
            for (const Song& song : batch.songs)
                updated.insert(song.id(), song);
        return withUpdates(songs, updated, nullptr);
    }

    static void rank(LibraryViews& views, const Library& library)
    {
        views.adoptRanks(library.scanned(), library.added(), library.catalogSongs(),
                         computeRanks(dataOf({&library.scanned(), &library.added(), &library.catalogSongs()})));
    }
};

// The same records in the same order.
bool same(const QList<Song>& a, const QList<Song>& b)
{
    return sameSongs(a, b);
}

QStringList names(const QList<Song>& songs)
{
    QStringList list;
    for (const Song& song : songs)
        list.append(QFileInfo(song.id()).fileName());
    return list;
}

const SongOrder orders[] = {SongOrder::title, SongOrder::artist,     SongOrder::album, SongOrder::added,
                            SongOrder::plays, SongOrder::lastPlayed, SongOrder::year,  SongOrder::length,
                            SongOrder::size,  SongOrder::folder};

} // namespace

TEST_F(ViewsFollow, SmallChangesAreFollowedExactlyAsAFreshBuildForEveryOrderAndSearch)
{
    // Equal tags tie in most orders; file-name titles spread the rest.
    for (int i = 0; i < 4; ++i) {
        copyFixture(QStringLiteral("tags/tagged.mp3"), QStringLiteral("m/same %1.mp3").arg(i));
        copyFixture(QStringLiteral("tags/tagged.ogg"), QStringLiteral("m/Album/same %1.ogg").arg(i));
    }
    copyFixture(QStringLiteral("tags/tagged.flac"), QStringLiteral("m/Album/flac.flac"));
    for (const char* name : {"Band - Middle.mp3", "Other - Nothing.mp3", "Band - Kilo.mp3"})
        copyFixture(QStringLiteral("tags/blank.mp3"), QStringLiteral("m/") + QString::fromUtf8(name));
    copyFixture(QStringLiteral("tags/tagged.mp4"), QStringLiteral("m/clip.mp4"));
    copyFixture(QStringLiteral("tags/blank.mp3"), QStringLiteral("m/Ringtones/Ring.mp3"));
    copyFixture(QStringLiteral("tags/blank.mp3"), QStringLiteral("m/skip/Skipped.mp3"));

    KeyValueStore& store = openStore();
    Library library(store, [] {});
    library.setExcluded({at(QStringLiteral("m/skip"))});
    library.setScanned(detailed(scanFolders({at(QStringLiteral("m"))}).songs));
    LibraryViews views(library);
    rank(views, library);
    const auto song = [&](const QString& name) {
        for (const Song& s : library.scanned())
            if (QFileInfo(s.id()).fileName() == name)
                return s;
        ADD_FAILURE() << qPrintable(name);
        return Song();
    };
    // Plays, a favourite and a hidden song, which the views and orders follow too.
    library.countPlay(song(QStringLiteral("same 2.mp3")));
    library.countPlay(song(QStringLiteral("same 2.mp3")));
    library.countPlay(song(QStringLiteral("Band - Kilo.mp3")));
    library.toggleFavourite(song(QStringLiteral("same 1.mp3")));
    library.toggleFavourite(song(QStringLiteral("Band - Middle.mp3")));
    library.hide(song(QStringLiteral("same 3.ogg")));

    const QStringList queries{QString(), QStringLiteral("band"), QStringLiteral("  FIXTURE ")};
    const QList<Song> before = views.musicSongs();
    ASSERT_GE(before.size(), 10);
    const int builds = views.builds();
    QHash<QPair<int, int>, ArrangedRows> rowsBefore;
    for (const SongOrder order : orders)
        for (int q = 0; q < queries.size(); ++q)
            rowsBefore.insert({int(order), q}, views.arrangedRows(before, order, queries[q]));

    // On disk: new files that tie with others, sort first or last; one deleted, one
    // rewritten, one in the excluded folder and a new sound.
    copyFixture(QStringLiteral("tags/tagged.mp3"), QStringLiteral("m/same 9.mp3"));
    copyFixture(QStringLiteral("tags/tagged.ogg"), QStringLiteral("m/Album/same 0 again.ogg"));
    copyFixture(QStringLiteral("tags/blank.mp3"), QStringLiteral("m/Band - Aardvark.mp3"));
    copyFixture(QStringLiteral("tags/blank.mp3"), QStringLiteral("m/Zed - Zulu.mp3"));
    copyFixture(QStringLiteral("tags/blank.mp3"), QStringLiteral("m/skip/Also skipped.mp3"));
    copyFixture(QStringLiteral("tags/blank.mp3"), QStringLiteral("m/Ringtones/Ring two.mp3"));
    ASSERT_TRUE(QFile::remove(at(QStringLiteral("m/same 1.mp3"))));
    copyFixture(QStringLiteral("tags/tagged.flac"), QStringLiteral("m/Band - Middle.mp3"));
    {
        // Rewritten with the same tags: its new record ties with the others in its place.
        QFile file(at(QStringLiteral("m/same 0.mp3")));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(QByteArray(4096, '\0'));
    }

    // What the follower does with what a rescan of the folder finds.
    Rescan rescan = rescanPaths({at(QStringLiteral("m"))});
    rescan.found = detailed(rescan.found);
    const QList<Song> after = withRescan(library.scanned(), rescan, nullptr, nullptr);
    const std::optional<SongsChange> change = changeOf(library.scanned(), after, LibraryViews::largestFollowedChange);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->removed.size(), 3); // the deleted file and the old records of the rewritten ones
    EXPECT_EQ(change->added.size(), 8);
    views.noteChange(library.scanned(), library.added(), *change);
    library.setScanned(after);
    rank(views, library);

    // The views followed the change: the same lists as a fresh build.
    const QList<Song> now = views.musicSongs();
    EXPECT_EQ(views.builds(), builds);
    LibraryViews fresh(library);
    EXPECT_TRUE(same(now, fresh.musicSongs())) << qPrintable(names(now).join(u'|')) << " vs "
                                               << qPrintable(names(fresh.musicSongs()).join(u'|'));
    EXPECT_TRUE(same(views.songs(), fresh.songs()));
    EXPECT_TRUE(same(views.sounds(), fresh.sounds()));
    EXPECT_TRUE(same(views.videos(), fresh.videos()));
    EXPECT_TRUE(same(views.favouriteSongs(), fresh.favouriteSongs()));
    EXPECT_TRUE(same(views.hiddenSongs(), fresh.hiddenSongs()));
    EXPECT_EQ(names(views.favouriteSongs()).join(u'|'), QStringLiteral("Band - Middle.mp3"));
    EXPECT_TRUE(names(views.sounds()).contains(QStringLiteral("Ring two.mp3")));
    EXPECT_FALSE(names(views.songs()).contains(QStringLiteral("Also skipped.mp3")));

    // Every order and search: the rows worked out in place are those of a full arrange, and
    // the rows taken out and put in turn the old rows into the new ones.
    for (const SongOrder order : orders) {
        for (int q = 0; q < queries.size(); ++q) {
            SCOPED_TRACE(std::string("order ") + std::to_string(int(order)) + ", query \"" + queries[q].toStdString() + '"');
            const ArrangedRows& old = rowsBefore.value({int(order), q});
            const std::optional<RowsChange> followed = views.rearranged(old, before, now, order, queries[q], *change);
            ASSERT_TRUE(followed);
            const ArrangedRows full = views.arrangedRows(now, order, queries[q]);
            EXPECT_TRUE(same(followed->rows.rows, full.rows)) << qPrintable(names(followed->rows.rows).join(u'|'))
                                                              << "\n vs " << qPrintable(names(full.rows).join(u'|'));
            EXPECT_EQ(followed->rows.at, full.at);

            QList<Song> stepped = old.rows;
            for (auto row = followed->removed.rbegin(); row != followed->removed.rend(); ++row)
                stepped.removeAt(*row);
            for (const int row : followed->inserted)
                stepped.insert(row, followed->rows.rows[row]);
            EXPECT_TRUE(same(stepped, followed->rows.rows));
        }
    }
    // The rows the search finds grew by the new songs it matches.
    EXPECT_EQ(names(views.arranged(now, SongOrder::title, QStringLiteral("band"))).join(u'|'),
              QStringLiteral("Band - Aardvark.mp3|Band - Kilo.mp3|Band - Middle.mp3"));
}

TEST_F(ViewsFollow, ChangesThatDoNotFitAreBuiltAfresh)
{
    for (int i = 0; i < 3; ++i)
        copyFixture(QStringLiteral("tags/blank.mp3"), QStringLiteral("m/Band - Song %1.mp3").arg(i));
    KeyValueStore& store = openStore();
    Library library(store, [] {});
    library.setScanned(scanFolders({at(QStringLiteral("m"))}).songs);
    LibraryViews views(library);
    rank(views, library);
    const QList<Song> before = views.musicSongs();
    const ArrangedRows rows = views.arrangedRows(before, SongOrder::title, QString());
    const int builds = views.builds();

    // A change noted as one thing while the lists became another (a song hidden besides).
    copyFixture(QStringLiteral("tags/blank.mp3"), QStringLiteral("m/Band - Song 3.mp3"));
    const Rescan rescan = rescanPaths({at(QStringLiteral("m"))});
    const QList<Song> after = withRescan(library.scanned(), rescan, nullptr, nullptr);
    const std::optional<SongsChange> change = changeOf(library.scanned(), after, LibraryViews::largestFollowedChange);
    ASSERT_TRUE(change);
    views.noteChange(library.scanned(), library.added(), *change);
    library.setScanned(after);
    library.hide(before[0]);
    rank(views, library);
    const QList<Song> now = views.musicSongs();
    EXPECT_EQ(views.builds(), builds + 1);
    EXPECT_TRUE(same(now, LibraryViews(library).musicSongs()));
    EXPECT_EQ(now.size(), 3);
    EXPECT_FALSE(views.rearranged(rows, before, now, SongOrder::title, QString(), *change));

    // The same lists with a change that says nothing of them.
    EXPECT_FALSE(views.rearranged(rows, before, after, SongOrder::title, QString(), SongsChange{}));
    // A change larger than is worth following.
    SongsChange large;
    for (int i = 0; i <= LibraryViews::largestFollowedChange; ++i)
        large.added.append(after.constLast());
    EXPECT_FALSE(views.rearranged(rows, before, after, SongOrder::title, QString(), large));
    EXPECT_FALSE(changeOf(before, {}, 2));
}
