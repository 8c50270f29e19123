// The inline video player and its full-screen screen on the real platform player, with real
// video files, under the offscreen platform. Every wait is bounded.
#include "full_screen_video.h"
#include "inline_video.h"
#include "media_video_player.h"
#include "nav_stack.h"
#include "one_playing.h"
#include "test_support.h"
#include "icon_button.h"
#include "video_controls.h"
#include "video_picture.h"
#include "video_player.h"
#include "video_scrubber.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace zedaz;
using zedaz::test::fixture;
using zedaz::test::waitUntil;

namespace {

// Plays short clips in InlineVideo widgets and checks what the user sees against the state of the
// player behind them. A tap on the start panel asks the source for an address and opens a player,
// which controller() gives once it is there. Opening and playing go on in the event loop, so the
// tests wait for a state before they check it. The widget under test is either a window of its own
// or sits in a NavStack, which the full-screen tests need. OnePlaying's slot is shared by all
// players of the process, so players must be gone before the next test starts.
InlineVideo::Source sourceOf(std::optional<QString> address)
{
    // The address is held in the lambda, not in the coroutine's frame. That is enough here because
    // the body runs to its end without suspending.
    return [address]() -> QCoro::Task<std::optional<QString>> { co_return address; };
}

// Makes the players and clears up after each test. Players without a parent are listed in owned;
// those on a stack belong to the stack's widgets.
class InlineVideoTest : public ::testing::Test {
protected:
    void SetUp() override { registerDesktopVideoPlayer(); }

    // An inline player of 360 pixels on a screen of its own.
    InlineVideo* make(const QString& file, QWidget* parent = nullptr)
    {
        auto* video = new InlineVideo(sourceOf(fixture(file)), QStringLiteral("A video"), parent);
        // A player without a parent is a window that deletes itself when closed, so it is recorded
        // for TearDown. With a parent, deleting it is the parent's job.
        if (!parent) {
            video->setAttribute(Qt::WA_DeleteOnClose);
            owned.append(video);
        }
        // The height follows from the width, so both are set before the widget is shown and a tap
        // can aim at its centre.
        video->resize(360, video->heightForWidth(360));
        video->show();
        return video;
    }

    // An inline player in the column of a 640 x 480 screen stack's first page, shown.
    static InlineVideo* onStack(NavStack& stack, const QString& file)
    {
        stack.resize(640, 480);
        auto* home = new QWidget;
        auto* column = new QVBoxLayout(home);
        auto* video = new InlineVideo(sourceOf(fixture(file)), QStringLiteral("A video"));
        column->addWidget(video);
        stack.pushWidget(home);
        stack.show();
        return video;
    }

    static void tap(QWidget* widget)
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    // False as well while there is no controller, which is the case before the video has opened
    // and after a failure.
    static bool playing(InlineVideo* video)
    {
        return video->controller() && video->controller()->value().playing;
    }

    // Taps the start button and waits until the video plays.
    static void startPlaying(InlineVideo* video)
    {
        tap(video);
        // A fatal failure here leaves this helper but not the calling test, which then goes on
        // with a video that does not play.
        ASSERT_TRUE(waitUntil([&] { return playing(video); }, 25000)) << "the video did not start";
    }

    void TearDown() override
    {
        // Entries whose widget is already gone are null, and deleting null does nothing. The list
        // needs no clearing, as each test gets a fixture object of its own.
        qDeleteAll(owned);
        zedaz::test::spin(50);
    }

    // Guarded pointers, because tests delete some players themselves and a window may delete
    // itself on closing. A plain pointer would then be deleted twice.
    QList<QPointer<QWidget>> owned;
};

} // namespace

