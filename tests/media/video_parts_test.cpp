// The pieces around the video players: time texts, the control row's layouts, the scrub bar's
// seek spacing and the one-at-a-time slot.
#include "media_video_player.h"
#include "one_playing.h"
#include "test_support.h"
#include "video_clock.h"
#include "icon_button.h"
#include "video_controls.h"
#include "video_scrubber.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace zedaz;
using zedaz::test::fixture;
using zedaz::test::waitUntil;

// Checks the parts around a player one by one: the time texts, the control row, the scrub bar and
// the OnePlaying slot. The texts and layouts are tables of input and expected result. The scrub
// bar works on an opened player but takes its time from a clock the test moves by hand, so its
// seek spacing does not depend on real time. The slot is shared by the whole process, so its test
// leaves it empty.
TEST(VideoClock, TimesAndLengths)
{
    struct Case { std::chrono::microseconds d; const char* text; };
    for (const Case& c : {Case{0s, "0:00"}, Case{65s, "1:05"}, Case{75min + 3s, "75:03"}, Case{999ms, "0:00"},
                          Case{-4s, "0:00"}, Case{25h, "1500:00"}}) {
        SCOPED_TRACE(c.text);
        // Parts of a second are cut off, negative times read as zero, and minutes run on past 59
        // without an hours field: 25 h is 1500 minutes.
        EXPECT_EQ(videoClock(c.d), QString::fromLatin1(c.text));
    }

    // A length counts as known when it is above zero and below 24 hours. One microsecond less than
    // a day is still known and reads 1439:59, as the rest of the second is cut off; a full day
    // leaves only the position in the text.
    struct Value { const char* name; std::chrono::microseconds position, duration; const char* times; bool known; };
    for (const Value& c : {Value{"known", 3s, 2min, "0:03 / 2:00", true},
                           Value{"negative position", -2s, 2min, "0:00 / 2:00", true},
                           Value{"no length", 61s, 0s, "1:01", false},
                           Value{"a day", 5s, 24h, "0:05", false},
                           Value{"just under a day", 5s, 24h - 1us, "0:05 / 1439:59", true}}) {
        SCOPED_TRACE(c.name);
        VideoValue value;
        value.position = c.position;
        value.duration = c.duration;
        EXPECT_EQ(videoTimes(value), QString::fromLatin1(c.times));
        EXPECT_EQ(playerLength(value).has_value(), c.known);
    }
}

TEST(VideoControls, LayoutsByWidth)
{
    using B = VideoControls::Button;
    // The full flag says whether there is a full-screen action. The shown list is compared in
    // order, from left to right.
    struct Case { int width; bool full; bool oneRow; QList<B> shown; };
    const Case cases[] = {
        {296, true, true, {B::back, B::playPause, B::forward, B::sound, B::fullScreen}},
        {295, true, false, {B::back, B::playPause, B::forward, B::sound, B::fullScreen}},
        {100, true, false, {B::playPause, B::fullScreen}},
        {120, true, false, {B::playPause, B::sound, B::fullScreen}},
        {100, false, false, {B::playPause, B::sound}},
        {256, false, true, {B::back, B::playPause, B::forward, B::sound}},
        {255, false, false, {B::back, B::playPause, B::forward, B::sound}},
        {39, true, false, {}},
    };
    // The widths fit 40 pixels a button: 100 holds two, 120 three and 39 none. One row needs 96
    // more for the time, so five buttons need 296 and four need 256. When room runs short, back
    // and forward go first, then sound.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + (c.full ? " with full screen" : ""));
        const auto layout = VideoControls::layoutFor(c.width, c.full);
        EXPECT_EQ(layout.oneRow, c.oneRow);
        EXPECT_EQ(layout.shown, c.shown);
    }

    // The widget: on one row the time sits between forward and sound; on two rows it has a
    // line of its own above the buttons.
    int toggles = 0;
    // The first action belongs to play and pause, and is counted. The last belongs to full screen;
    // giving an empty one hides that button.
    VideoControls controls({[&] { ++toggles; }, [] {}, [] {}, [] {}, [] {}});
    // The arguments are playing, muted and the time text. The tooltips name what a click would do,
    // so a playing video offers Pause.
    controls.setState(true, false, QStringLiteral("0:03 / 2:00"));
    controls.resize(296, controls.heightForWidth(296));
    controls.show();
    EXPECT_EQ(controls.height(), VideoControls::rowHeight);
    EXPECT_GT(controls.timesRect().left(), controls.button(B::forward)->geometry().right());
    EXPECT_LT(controls.timesRect().right(), controls.button(B::sound)->geometry().left());
    EXPECT_EQ(controls.button(B::playPause)->toolTip(), "Pause");
    EXPECT_EQ(controls.button(B::sound)->toolTip(), "Mute");
    controls.button(B::playPause)->click();
    EXPECT_EQ(toggles, 1);

    controls.resize(100, controls.heightForWidth(100));
    EXPECT_EQ(controls.height(), VideoControls::timesLineHeight + VideoControls::rowHeight);
    EXPECT_TRUE(controls.button(B::playPause)->isVisible());
    EXPECT_TRUE(controls.button(B::fullScreen)->isVisible());
    EXPECT_FALSE(controls.button(B::back)->isVisible());
    EXPECT_LT(controls.button(B::playPause)->x(), controls.button(B::fullScreen)->x());
    EXPECT_GE(controls.button(B::playPause)->y(), VideoControls::timesLineHeight);

    controls.setState(false, true, QStringLiteral("0:03"));
    EXPECT_EQ(controls.button(B::playPause)->toolTip(), "Play");
    EXPECT_EQ(controls.button(B::sound)->toolTip(), "Sound on");

    // Without a full-screen action there is no full-screen button.
    VideoControls four({[] {}, [] {}, [] {}, [] {}, {}});
    // At 400 pixels there is room for every button, so the missing one is due to the empty action
    // and not to the width.
    four.resize(400, four.heightForWidth(400));
    four.show();
    EXPECT_FALSE(four.button(B::fullScreen)->isVisible());
}

