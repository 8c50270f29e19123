// The now-playing bar and its controls over a real service playing real files: the seek bar
// at length zero and while dragging, the mode sheet, the shuffle button, the handle strip.
#include "page_test_support.h"

#include "clock_text.h"
#include "mode_button.h"
#include "now_playing_bar.h"
#include "seek_bar.h"
#include "shuffle_queue_button.h"
#include "transport_controls.h"
#include "zedaz_menu_sheet.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace zedaz;
using namespace zedaz::test;
using namespace std::chrono_literals;

namespace {

// The bar is placed directly in the test window and driven through the player: a test changes the
// playback and reads what the bar shows, or clicks the bar and reads what the player does.
class NowPlayingBarTest : public PageTest {
protected:
    NowPlayingBar* bar = nullptr;

    // The window owns the bar. No layout places it, so its geometry is set by hand. The window
    // must be shown, since isVisible() is false for any child of a hidden window and the
    // visibility checks would mean nothing.
    NowPlayingBar& open(MusicPlayer& player)
    {
        bar = new NowPlayingBar(player, &window);
        bar->setGeometry(0, 400, window.width(), bar->sizeHint().height());
        window.show();
        return *bar;
    }

    // Two songs in the folder; the player has loaded them.
    MusicPlayer& twoSongs(const QString& queueRecord = QString())
    {
        // By title Apple comes before Long, so in sorted() Apple is index 0 and Long is index 1;
        // the tests rely on that.
        addSong(QStringLiteral("tone440-2s-44k-stereo.wav"), QStringLiteral("Band - Apple.wav"));
        addSong(QStringLiteral("tone440-40s.mp3"), QStringLiteral("Band - Long.mp3"));
        return loadedPlayer(queueRecord);
    }
};

QList<Song> sorted(const MusicPlayer& player)
{
    return player.views().arranged(player.views().musicSongs(), SongOrder::title, QString());
}

} // namespace

TEST_F(NowPlayingBarTest, HiddenWithoutACurrentSongAndShowsTheSong)
{
    MusicPlayer& player = twoSongs();
    open(player);
    EXPECT_FALSE(bar->isVisible());

    // The second argument is the starting index, so playback begins with Long. A bar that simply
    // showed the first song of the queue would fail.
    ASSERT_TRUE(awaitVoid(player.playQueue(sorted(player), 1)));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->shownTitle(), QStringLiteral("Long"));
    EXPECT_EQ(bar->shownSubtitle(), QStringLiteral("Band · ") + player.queue().current()->albumOrUnknown());
    ASSERT_TRUE(awaitVoid(player.stop()));
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(NowPlayingBarTest, SeekBarIsDisabledAtLengthZeroAndSeeksWhileDragging)
{
    // A restored queue has a current song whose length is not known until it plays.
    addSong(QStringLiteral("tone440-40s.mp3"), QStringLiteral("Band - Long.mp3"));
    // A song is known by its full path, so the saved queue can be written before a player exists.
    // The record names one song, at index 0 and 0 ms into it.
    const QString id = QDir(music()).filePath(QStringLiteral("Band - Long.mp3"));
    MusicPlayer& player = loadedPlayer(QStringLiteral("{\"ids\":[\"%1\"],\"at\":0,\"ms\":0}").arg(id));
    ASSERT_TRUE(player.queue().current());
    ASSERT_EQ(player.playback().duration(), 0ms);
    open(player);
    Seek* seek = bar->seek();
    EXPECT_FALSE(seek->slider()->isEnabled());
    EXPECT_EQ(seek->slider()->value(), 0);
    EXPECT_EQ(seek->lengthLabel()->text(), QStringLiteral("0:00"));

    ASSERT_TRUE(awaitVoid(player.toggle()));
    ASSERT_TRUE(waitUntil([&] { return player.playback().duration() > 0ms; }));
    EXPECT_TRUE(seek->slider()->isEnabled());
    // The slider counts in milliseconds, so its maximum is the song's length and a slider value is
    // directly a position.
    EXPECT_EQ(seek->slider()->maximum(), int(player.playback().duration().count()));
    EXPECT_EQ(seek->lengthLabel()->text(), QStringLiteral("0:40"));

    // Every move of a drag seeks, before the button is released.
    SeekSlider* slider = seek->slider();
    const int y = slider->height() / 2;
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() / 4, y));
    QTest::mouseMove(slider, QPoint(slider->width() / 2, y));
    // The move goes from a quarter to half of the slider, about 10 s to 20 s in this song. The
    // margin of 2 s allows for playback running on during the wait, yet a seek that stayed at the
    // quarter would be 10 s off.
    ASSERT_TRUE(waitUntil([&] { return qAbs(player.playback().position().count() - player.playback().duration().count() / 2) < 2000; }));
    EXPECT_TRUE(waitUntil([&] { return seek->positionLabel()->text() == clockText(player.playback().position()); }, 2000));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() / 2, y));
    // Letting go must not jump back to where the drag began. Only the lower limit is checked,
    // because the song keeps playing.
    EXPECT_GE(player.playback().position().count(), player.playback().duration().count() / 2 - 2000);
}

