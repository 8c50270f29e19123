// The art of painted song and queue rows over real files whose tags hold large covers (more
// than 48 KiB): a cover that is already cached shows in the row's first frame, and a row
// whose song changes keeps its old picture until the new one is ready.
#include "page_test_support.h"

#include "details/music_art.h"
#include "queue_list.h"
#include "song_list.h"

#include <QBuffer>
#include <QImage>
#include <QListView>
#include <QRandomGenerator>

using namespace zedaz;
using namespace zedaz::test;

namespace {

QByteArray be32(quint32 n)
{
    const char bytes[] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    return QByteArray(bytes, 4);
}

QByteArray syncsafe(quint32 n)
{
    const char bytes[] = {char((n >> 21) & 0x7F), char((n >> 14) & 0x7F), char((n >> 7) & 0x7F), char(n & 0x7F)};
    return QByteArray(bytes, 4);
}

// An ID3v2.3 tag whose one APIC frame is a front cover.
QByteArray tagWithCover(const QByteArray& jpeg)
{
    QByteArray data;
    data += '\0';
    data += QByteArrayLiteral("image/jpeg");
    data += '\0';
    data += char(3);
    data += QByteArrayLiteral("cover");
    data += '\0';
    data += jpeg;
    const QByteArray frame = QByteArrayLiteral("APIC") + be32(quint32(data.size())) + QByteArray(2, '\0') + data;
    return QByteArrayLiteral("ID3") + char(3) + char(0) + char(0) + syncsafe(quint32(frame.size())) + frame;
}

// A noisy 900-pixel JPEG (well over 48 KiB) with a large square of `centre` in the middle.
QByteArray bigCover(const QColor& centre)
{
    QImage image(900, 900, QImage::Format_RGB32);
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(int(random->bounded(256)), int(random->bounded(256)), int(random->bounded(256)));
    }
    for (int y = 200; y < 700; ++y) {
        for (int x = 200; x < 700; ++x)
            image.setPixelColor(x, y, centre);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 92);
    return bytes;
}

bool near(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 && qAbs(a.blue() - b.blue()) < 40;
}

class RowArtTest : public PageTest {
protected:
    // An MP3 under `name` whose tag holds a large cover with `centre` in its middle.
    QString coveredSong(const QString& name, const QColor& centre)
    {
        QFile tone(fixture(QStringLiteral("audio/tone440-2s-44k-stereo.mp3")));
        EXPECT_TRUE(tone.open(QIODevice::ReadOnly));
        const QByteArray cover = bigCover(centre);
        EXPECT_GT(cover.size(), 48 * 1024);
        QDir().mkpath(music());
        const QString path = QDir(music()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(tagWithCover(cover) + tone.readAll());
        return path;
    }

    static Song songAt(const MusicPlayer& player, const QString& path)
    {
        for (const Song& song : player.views().musicSongs()) {
            if (song.id() == path)
                return song;
        }
        return {};
    }

    // The colour in the middle of the art tile of the row painted into `rowRect` of `area`.
    static QColor artCentre(QWidget* area, const QRect& rowRect, int edge)
    {
        const QImage shot = area->grab().toImage();
        return shot.pixelColor(rowRect.left() + 16 + edge / 2, rowRect.center().y());
    }
};

} // namespace

TEST_F(RowArtTest, ASongRowShowsACachedLargeCoverInItsFirstFrameAndKeepsItWhileTheNextLoads)
{
    const QString red = coveredSong(QStringLiteral("Band - Red.mp3"), Qt::red);
    const QString blue = coveredSong(QStringLiteral("Band - Blue.mp3"), Qt::blue);
    MusicPlayer& player = loadedPlayer();
    const Song redSong = songAt(player, red);
    const Song blueSong = songAt(player, blue);
    ASSERT_FALSE(redSong.isNull());
    ASSERT_TRUE(await(MusicArt::of(redSong, 256)).value().has_value());

    auto* list = new SongList(player, &window);
    list->resize(window.size());
    window.show();
    list->setSongs({redSong}, QString());
    QListView* view = list->view();
    const QRect row = view->visualRect(list->view()->model()->index(0, 0));
    EXPECT_TRUE(near(artCentre(view->viewport(), row, 48), Qt::red)) << "first frame";

    // Blue's cover is not read yet: the row keeps red until blue is ready.
    list->setSongs({blueSong}, QString());
    view->doItemsLayout(); // what the next pass of the event loop would do first
    const QColor meanwhile = artCentre(view->viewport(), row, 48);
    EXPECT_TRUE(near(meanwhile, Qt::red)) << "while blue loads: " << meanwhile.name().toStdString();
    EXPECT_TRUE(waitUntil([&] { return near(artCentre(view->viewport(), row, 48), Qt::blue); }, 5000));
}

TEST_F(RowArtTest, AQueueRowShowsACachedLargeCoverInItsFirstFrame)
{
    const QString green = coveredSong(QStringLiteral("Band - Green.mp3"), Qt::green);
    MusicPlayer& player = loadedPlayer();
    const Song song = songAt(player, green);
    ASSERT_FALSE(song.isNull());
    ASSERT_TRUE(await(MusicArt::of(song, 256)).value().has_value());
    ASSERT_TRUE(awaitVoid(player.playQueue({song})));
    ASSERT_TRUE(awaitVoid(player.toggle())); // paused: no playing veil over the tile

    auto* queue = new QueueList(player, true, &window);
    queue->resize(window.size());
    window.show();
    QListView* view = queue->view();
    const QRect row = view->visualRect(view->model()->index(0, 0));
    ASSERT_FALSE(row.isEmpty());
    EXPECT_TRUE(near(artCentre(view->viewport(), row, 44), Qt::green)) << "first frame";
}