TEST_F(InlineVideoTest, ATapLoadsAndPlaysAndThePositionAdvances)
{
    for (const char* file : {"audio/video-2s-320x180.mp4", "audio/video-2s-320x180.webm"}) {
        SCOPED_TRACE(file);
        InlineVideo* video = make(QString::fromLatin1(file));
        EXPECT_EQ(video->caption()->text(), "A video");
        EXPECT_EQ(video->picture(), nullptr);
        // The start panel is an opaque near-black, not a faint red over what lies behind it.
        EXPECT_EQ(video->grab().toImage().pixelColor(40, 40), QColor(0x10, 0x10, 0x10));
        tap(video);
        // The starting state must be there as soon as the click returns, before the event loop has
        // opened anything.
        EXPECT_TRUE(video->starting());
        ASSERT_TRUE(waitUntil([&] { return playing(video); }, 25000));
        EXPECT_FALSE(video->starting());
        EXPECT_FALSE(video->caption()->isVisible());
        // A moving position shows that pictures are really being played, which the playing flag
        // alone would not.
        ASSERT_TRUE(waitUntil([&] { return video->controller()->value().position > 300ms; }, 5000));
        ASSERT_NE(video->picture(), nullptr);
        EXPECT_FALSE(video->picture()->playSymbol());
        EXPECT_EQ(video->controls()->button(VideoControls::Button::playPause)->toolTip(), "Pause");
        EXPECT_TRUE(video->controls()->times().endsWith(" / 0:02")) << video->controls()->times().toStdString();
        // The picture is painted by the widget, so a grab shows it.
        ASSERT_TRUE(waitUntil([&] { return video->picture()->picturesPainted() > 3; }, 5000));
        const QImage shot = video->grab().toImage();
        const QPoint middle = video->picture()->geometry().center();
        EXPECT_NE(shot.pixelColor(middle), QColor(Qt::black));
        // At 16:9 a width of 360 gives a height of 202.5, which is then rounded to a whole pixel.
        EXPECT_EQ(video->picture()->height(), qRound(360 / (16.0 / 9.0)));
        // The height is asked for again, since the picture and the control row have now taken the
        // place of the start panel.
        video->resize(360, video->heightForWidth(360));
        EXPECT_TRUE(video->controls()->isVisible());
        EXPECT_TRUE(video->controls()->button(VideoControls::Button::playPause)->isVisible());
        // QRect::bottom() is the last row inside the rectangle, hence the height less one for a
        // row that ends flush with the widget.
        EXPECT_EQ(video->controls()->geometry().bottom(), video->height() - 1);
        EXPECT_EQ(video->controls()->height(), VideoControls::rowHeight);

        // A tap on the picture pauses; the play symbol shows over it.
        tap(video->picture());
        ASSERT_TRUE(waitUntil([&] { return !playing(video); }, 5000));
        EXPECT_TRUE(video->picture()->playSymbol());
        // Deleted inside the loop so that the second file starts with no other player about.
        // Clearing the list then drops the null entry.
        delete video;
        owned.clear();
    }
}

TEST_F(InlineVideoTest, OnlyOneVideoPlaysAtATime)
{
    InlineVideo* first = make("audio/video-2s-320x180.mp4");
    InlineVideo* second = make("audio/video-2s-320x180.webm");
    startPlaying(first);
    EXPECT_EQ(OnePlaying::owner(), first);

    startPlaying(second);
    // The pause of the first player arrives through the event loop, so it is waited for, while the
    // slot has already changed hands.
    EXPECT_TRUE(waitUntil([&] { return !playing(first); }, 5000)) << "the second pauses the first";
    EXPECT_EQ(OnePlaying::owner(), second);

    // The first again, from its controls: the second pauses.
    ASSERT_TRUE(zedaz::test::awaitVoid(first->toggle()));
    ASSERT_TRUE(waitUntil([&] { return playing(first); }, 5000));
    EXPECT_TRUE(waitUntil([&] { return !playing(second); }, 5000));
    EXPECT_EQ(OnePlaying::owner(), first);

    // Its own pause and play again: it keeps the slot and is not asked to pause.
    ASSERT_TRUE(zedaz::test::awaitVoid(first->toggle()));
    ASSERT_TRUE(waitUntil([&] { return !playing(first); }, 5000));
    ASSERT_TRUE(zedaz::test::awaitVoid(first->toggle()));
    ASSERT_TRUE(waitUntil([&] { return playing(first); }, 5000));
    // Leaves time for a mistaken pause request to take effect before checking that the video still
    // plays.
    zedaz::test::spin(300);
    EXPECT_TRUE(playing(first));
    EXPECT_EQ(OnePlaying::owner(), first);

    // Removing the holder empties the slot; the next player asks nobody to pause.
    delete first;
    EXPECT_EQ(OnePlaying::owner(), nullptr);
    // The second player was paused when the first took over, so this toggle starts it again.
    ASSERT_TRUE(zedaz::test::awaitVoid(second->toggle()));
    EXPECT_TRUE(waitUntil([&] { return playing(second); }, 5000));
    EXPECT_EQ(OnePlaying::owner(), second);
}

