// The orders the views keep across changes: after every step of a long random run of adds,
// removals, rewritten records with new tags, given titles, plays and favourites, arranging a
// view by every order, with and without a search, gives exactly what a fresh stable sort by
// comparer() of the songs the search keeps gives, ties in their order in the view.
#include "music_test_support.h"

#include "library/library.h"
#include "library/song_data.h"
#include "views/library_views.h"
#include "views/song_ranks.h"
#include "views/song_search.h"

#include <QRandomGenerator>

#include <algorithm>

using namespace zedaz;
using namespace zedaz::test;

namespace {

class SongOrders : public MusicTest {};

// A song with tags picked from a few values each, so that many songs tie in every order.
Song randomSong(QRandomGenerator& random, int number)
{
    const auto pick = [&](std::initializer_list<const char*> values) -> QString {
        const char* value = values.begin()[random.bounded(int(values.size()))];
        return value ? QString::fromUtf8(value) : QString();
    };
    const QString folder = pick({"/m/Rock", "/m/rock", "/m/Ärger", "/m"});
    // Some songs keep the title and artist of their file name.
    const QString name = random.bounded(4) == 0 ? pick({"Band - apple", "Éclair", "band - Song 1", "zed"})
                                                : QStringLiteral("n%1").arg(number);
    SongDetails details;
    details.title = sharedText(pick({"Apple", "apple", "Banana", "Éclair", "song 1", "Song 12", nullptr}));
    details.artist = sharedText(pick({"Queen", "queen", "ÄBBA", " ", nullptr}));
    details.album = sharedText(pick({"Best", "best", "", nullptr}));
    details.track = qint16(random.bounded(3));
    details.year = qint16(random.bounded(2) ? 1999 : 0);
    details.durationMs = qint32(random.bounded(3) * 1000);
    const std::optional<qint64> added =
        random.bounded(3) == 0 ? std::nullopt : std::optional<qint64>(1000 * random.bounded(3));
    return Song::fromFile(QStringLiteral("%1/%2 #%3.mp3").arg(folder, name).arg(number), added,
                          qint64(random.bounded(3) * 10), details);
}

} // namespace

