// The art tile over real files: an MP3 whose ID3v2.3 tag holds cover-256.jpg as its front
// cover, and one without a tag.
#include "art_images.h"
#include "art_tile.h"
#include "details/music_art.h"
#include "test_support.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace zedaz;
using namespace zedaz::test;

namespace {

Song withCover()
{
    return Song::fromFile(fixture(QStringLiteral("audio/with-front-cover-v23.mp3")));
}

Song withoutCover()
{
    return Song::fromFile(fixture(QStringLiteral("audio/tone440-2s-44k-stereo.mp3")));
}

// The picture a tile should show: the same JPEG that is in the MP3's tag, decoded with the tile's
// own edge and radius. EXPECT_TRUE is used because ASSERT_TRUE can't stand in a function that
// returns a value.
QImage coverAt(int edge, int radius)
{
    QFile file(fixture(QStringLiteral("audio/cover-256.jpg")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return ArtImages::decode(file.readAll(), edge, radius);
}

QColor centre(const QImage& image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

int lightness(const QColor& color)
{
    return color.lightness();
}

} // namespace

TEST(ArtTile, ACachedPictureShowsInTheFirstPaint)
{
    const Song song = withCover();
    // Asks for the size the tile will ask for, 256, so that the picture is cached before the tile
    // exists.
    ASSERT_TRUE(await(MusicArt::of(song.id(), song.path(), 256)).value().has_value());

    ArtTile tile(48, 12, 256);
    tile.setSong(song);
    // There is no wait between setSong() and this grab, so a picture that arrived later would fail
    // the test.
    const QImage first = tile.grab().toImage();
    EXPECT_EQ(tile.shown(), ArtImages::State::picture);
    EXPECT_EQ(centre(first), centre(coverAt(48, 12)));
}

TEST(ArtTile, AnUncachedPictureShowsOnceRead)
{
    ArtTile tile(48, 12, 640); // a size nobody asked for yet
    tile.setSong(withCover());
    ASSERT_TRUE(waitUntil([&] { return tile.shown() == ArtImages::State::picture; }));
    EXPECT_EQ(centre(tile.grab().toImage()), centre(coverAt(48, 12)));
}

TEST(ArtTile, ThePlayingVeilDarkensTheTile)
{
    ArtTile tile(48, 12, 256);
    tile.setSong(withoutCover());
    // Wait for the final state first; otherwise the two shots could differ by more than the veil.
    ASSERT_TRUE(waitUntil([&] { return tile.shown() == ArtImages::State::none; }));
    const auto shot = [&] {
        QImage image(tile.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground leaves out the widget's background, so the
        // corners stay as transparent as the fill above made them.
        tile.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const QImage plain = shot();
    tile.setPlaying(true);
    const QImage veiled = shot();
    const QPoint nearCorner(10, 38); // off both symbols
    EXPECT_LT(lightness(veiled.pixelColor(nearCorner)), lightness(plain.pixelColor(nearCorner)));
    EXPECT_EQ(plain.pixelColor(0, 0).alpha(), 0) << "corners are rounded off";
}