TEST_F(InlineVideoTest, AFinishedVideoRestsJustBeforeItsEndAndStartsOverOnPlay)
{
    InlineVideo* video = make("audio/video-2s-320x180.mp4");
    startPlaying(video);
    ASSERT_TRUE(waitUntil([&] { return video->settled(); }, 8000));
    VideoPlayer* player = video->controller();
    zedaz::test::spin(500);
    EXPECT_FALSE(player->value().playing);
    // The counts are microseconds. For a clip of 2 s the resting position is 1.9 s, give or take
    // 40 ms.
    EXPECT_NEAR(double(player->value().position.count()), double((player->value().duration - 100ms).count()), 40e3);
    EXPECT_TRUE(video->picture()->playSymbol());

    ASSERT_TRUE(zedaz::test::awaitVoid(video->toggle()));
    EXPECT_FALSE(video->settled());
    ASSERT_TRUE(waitUntil([&] { return player->value().playing; }, 5000));
    // Less than a second tells a fresh start from going on at the resting position near 1.9 s.
    EXPECT_LT(player->value().position, 1s) << "it starts again from the beginning";
}

TEST_F(InlineVideoTest, AVideoShorterThanTheRestMarginNeverSettles)
{
    InlineVideo* video = make("audio/video-0.05s-160x90.mp4");
    tap(video);
    // Waits for the controller and not for playing, because a clip this short may be over between
    // two looks at the flag.
    ASSERT_TRUE(waitUntil([&] { return video->controller() != nullptr; }, 25000));
    VideoPlayer* player = video->controller();
    ASSERT_LE(player->value().duration, 100ms);
    // The position must be above zero too. Otherwise a player that has not moved yet, with a
    // length of zero, would already count as finished.
    ASSERT_TRUE(waitUntil([&] { return !player->value().playing && player->value().position >= player->value().duration
                                       && player->value().position > 0us; }, 8000));
    zedaz::test::spin(300);
    EXPECT_FALSE(video->settled());
}

TEST_F(InlineVideoTest, JumpsStayWithinTheVideo)
{
    InlineVideo* video = make("audio/video-2s-320x180.mp4");
    startPlaying(video);
    // Paused first, so that the position changes by the jumps alone and can be compared exactly.
    ASSERT_TRUE(zedaz::test::awaitVoid(video->toggle()));
    VideoPlayer* player = video->controller();
    ASSERT_TRUE(zedaz::test::awaitVoid(player->seekTo(1500ms)));

    // From 1.5 s the jump back stops at zero instead of going negative, and the two jumps forward
    // stop at the length. Each position is read straight after the click, with no wait between.
    video->controls()->button(VideoControls::Button::back)->click();
    EXPECT_EQ(player->value().position, 0us);
    video->controls()->button(VideoControls::Button::forward)->click();
    video->controls()->button(VideoControls::Button::forward)->click();
    EXPECT_EQ(player->value().position, player->value().duration);
}

