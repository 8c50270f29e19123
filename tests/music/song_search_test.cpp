// The one search of the music screens: the library's fields (title, artist and album as
// tagged) and the queue rows' fields (title and the artist as shown), asked of the same
// predicate, with the query as the screens make it from the search field.
#include "views/song_search.h"

#include "details/tag_reader.h"
#include "library/song.h"

#include <gtest/gtest.h>

using namespace zedaz;

namespace {

// Checks how a typed search becomes a query and which songs that query keeps, without a library or
// player. Songs are built from made-up paths and tags. Each typed text goes through searchQuery()
// before matchesSearch() sees it, and one table puts the same song and text to both field sets, so
// rows whose flags differ show where the screens part.
Song tagged(const QString& path, const QString& title, const QString& artist, const QString& album)
{
    SongTags tags;
    tags.title = title;
    tags.artist = artist;
    tags.album = album;
    return Song::fromFile(path, std::nullopt, 0).withTags(tags);
}

} // namespace

TEST(SongSearch, QueryIsTrimmedAndLowerCased)
{
    // Only the outer spaces go; the inner one stays, so a query can span two words.
    EXPECT_EQ(searchQuery(QStringLiteral("  AbC dÉ ")), QStringLiteral("abc dé"));
    EXPECT_EQ(searchQuery(QStringLiteral("   ")), QString());
}

TEST(SongSearch, MatchesTheFieldsOfEachScreen)
{
    const Song named = Song::fromFile(QStringLiteral("/m/Queen - Bohemian Rhapsody.mp3"), std::nullopt, 0);
    const Song bare = Song::fromFile(QStringLiteral("/m/Intro.mp3"), std::nullopt, 0);
    const Song album = tagged(QStringLiteral("/m/a.flac"), QStringLiteral("Übermut"), QStringLiteral("Ärzte"),
                              QStringLiteral("Live in Köln"));
    const Song blankArtist = tagged(QStringLiteral("/m/b.flac"), QStringLiteral("Song"), QString(),
                                    QStringLiteral("Album"));

    using F = SearchFields;
    // The text "hemian rh" matches as one run across the space, not as two separate words.
    // "unknown art" finds bare only in the queue, whose fields include the text shown for a
    // missing artist.
    const struct {
        const char* name;
        // Held by reference, so the songs above must outlive the table.
        const Song& song;
        const char* text; // as typed in the search field
        bool library;     // SearchFields::titleArtistAlbum
        bool queue;       // SearchFields::titleShownArtist
    } cases[] = {
        {"empty query matches all", bare, "  ", true, true},
        {"title, any case", named, "RHAPS", true, true},
        {"artist", named, "quee", true, true},
        {"across title words", named, "hemian rh", true, true},
        {"no such text", named, "zzz", false, false},
        {"album only in the library", album, "köln", true, false},
        {"non-ASCII title, any case", album, "ÜBER", true, true},
        {"non-ASCII artist", album, "ärz", true, true},
        {"unknown artist only in the queue", bare, "unknown art", false, true},
        {"unknown artist when the tags hold none", blankArtist, "unknown", false, true},
        {"a song with an artist is not unknown", named, "unknown", false, false},
        {"the album's unknown text is not searched", bare, "unknown album", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString q = searchQuery(QString::fromUtf8(c.text));
        EXPECT_EQ(matchesSearch(c.song, q, F::titleArtistAlbum), c.library);
        EXPECT_EQ(matchesSearch(c.song, q, F::titleShownArtist), c.queue);
        EXPECT_EQ(matchesSearch(*c.song.data(), q, F::titleArtistAlbum), c.library);
    }
    // A null song has no text to match, yet an empty query still accepts it.
    EXPECT_FALSE(matchesSearch(Song(), QStringLiteral("a")));
    EXPECT_TRUE(matchesSearch(Song(), QString()));
}
