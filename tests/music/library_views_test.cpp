// The views of the library, excluded folders, search and the ten orderings. The orderings
// are checked against the plain comparison of comparer(), over songs of the library and
// songs from elsewhere, before and after the library changes.
#include "music_test_support.h"

#include "library/excluded_folders.h"

#include <QRandomGenerator>

#include <algorithm>

using namespace zedaz;
using namespace zedaz::test;

namespace {

// Adds nothing to MusicTest and serves as the suite name for the tests of the views.
class MusicViews : public MusicTest {};

// Comparing neighbours is enough for an ordering that is transitive. Equal neighbours pass, as do
// lists with no song or just one.
bool sortedBy(const QList<Song>& songs, const std::function<int(const Song&, const Song&)>& compare)
{
    for (qsizetype i = 1; i < songs.size(); ++i) {
        if (compare(songs[i - 1], songs[i]) > 0)
            return false;
    }
    return true;
}

// Sorted ids compare two lists by content alone. A song that occurs twice stays twice, so a lost
// or doubled entry is noticed.
QStringList ids(QList<Song> songs)
{
    QStringList list;
    for (const Song& song : songs)
        list.append(song.id());
    list.sort();
    return list;
}

} // namespace

TEST(LibraryUnder, FolderCoversItselfAndBelowInAnyCaseAndSeparator)
{
    // A path is under a folder only if the match ends at a separator, so Music2 is not under Music
    // although the text begins the same way. Trailing separators on the folder do not matter, a
    // root such as "/" or "D:\" covers what is below it, and a parent is not under its child.
    const struct {
        const char* path;
        const char* folder;
        bool under;
    } cases[] = {
        {"c:/users/me/music/rock/a.mp3", "C:\\Users\\Me\\Music", true},
        {"C:\\Users\\Me\\Music", "C:\\Users\\Me\\Music", true},
        {"C:\\Users\\Me\\Music2\\b.mp3", "C:\\Users\\Me\\Music", false},
        {"D:\\x\\y.mp3", "D:\\", true},
        {"/home/me/Music/a.mp3", "/home/me/music///", true},
        {"/home/me/a.mp3", "/", true},
        {"/home/me", "/home/me/Music", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " in " + c.folder);
        EXPECT_EQ(isUnder(QString::fromUtf8(c.path), QString::fromUtf8(c.folder)), c.under);
    }
}