TEST_F(InlineVideoTest, FailuresShowUnderTheStartButtonAndATapTriesAgain)
{
    // A null error means that the source gave no address. The attempt then ends quietly, with the
    // label still as the caption.
    struct Case { const char* name; InlineVideo::Source source; const char* error; };
    const Case cases[] = {
        {"damaged", sourceOf(fixture("audio/video-damaged.mp4")), "Could not play it: "},
        {"content address", sourceOf(QStringLiteral("content://media/external/video/9")), "Could not play it: "},
        {"nothing to play", sourceOf(std::nullopt), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InlineVideo video(c.source, QStringLiteral("Label"));
        video.resize(300, video.heightForWidth(300));
        video.show();
        tap(&video);
        // Waits for the end of the attempt, whatever its outcome. The limit is generous because a
        // damaged file may take the platform player a while to refuse.
        ASSERT_TRUE(waitUntil([&] { return !video.starting(); }, 40000));
        EXPECT_EQ(video.controller(), nullptr);
        if (!c.error) {
            EXPECT_FALSE(video.error().has_value());
            EXPECT_EQ(video.caption()->text(), "Label");
            continue;
        }
        ASSERT_TRUE(video.error().has_value());
        EXPECT_TRUE(video.error()->startsWith(QString::fromLatin1(c.error)));
        // Longer than the fixed opening words, so a reason must follow them.
        EXPECT_GT(video.error()->size(), qsizetype(strlen(c.error)));
        EXPECT_EQ(video.caption()->text(), *video.error());
        EXPECT_TRUE(video.caption()->isVisible());
        EXPECT_GT(video.height(), 0);
        // A tap tries again.
        tap(&video);
        ASSERT_TRUE(waitUntil([&] { return !video.starting(); }, 40000));
        ASSERT_TRUE(video.error().has_value());
        EXPECT_TRUE(video.error()->startsWith(QString::fromLatin1(c.error)));
    }
}

TEST_F(InlineVideoTest, GoingAwayWhileTheVideoOpensReleasesThePlayer)
{
    InlineVideo* video = make("audio/video-2s-320x180.mp4");
    tap(video);
    // Makes sure that the widget is deleted in the middle of opening, which is the case this test
    // is about.
    ASSERT_TRUE(video->starting());
    delete video;
    owned.clear();
    // Gives the interrupted opening time to finish without its widget. A player that carried on
    // regardless could take the slot here.
    zedaz::test::spin(1500);
    EXPECT_EQ(OnePlaying::owner(), nullptr);
}

TEST_F(InlineVideoTest, FullScreenDrivesTheSamePlayerAndLeavesItAsItWas)
{
    NavStack stack;
    auto* video = onStack(stack, "audio/video-2s-320x180.webm");
    // The stack's layout sizes the player, and a tap needs that size to hit its centre.
    ASSERT_TRUE(waitUntil([&] { return video->width() > 0; }, 2000));
    startPlaying(video);
    VideoPlayer* player = video->controller();

    bool closed = false;
    // The widget and the flag are passed as parameters, which are copied into the coroutine's
    // frame. Captures would stay in the lambda object instead.
    auto watch = [](InlineVideo* v, bool* done) -> QCoro::Task<void> {
        auto shown = v->fullScreen();
        co_await std::move(shown);
        *done = true;
    };
    // The coroutine runs at once up to its first suspension, so the full-screen page is already on
    // top of the stack in the next line. It sets the flag after the page has closed.
    auto task = watch(video, &closed);
    auto* screen = qobject_cast<FullScreenVideo*>(stack.top()->widget());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->controls()->button(VideoControls::Button::fullScreen)->isVisible(), false);
    zedaz::test::spin(100);
    EXPECT_TRUE(player->value().playing);
    EXPECT_EQ(screen->controls()->button(VideoControls::Button::playPause)->toolTip(), "Pause");

    // Mute and pause in full screen, then close it.
    screen->controls()->button(VideoControls::Button::sound)->click();
    tap(screen->stage());
    ASSERT_TRUE(waitUntil([&] { return !player->value().playing; }, 5000));
    EXPECT_EQ(player->value().volume, 0.0);
    EXPECT_EQ(screen->controls()->button(VideoControls::Button::sound)->toolTip(), "Sound on");
    // Taken while paused, so the inline player must show exactly this position afterwards.
    const auto position = player->value().position;
    stack.pop();
    ASSERT_TRUE(waitUntil([&] { return closed; }, 2000));

    // The inline player carries both on and was not released.
    EXPECT_EQ(video->controller(), player);
    EXPECT_FALSE(player->value().playing);
    EXPECT_EQ(player->value().volume, 0.0);
    EXPECT_EQ(player->value().position, position);
    EXPECT_EQ(video->controls()->button(VideoControls::Button::sound)->toolTip(), "Sound on");
    EXPECT_TRUE(video->picture()->playSymbol());
}