TEST_F(NowPlayingBarTest, ModeSheetMarksTheModeInForceAndSetsTheChoice)
{
    MusicPlayer& player = twoSongs();
    ASSERT_TRUE(awaitVoid(player.setMode(PlayMode::random)));
    // A local object with the window as its parent: it is destroyed at the end of the test and
    // leaves the window's children by itself, before the window goes.
    ModeButton button(player);
    button.setParent(&window);
    window.show();
    EXPECT_EQ(button.toolTip(), QStringLiteral("Random song, never stop. Tap to change"));
    EXPECT_EQ(button.label(), QStringLiteral("Random"));

    QTest::mouseClick(&button, Qt::LeftButton);
    ZedazMenuSheet* sheet = nullptr;
    // The sheet doesn't have to exist as soon as the click returns, so the window is searched
    // until it appears. The condition also stores the pointer that is used below.
    ASSERT_TRUE(waitUntil([&] { return (sheet = window.findChild<ZedazMenuSheet*>()) != nullptr; }, 3000));
    const QList<QWidget*> tiles = sheet->tiles();
    ASSERT_EQ(tiles.size(), 3);
    // Tile 1 is the random mode set above, and only that tile may carry the mark. Tile 2, clicked
    // next, is the mode that stops at the end.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tiles[i]->findChild<QLabel*>(QStringLiteral("modeInForce")) != nullptr, i == 1) << i;

    QTest::mouseClick(tiles[2], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return player.playback().mode() == PlayMode::stopAtEnd; }, 3000));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Stop at end of queue. Tap to change"));
    EXPECT_EQ(button.icon(), QStringLiteral("stop_circle"));
}

TEST_F(NowPlayingBarTest, ShuffleButtonIsDimmedWithOneQueuedSong)
{
    MusicPlayer& player = twoSongs();
    auto* shuffle = new ShuffleQueueButton(player, &window);
    window.show();
    ASSERT_TRUE(awaitVoid(player.playQueue(sorted(player).mid(0, 1))));
    EXPECT_FALSE(shuffle->isEnabled());
    // A disabled button ignores the click, so the missing banner shows that no shuffle was
    // started.
    QTest::mouseClick(shuffle, Qt::LeftButton);
    EXPECT_EQ(banner(), QString());

    ASSERT_TRUE(awaitVoid(player.playQueue(sorted(player))));
    EXPECT_TRUE(shuffle->isEnabled());
    QTest::mouseClick(shuffle, Qt::LeftButton);
    EXPECT_EQ(banner(), QStringLiteral("Queue shuffled. The song playing stays first."));
    // The queue began at Apple, and shuffling must not change the current song, whatever order the
    // other songs get.
    EXPECT_EQ(player.queue().current()->title(), QStringLiteral("Apple"));
}

TEST_F(NowPlayingBarTest, TheHandleOpensThePlayerOnATapOrAnUpwardFlick)
{
    MusicPlayer& player = twoSongs();
    ASSERT_TRUE(awaitVoid(player.playQueue(sorted(player))));
    open(player);
    QWidget* handle = bar->handle();
    QSignalSpy requested(bar, &NowPlayingBar::playerRequested);

    // Distance and speed decide together: the fast flick covers 8 pixels every 5 ms and the slow
    // drag 4 pixels every 80 ms. The downward flick is as fast as the upward one, so the direction
    // must count too.
    const struct {
        const char* name;
        int dy;     // total vertical move
        int stepMs; // time between the five moves, by the events' own timestamps
        bool opens;
    } cases[] = {
        {"tap", 0, 0, true},
        {"fast flick up", -40, 5, true},
        {"slow drag up", -20, 80, false},
        {"fast flick down", 40, 5, false},
    };
    const QPoint start(handle->width() / 2, handle->height() / 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        requested.clear();
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        QPoint at = start;
        if (c.dy != 0) {
            for (int i = 1; i <= 5; ++i) {
                // Computed from the start each time, so no rounding adds up: for -40 the moves go
                // to -8, -16, -24, -32 and -40. The release happens at the last point and adds no
                // jump.
                at = start + QPoint(0, c.dy * i / 5);
                QTest::mouseMove(handle, at, c.stepMs);
            }
        }
        QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
        EXPECT_EQ(requested.count(), c.opens ? 1 : 0);
    }
}

TEST_F(NowPlayingBarTest, ControlsShrinkAsAWholeWhenNarrow)
{
    MusicPlayer& player = twoSongs();
    TransportControls controls(player, false, nullptr, new ModeButton(player));
    controls.resize(controls.sizeHint());
    controls.show();
    EXPECT_DOUBLE_EQ(controls.scale(), 1.0);
    // Only the width is halved while the height stays, so the scale must follow the tighter of the
    // two. The small tolerance allows for whole pixels.
    controls.resize(controls.sizeHint().width() / 2, controls.sizeHint().height());
    EXPECT_NEAR(controls.scale(), 0.5, 0.02);
    for (const char* name : {"Back 5 seconds", "Previous", "Play", "Next", "On 5 seconds"}) {
        QWidget* control = controls.control(QString::fromLatin1(name));
        ASSERT_NE(control, nullptr) << name;
        // Checks the real geometry as well as the reported scale: no button may stick out on the
        // right or be cut off.
        EXPECT_LE(control->geometry().right(), controls.width()) << name;
    }
}