TEST_F(MusicViews, ViewsFollowExclusionRemovalKindsAndFavourites)
{
    touch(QStringLiteral("Music/Queen - Song.mp3"));
    // The extension beats the folder here: an mp4 in Ringtones is still a video. The m4a in Call
    // Recordings, on the other hand, is made a sound by its folder.
    touch(QStringLiteral("Music/Ringtones/Tone.mp4"));
    touch(QStringLiteral("Music/Call Recordings/Call.m4a"));
    touch(QStringLiteral("Music/Film.mkv"));
    touch(QStringLiteral("Music2/Other.mp3"));
    touch(QStringLiteral("MUSIC/Sub/Deep.mp3"));
    const QString picked = touch(QStringLiteral("picked/Picked.wav"));
    MusicPlayer& player = loadedPlayer({at(QStringLiteral("Music")), at(QStringLiteral("Music2")), at(QStringLiteral("MUSIC"))});
    FilePicker::install(std::make_unique<StandInPicker>(QStringList{picked}));
    ASSERT_EQ(await(player.addFiles()), 1);
    FilePicker::install(nullptr);

    // Searches the visible and the removed songs, so an edit can still name a song that was just
    // removed. An excluded song is in neither list and must not be asked for, since the result is
    // dereferenced unchecked.
    const auto song = [&](const char* title) { return *byTitle(player.views().songs() + player.views().hiddenSongs(), QString::fromUtf8(title)); };
    EXPECT_EQ(player.views().songs().size(), 7);
    // Picked files follow the scanned ones.
    EXPECT_EQ(titles(player.views().songs()).last(), QStringLiteral("Picked"));
    EXPECT_EQ(ids(player.views().videos()), ids({song("Tone"), song("Film")}));
    EXPECT_EQ(ids(player.views().sounds()), ids({song("Call")}));
    // Seven songs less two videos and one sound.
    EXPECT_EQ(player.views().musicSongs().size(), 4);

    // Filing wins over the extension and the folder.
    ASSERT_TRUE(awaitVoid(player.moveTo(song("Tone"), MusicKind::song)));
    ASSERT_TRUE(awaitVoid(player.moveTo(song("Song"), MusicKind::sound)));
    EXPECT_EQ(player.library().kindOf(song("Tone")), MusicKind::song);
    EXPECT_EQ(ids(player.views().sounds()), ids({song("Song"), song("Call")}));
    EXPECT_EQ(ids(player.views().videos()), ids({song("Film")}));

    // A held list never changes; the views follow the edits.
    const QList<Song> held = player.views().songs();
    ASSERT_TRUE(awaitVoid(player.toggleFavourite(song("Picked"))));
    ASSERT_TRUE(awaitVoid(player.toggleFavourite(song("Other"))));
    ASSERT_TRUE(awaitVoid(player.removeFromLibrary(song("Other"))));
    ASSERT_TRUE(awaitVoid(player.removeFromLibrary(song("Picked"))));
    ASSERT_TRUE(awaitVoid(player.removeFromLibrary(song("Deep"))));
    // One exclusion is in capitals with a trailing slash, the other as on disk. Both must match,
    // so Deep in MUSIC/Sub and Tone in Ringtones drop out.
    ASSERT_TRUE(awaitVoid(player.setExcluded({at(QStringLiteral("music")).toUpper() + QStringLiteral("/SUB/"),
                                              at(QStringLiteral("Music/Ringtones"))})));
    EXPECT_EQ(held.size(), 7);
    // Of the seven, Other, Picked and Deep were removed and Tone is excluded, while Deep is both.
    // Song, Call and Film are left.
    EXPECT_EQ(player.views().songs().size(), 3);
    EXPECT_FALSE(byTitle(player.views().songs(), QStringLiteral("Tone")));
    // Removed and excluded: in neither list; the removed picked file is listed last.
    EXPECT_EQ(titles(player.views().hiddenSongs()), (QStringList{QStringLiteral("Other"), QStringLiteral("Picked")}));
    // Both favourites are removed songs, so the view is empty. Their marks are kept, as the
    // restore below shows.
    EXPECT_TRUE(player.views().favouriteSongs().isEmpty());

    ASSERT_TRUE(awaitVoid(player.restoreAllToLibrary()));
    EXPECT_EQ(titles(player.views().favouriteSongs()), (QStringList{QStringLiteral("Other"), QStringLiteral("Picked")}));
    // Restoring undid the removals but not the exclusions; only now do Tone and Deep come back,
    // making seven again.
    ASSERT_TRUE(awaitVoid(player.setExcluded({})));
    EXPECT_EQ(player.views().songs().size(), 7);
    EXPECT_TRUE(player.views().hiddenSongs().isEmpty());
}