TEST_F(InlineVideoTest, TheWindowsOwnFullScreenComesWithF11OrADoubleClickAndGoesWithEscapeOrClosing)
{
    NavStack stack;
    auto* video = onStack(stack, "audio/video-2s-320x180.mp4");
    stack.activateWindow();
    // Key presses and focus depend on an active window, so the test stops here if the window does
    // not become one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stack));
    startPlaying(video);
    VideoPlayer* player = video->controller();
    auto shown = video->fullScreen();
    auto* screen = qobject_cast<FullScreenVideo*>(stack.top()->widget());
    ASSERT_NE(screen, nullptr);
    zedaz::test::spin(50);

    QTest::keyClick(screen, Qt::Key_F11);
    EXPECT_TRUE(stack.isFullScreen());
    QTest::keyClick(screen, Qt::Key_F11);
    EXPECT_FALSE(stack.isFullScreen()) << "F11 goes back as well";

    // A double-click on the picture: its two taps toggle playing twice, so the video plays on.
    QTest::mouseDClick(screen->stage(), Qt::LeftButton, {}, screen->stage()->rect().center());
    EXPECT_TRUE(stack.isFullScreen());
    ASSERT_TRUE(waitUntil([&] { return player->value().playing; }, 5000));
    // A second toggle that came late would pause the video within this time.
    zedaz::test::spin(300);
    EXPECT_TRUE(player->value().playing);
    QTest::keyClick(screen, Qt::Key_Escape);
    EXPECT_FALSE(stack.isFullScreen());
    QTest::keyClick(screen, Qt::Key_Escape);
    EXPECT_FALSE(stack.isFullScreen()) << "Escape in a window that is not full screen changes nothing";

    // Closing the screen takes the window out of the full screen it made.
    QTest::keyClick(screen, Qt::Key_F11);
    ASSERT_TRUE(stack.isFullScreen());
    stack.pop();
    // The window returns to its normal state some time after the pop, not within it, so this is
    // waited for.
    EXPECT_TRUE(waitUntil([&] { return !stack.isFullScreen(); }, 2000));
}

TEST_F(InlineVideoTest, FullScreenOpensWithTheFocusOnPlayWithItsRingAndSpacePlaysAndPauses)
{
    NavStack stack;
    auto* video = onStack(stack, "audio/video-2s-320x180.webm");
    stack.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stack));
    startPlaying(video);
    VideoPlayer* player = video->controller();
    // Opened with the pointer, as a click on the full-screen button does.
    QTest::mouseClick(video->controls()->button(VideoControls::Button::fullScreen), Qt::LeftButton);
    auto* screen = qobject_cast<FullScreenVideo*>(stack.top()->widget());
    ASSERT_NE(screen, nullptr);
    zedaz::test::spin(50);
    IconButton* play = screen->controls()->button(VideoControls::Button::playPause);
    EXPECT_EQ(QApplication::focusWidget(), play);
    // The page was opened with the mouse, which normally gives no focus ring, yet the ring has to
    // show here.
    EXPECT_TRUE(play->keyboardFocus()) << "the focus shows";

    // Space, sent to the window as typed: the video pauses and the screen stays.
    QTest::keyClick(stack.windowHandle(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !player->value().playing; }, 5000));
    // Had Space gone to a button that closes the page, the stack would now have another widget on
    // top.
    EXPECT_EQ(stack.top()->widget(), screen);

    // With the focus on something that has no use for Space (the scrub bar), Space still plays
    // and pauses the video.
    screen->scrubber()->setFocus(Qt::MouseFocusReason);
    // Sent to the window and not to a widget, so the key takes the usual way through whatever has
    // the focus, here the scrub bar.
    QTest::keyClick(stack.windowHandle(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return player->value().playing; }, 5000));
    EXPECT_EQ(stack.top()->widget(), screen);
    stack.pop();
}