TEST(VideoScrubber, SeeksAtOnceThenAtMostEvery150msAndWhereTheDragEnds)
{
    registerDesktopVideoPlayer();
    auto player = VideoPlayer::create(VideoSource::file(fixture("audio/video-2s-320x180.mp4")));
    // The player is opened before the scrubber is made, so its length is known and the bar runs to
    // 2000 milliseconds.
    auto opened = zedaz::test::await(player->initialize(), 25000);
    ASSERT_TRUE(opened && opened->ok);

    VideoScrubber scrubber(player.get());
    auto now = std::chrono::steady_clock::now();
    // The scrubber asks this clock for the time, which stands still until the test moves it on.
    scrubber.setClock([&] { return now; });
    QList<qint64> seeks;
    QObject::connect(&scrubber, &VideoScrubber::seeked, &scrubber, [&](qint64 ms) { seeks.append(ms); });
    EXPECT_DOUBLE_EQ(scrubber.maximum(), 2000.0);
    ASSERT_TRUE(scrubber.draggable());

    // The first update after the scrubber is shown seeks at once.
    scrubber.dragStart(100);
    EXPECT_TRUE(seeks.isEmpty());
    scrubber.dragUpdate(400.4);
    EXPECT_EQ(seeks, QList<qint64>({400}));
    // Within 150 ms only the thumb moves.
    now += 100ms;
    scrubber.dragUpdate(600);
    now += 50ms;
    // Exactly 150 ms after the seek to 400 the thumb moves but no seek follows. One millisecond
    // more lets the next update through.
    scrubber.dragUpdate(700);
    EXPECT_EQ(seeks.size(), 1);
    EXPECT_DOUBLE_EQ(scrubber.shownValue(), 700.0);
    now += 1ms;
    // Seeks go to whole milliseconds, rounded to the nearest: 400.4 became 400, and 800.5 becomes
    // 801.
    scrubber.dragUpdate(800.5);
    EXPECT_EQ(seeks, QList<qint64>({400, 801}));
    // No time has passed since the seek to 801, but the end of a drag seeks whatever the spacing,
    // so the video stops where the thumb was let go.
    scrubber.dragEnd(900);
    EXPECT_EQ(seeks, QList<qint64>({400, 801, 900}));
    EXPECT_FALSE(scrubber.drag().has_value());
    EXPECT_EQ(player->value().position, 900ms);

    // A short drag soon after a seek moves only the thumb until it ends, then seeks once.
    now += 20ms;
    scrubber.dragStart(1000);
    scrubber.dragUpdate(1100);
    scrubber.dragUpdate(1200);
    // Only 20 ms have passed since the last seek, so both updates are held back and the count
    // stays at three.
    EXPECT_EQ(seeks.size(), 3);
    scrubber.dragEnd(1250);
    EXPECT_EQ(seeks, QList<qint64>({400, 801, 900, 1250}));

    // Past the end the value is held at the maximum.
    scrubber.dragStart(0);
    scrubber.dragUpdate(5000);
    EXPECT_DOUBLE_EQ(scrubber.shownValue(), 2000.0);
    scrubber.dragEnd(5000);
    EXPECT_EQ(player->value().position, player->value().duration);
}