TEST_F(MusicViews, SearchLooksAtTitleArtistAndAlbumOnly)
{
    // All three files lie in a folder named Queen but only one has that artist, so the query
    // "QUEEN" finding a single song shows that folders are not searched.
    touch(QStringLiteral("Queen/Queen - Bohemian Rhapsody.mp3"));
    touch(QStringLiteral("Queen/Other - Song.mp3"));
    touch(QStringLiteral("Queen/Ärger.mp3"));
    MusicPlayer& player = loadedPlayer({root()});
    const QList<Song> songs = player.views().songs();
    // Search uses the title from the file and not the one given by the user. "hidden" therefore
    // finds nothing, and the blank query still lists this song as "Song".
    ASSERT_TRUE(awaitVoid(player.renameTitle(*byTitle(songs, QStringLiteral("Song")), QStringLiteral("Hidden word"))));

    // Queries are trimmed and compared without regard to case, also for letters such as Ä. A query
    // of spaces only is the same as none and returns every song.
    const struct {
        const char* query;
        QStringList titles;
    } cases[] = {
        {"QUEEN", {QStringLiteral("Bohemian Rhapsody")}},
        {"  rhap ", {QStringLiteral("Bohemian Rhapsody")}},
        {"hidden", {}},
        {"   ", {QStringLiteral("Bohemian Rhapsody"), QStringLiteral("Song"), QStringLiteral("Ärger")}},
        {"äRG", {QStringLiteral("Ärger")}},
        {"unknown", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(titles(player.views().arranged(songs, SongOrder::title, QString::fromUtf8(c.query))), c.titles);
    }
}

TEST_F(MusicViews, OrderingsOfTheEdgeCases)
{
    // Sizes and dates run against the alphabet, so that no two of the orderings by title, size and
    // folder agree by chance.
    const QString apple = touch(QStringLiteral("b/apple.mp3"), 10, QDateTime::fromSecsSinceEpoch(1000));
    const QString banana = touch(QStringLiteral("a/Banana.mp3"), 30, QDateTime::fromSecsSinceEpoch(3000));
    const QString eclair = touch(QStringLiteral("c/Éclair.mp3"), 20, QDateTime::fromSecsSinceEpoch(2000));
    const QString catalog = touch(QStringLiteral("catalog/Catalog.mp3"), 5);
    openStore().setTextList(QStringLiteral("music.devovEzezoPaths"), {catalog});
    openStore().setText(QStringLiteral("music.plays"), QStringLiteral(R"({"%1":2,"%2":5})").arg(apple, eclair));
    openStore().setText(QStringLiteral("music.lastPlayed"), QStringLiteral(R"({"%1":100})").arg(banana));
    MusicPlayer& player = loadedPlayer({at(QStringLiteral("a")), at(QStringLiteral("b")), at(QStringLiteral("c"))});
    const QList<Song> songs = player.views().songs();
    ASSERT_EQ(songs.size(), 4);

    // Added, plays and size put the largest value first, so size gives 30, 20, 10, 5. Songs
    // without a date, a play or a time of last play come after those that have one. Ties go by
    // title: no song here has an artist, album, year or length, so those orderings all look like
    // the one by title.
    const struct {
        SongOrder order;
        QStringList titles;
    } cases[] = {
        {SongOrder::title, {"apple", "Banana", "Catalog", "Éclair"}},
        {SongOrder::artist, {"apple", "Banana", "Catalog", "Éclair"}},
        {SongOrder::album, {"apple", "Banana", "Catalog", "Éclair"}},
        {SongOrder::year, {"apple", "Banana", "Catalog", "Éclair"}},
        {SongOrder::length, {"apple", "Banana", "Catalog", "Éclair"}},
        {SongOrder::added, {"Banana", "Éclair", "apple", "Catalog"}},
        {SongOrder::plays, {"Éclair", "apple", "Banana", "Catalog"}},
        {SongOrder::lastPlayed, {"Banana", "apple", "Catalog", "Éclair"}},
        {SongOrder::size, {"Banana", "Éclair", "apple", "Catalog"}},
        {SongOrder::folder, {"Banana", "apple", "Éclair", "Catalog"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(label(c.order).toStdString());
        EXPECT_EQ(titles(player.views().arranged(songs, c.order, QString())), c.titles);
        // Arranging must leave the play counts as they were read.
        EXPECT_EQ(player.library().timesPlayed(*byTitle(songs, QStringLiteral("Éclair"))), 5);
    }
}

// The plain comparison of texts: fresh records carry no sort ranks.
std::function<int(const Song&, const Song&)> plainComparer(const MusicPlayer& player, SongOrder order)
{
    // The record is built again from the path, date and size. A missing date is passed on as
    // missing, since turning it into 0 would make it a real date for the ordering.
    const auto fresh = [](const Song& song) {
        return Song::fromFile(song.id(), song.added() ? std::optional(song.addedMs()) : std::nullopt, song.size());
    };
    // The comparer is fetched once and kept by value, while both songs are made afresh for each
    // comparison.
    return [compare = player.views().comparer(order), fresh](const Song& a, const Song& b) { return compare(fresh(a), fresh(b)); };
}

// The fast sort and the comparison must agree with the plain comparison of texts, for any mix
// of songs.
TEST_F(MusicViews, ArrangedAgreesWithTheComparison)
{
    // The fixed seed gives the same songs in every run, so a failure can be repeated.
    QRandomGenerator random(7);
    // The words are chosen for trouble: two differ only in case, some begin with non-ASCII
    // letters, one of these has a lower-case form of two code points, and two are blank or empty.
    const QStringList words{QStringLiteral("alpha"), QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("Ärger"),
                            QStringLiteral("zeta"), QStringLiteral("\u0130stanbul"), QStringLiteral(" "), QStringLiteral("")};
    QString plays = QStringLiteral("{");
    for (int i = 0; i < 300; ++i) {
        const QString artist = words[random.bounded(words.size())];
        const QString title = words[random.bounded(words.size())] + QString::number(random.bounded(4));
        // One word in eight is empty, which gives the folder "x"; otherwise it is one of f0 to f4.
        // So few folders mean many ties.
        const QString folder = words[random.bounded(words.size())].isEmpty() ? QStringLiteral("x") : QStringLiteral("f%1").arg(random.bounded(5));
        const QString name = random.bounded(2) ? artist + QStringLiteral(" - ") + title : title;
        // The running number at the end makes each path unique, so 300 rounds give 300 files.
        // Sizes from 0 to 4 and just three dates force the orderings to settle many ties.
        const QString path = touch(QStringLiteral("%1/%2/%3 %4.mp3").arg(folder, words[random.bounded(3)], name).arg(i),
                                   random.bounded(5), QDateTime::fromSecsSinceEpoch(random.bounded(3) * 1000));
        if (random.bounded(3) == 0)
            plays += QStringLiteral("\"%1\":%2,").arg(path).arg(random.bounded(3));
    }
    // JSON allows no comma after the last entry. This relies on at least one play count having
    // been added above.
    plays.chop(1);
    openStore().setText(QStringLiteral("music.plays"), plays + QStringLiteral("}"));
    MusicPlayer& player = loadedPlayer({root()});
    const QList<Song> library = player.views().songs();
    ASSERT_EQ(library.size(), 300);

    // Songs the service does not know, mixed in, and the same song twice.
    QList<Song> mixed = library.mid(0, 120);
    // These songs were not loaded by the player and so carry no ranks. Comparing them with ranked
    // ones must still give one consistent order.
    mixed.append(Song::fromFile(QStringLiteral("/elsewhere/Zulu - alpha.mp3")));
    mixed.append(Song::fromFile(QStringLiteral("/elsewhere/aardvark.mp3")));
    // A song given twice has to come out twice, which the comparison of ids below checks.
    mixed.append(library[5]);

    for (const QList<Song>& songs : {library, mixed}) {
        for (SongOrder order : allSongOrders) {
            // The queries are in lower case because the plain search below lowers only the title
            // and the artist, not the query.
            for (const char* query : {"", "alp", "2"}) {
                SCOPED_TRACE(label(order).toStdString() + " / " + query);
                const QList<Song> arranged = player.views().arranged(songs, order, QString::fromUtf8(query));
                EXPECT_TRUE(sortedBy(arranged, plainComparer(player, order)));
                QList<Song> sorted = songs;
                const auto compare = player.views().comparer(order);
                // std::sort needs a strict and consistent ordering, which puts the comparer itself
                // to the test over ranked and unranked songs together.
                std::sort(sorted.begin(), sorted.end(), [&](const Song& a, const Song& b) { return compare(a, b) < 0; });
                EXPECT_TRUE(sortedBy(sorted, plainComparer(player, order)));
                // The expected songs come from a plain search of title and artist, with a missing
                // artist treated as empty text. Order plays no part here, as it was checked above.
                QList<Song> expected;
                for (const Song& song : songs) {
                    const QString q = QString::fromUtf8(query);
                    if (song.title().toLower().contains(q) || song.artist().value_or(QString()).toLower().contains(q))
                        expected.append(song);
                }
                EXPECT_EQ(ids(arranged), ids(expected));
            }
        }
    }

    // A rescan brings new songs; the ranks follow.
    touch(QStringLiteral("x/0000 first.mp3"));
    // The new title starts with digits and belongs before those that start with letters, so ranks
    // left from the earlier load would have no right place for it.
    ASSERT_TRUE(awaitVoid(player.load()));
    const QList<Song> arranged = player.views().arranged(player.views().songs(), SongOrder::title, QString());
    EXPECT_TRUE(sortedBy(arranged, plainComparer(player, SongOrder::title)));
    EXPECT_EQ(arranged.size(), 301);
}