TEST_F(SongOrders, KeptOrdersEqualAFreshSortAfterRandomChanges)
{
    KeyValueStore& store = openStore();
    Library library(store, [] {});
    LibraryViews views(library);
    QRandomGenerator random(31);
    int number = 0;
    QList<Song> first;
    for (int i = 0; i < 60; ++i)
        first.append(randomSong(random, number++));
    library.setScanned(first);

    const QStringList queries{QString(),           QStringLiteral("e"),     QStringLiteral(" SONG 1"),
                              QStringLiteral("är"), QStringLiteral("queen"), QStringLiteral("1"),
                              QStringLiteral("ä"),  QStringLiteral(" ")};
    const auto check = [&](int step) {
        // The views the screens arrange: all songs and the favourites.
        for (const QList<Song>& view : {views.songs(), views.favouriteSongs()}) {
            for (const SongOrder order : allSongOrders) {
                for (const QString& query : queries) {
                    SCOPED_TRACE(QStringLiteral("step %1, order %2, query \"%3\", %4 songs")
                                     .arg(step).arg(label(order), query).arg(view.size()).toStdString());
                    QList<Song> expected;
                    for (const Song& song : view) {
                        if (matchesSearch(song, searchQuery(query)))
                            expected.append(song);
                    }
                    const auto compare = views.comparer(order);
                    std::stable_sort(expected.begin(), expected.end(),
                                     [&](const Song& a, const Song& b) { return compare(a, b) < 0; });
                    const ArrangedRows rows = views.arrangedRows(view, order, query);
                    ASSERT_TRUE(sameSongs(rows.rows, expected));
                    ASSERT_EQ(rows.at.size(), size_t(expected.size()));
                    for (size_t k = 0; k < rows.at.size(); ++k)
                        ASSERT_TRUE(view[qsizetype(rows.at[k])].isSameObject(expected[qsizetype(k)]));
                }
            }
        }
    };
    check(0);

    for (int step = 1; step <= 120; ++step) {
        const QList<Song> scanned = library.scanned();
        const Song some = scanned.isEmpty() ? Song() : scanned[random.bounded(int(scanned.size()))];
        switch (random.bounded(8)) {
        case 0:
        case 1: { // songs come and go, and a rewritten file's record gives way to a new one
            SongsChange change;
            QList<Song> after;
            for (const Song& song : scanned) {
                const int fate = random.bounded(10);
                if (fate == 0) {
                    change.removed.append(song);
                } else if (fate == 1) {
                    change.removed.append(song);
                    after.append(randomSong(random, number++));
                    change.added.append(after.last());
                } else {
                    after.append(song);
                }
                if (random.bounded(12) == 0) {
                    after.append(randomSong(random, number++));
                    change.added.append(after.last());
                }
            }
            views.noteChange(library.scanned(), library.added(), change);
            library.setScanned(after);
            break;
        }
        case 2: // songs added by hand, a change noted by no one
            library.addFiles({randomSong(random, number++), randomSong(random, number++)});
            break;
        case 3:
            if (!some.isNull())
                library.countPlay(some);
            break;
        case 4:
            if (!some.isNull())
                library.toggleFavourite(some);
            break;
        case 5: // a title the user gives, which the orders do not read
            if (!some.isNull())
                library.renameTitle(some, QStringLiteral("Aaa"));
            break;
        case 6: // the ranks of a load or a follower's background work arrive
            views.adoptRanks(library.scanned(), library.added(), library.catalogSongs(),
                             computeRanks(dataOf({&library.scanned(), &library.added(), &library.catalogSongs()})));
            break;
        case 7: // the search's texts are packed on a worker, while the songs may change
            if (random.bounded(2) == 0) {
                QCoro::waitFor(views.packInBackground());
            } else {
                QCoro::Task<void> packing = views.packInBackground();
                QList<Song> fewer = scanned;
                if (!fewer.isEmpty())
                    fewer.removeLast();
                library.setScanned(fewer);
                QCoro::waitFor(std::move(packing));
            }
            break;
        }
        check(step);
        if (HasFatalFailure())
            return;
    }
}

// The ranks equal those of sorting the lower-cased texts: keys that share their first code
// units, that differ only in case, that grow when lower-cased, that are empty, and songs in a
// row with the same key.
TEST_F(SongOrders, RanksFollowTheLowerCasedTexts)
{
    const QStringList titles{QStringLiteral("Abcdefgh"), QStringLiteral("abcdEFG"), QStringLiteral("abcd"),
                             QStringLiteral("ABC"),      QStringLiteral("abcd"),    QStringLiteral("İstanbul"),
                             QStringLiteral("istanbul"), QStringLiteral("Éclair"),  QStringLiteral("éclair"),
                             QStringLiteral("zz"),       QStringLiteral("ZZ"),      QStringLiteral("ZZ"),
                             QStringLiteral("Straße"),   QStringLiteral("b")};
    QList<Song> songs;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        SongDetails details;
        details.title = sharedText(titles[i]);
        songs.append(Song::fromFile(QStringLiteral("/m/%1.mp3").arg(i), 0, 0, details));
    }
    const std::vector<SongRanks> ranks = computeRanks(dataOf({&songs}));
    for (qsizetype i = 0; i < titles.size(); ++i) {
        for (qsizetype j = 0; j < titles.size(); ++j) {
            const int texts = titles[i].toLower().compare(titles[j].toLower(), Qt::CaseSensitive);
            const quint32 a = ranks[size_t(i)].title, b = ranks[size_t(j)].title;
            EXPECT_EQ(texts < 0, a < b) << titles[i].toStdString() << " / " << titles[j].toStdString();
            EXPECT_EQ(texts == 0, a == b) << titles[i].toStdString() << " / " << titles[j].toStdString();
        }
    }
}