TEST(VideoScrubber, AVideoOfUnknownLengthRunsABarThatCannotBeDragged)
{
    registerDesktopVideoPlayer();
    auto player = VideoPlayer::create(VideoSource::file(fixture("audio/video-3s-no-length.ts")));
    auto opened = zedaz::test::await(player->initialize(), 25000);
    ASSERT_TRUE(opened && opened->ok) << (opened ? opened->error.toStdString() : "timed out");
    ASSERT_FALSE(playerLength(player->value()).has_value());

    VideoScrubber scrubber(player.get());
    EXPECT_TRUE(scrubber.endless());
    EXPECT_FALSE(scrubber.draggable());
    // Without a length there is no scale to drag along, so the start is ignored and no drag
    // begins.
    scrubber.dragStart(10);
    EXPECT_FALSE(scrubber.drag().has_value());

    // And jumps are not held at an end it does not know.
    const auto before = player->value().position;
    EXPECT_TRUE(zedaz::test::awaitVoid(seekWithin(*player, 5)));
    // The jump is in seconds. The player has not been started, so its position changes by the jump
    // alone and can be compared exactly.
    EXPECT_EQ(player->value().position, before + 5s);
    EXPECT_TRUE(zedaz::test::awaitVoid(seekWithin(*player, -60)));
    // The start is a limit even when the end is unknown: a jump of a minute back stops at zero.
    EXPECT_EQ(player->value().position, 0us);
}

namespace {

// A pause action that counts its calls. The task starts running when called and does not suspend,
// so the count has gone up by the time it returns.
QCoro::Task<void> count(int& calls)
{
    ++calls;
    co_return;
}

} // namespace

TEST(OnePlaying, ANewOwnerPausesThePreviousOneAndTheSameOwnerOnlyReplacesItsAction)
{
    int a = 0, b = 0, a2 = 0;
    // Owners are told apart by address, so two constants of equal value still make two owners.
    const int ownerA = 0, ownerB = 0;
    OnePlaying::take(&ownerA, [&] { return count(a); });
    EXPECT_EQ(OnePlaying::owner(), &ownerA);
    OnePlaying::take(&ownerA, [&] { return count(a2); });
    EXPECT_EQ(a, 0);
    OnePlaying::take(&ownerB, [&] { return count(b); });
    // The first action was replaced before the slot changed hands, so a stays at 0 and the
    // replacement in a2 is the one that runs.
    EXPECT_EQ(a, 0);
    EXPECT_EQ(a2, 1);
    // A pause action that throws is ignored.
    OnePlaying::take(&ownerB, []() -> QCoro::Task<void> { throw std::runtime_error("gone"); });
    OnePlaying::take(&ownerA, [&] { return count(a); });
    EXPECT_EQ(OnePlaying::owner(), &ownerA);

    // Releasing by someone who does not hold the slot changes nothing, so a player that goes away
    // late cannot take the slot from its successor.
    OnePlaying::release(&ownerB);
    EXPECT_EQ(OnePlaying::owner(), &ownerA);
    OnePlaying::release(&ownerA);
    EXPECT_EQ(OnePlaying::owner(), nullptr);
    // An empty slot asks nobody to pause.
    OnePlaying::take(&ownerB, [&] { return count(b); });
    EXPECT_EQ(a, 0);
    // The counting action of ownerB was replaced by the throwing one before it could run, and the
    // last take met an empty slot.
    EXPECT_EQ(b, 0);
    // The stored action refers to the local b, so it must not stay in the slot after this test
    // returns.
    OnePlaying::release(&ownerB);
}
