// The Videos tab and the screen a video opens on, over a real library of real files, the
// real music player and the real platform video player.
#include "page_test_support.h"

#include "inline_video.h"
#include "media_video_player.h"
#include "music_page.h"
#include "nav_stack.h"
#include "row_delegate.h"
#include "video_list.h"
#include "video_player.h"
#include "video_screen.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

using namespace std::chrono_literals;
using namespace zedaz;
using namespace zedaz::test;

// Two tables run through the plain text functions, with no window or library: first the length
// alone, then the length joined with the folder.
TEST(VideoRows, LengthsAndSubtitles)
{
    struct Length { std::chrono::milliseconds d; const char* text; };
    // 187 seconds is 3 minutes and 7 seconds, so "3:07"; minutes gain a leading zero only once
    // there is an hour, as in "1:02:09". A zero length gives no text at all, while 400 ms is a
    // known length and rounds down to "0:00".
    for (const Length& c : {Length{0ms, ""}, Length{187s, "3:07"}, Length{59min + 59s, "59:59"},
                            Length{1h, "1:00:00"}, Length{1h + 2min + 9s, "1:02:09"}, Length{400ms, "0:00"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(videoLength(c.d), QString::fromUtf8(c.text));
    }

    struct Subtitle { const char* name; std::chrono::milliseconds d; std::optional<QString> folder; const char* text; };
    // Only the last part of the folder path is shown, whichever slash comes before it, even when
    // one path mixes both. The dot stands only between two texts that are both there, so a missing
    // length or folder leaves the other alone.
    const Subtitle cases[] = {
        {"length and folder", 59min + 59s, QStringLiteral("/home/me/Music/clips"), "59:59 · clips"},
        {"an hour", 1h, QStringLiteral("C:\\Users\\me\\Videos"), "1:00:00 · Videos"},
        {"no length", 0ms, QStringLiteral("C:\\Users\\me/Mixed\\Holiday"), "Holiday"},
        {"length only", 65s, std::nullopt, "1:05"},
        {"neither", 0ms, std::nullopt, ""},
    };
    for (const Subtitle& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(videoSubtitle(c.d, c.folder), QString::fromUtf8(c.text));
    }
}

namespace {

// Builds one song and three videos into a loaded library and shows the Videos tab as the bottom
// route of a stack, so that a tapped video opens on top of it.
class VideoTabTest : public PageTest {
protected:
    MusicPlayer* music = nullptr;
    NavStack* stack = nullptr;
    MusicPage* page = nullptr;

    void SetUp() override
    {
        PageTest::SetUp();
        // Done before any test taps a video, since the screen makes its controller only at the
        // first tap.
        registerDesktopVideoPlayer();
        // The files must be in place before loadedPlayer() below. The tests count on exactly three
        // videos beside the one song, and find rows by the part of the name after the dash.
        addSong(QStringLiteral("tone440-40s.mp3"), QStringLiteral("Band - Long.mp3"));
        addSong(QStringLiteral("video-2s-320x180.mp4"), QStringLiteral("Clip - Beach.mp4"));
        addSong(QStringLiteral("video-2s-320x180.webm"), QStringLiteral("Clip - Forest.webm"));
        addSong(QStringLiteral("video-damaged.mp4"), QStringLiteral("Clip - Broken.mp4"));
        music = &loadedPlayer();

        stack = new NavStack(nullptr, &window);
        stack->resize(window.size());
        page = new MusicPage(*music);
        // With this as the only route, a count of one means that no video screen is open.
        stack->pushWidget(page, {QStringLiteral("music"), {}});
        page->setCurrentTab(MusicPage::videosTab);
        window.show();
    }

    VideoList* list() const { return page->videoList(); }

    // Finds a row by its library title, so the tests do not depend on the sort order; -1 when no
    // video has that title.
    int rowOf(const QString& title) const
    {
        const QList<Song>& videos = list()->videos();
        for (int i = 0; i < videos.size(); ++i) {
            if (music->library().titleOf(videos.at(i)) == title)
                return i;
        }
        return -1;
    }

    // The row's rectangle is in the list's coordinates, but the click goes to the view's viewport,
    // so the centre is mapped across. A row without a rectangle fails here instead of clicking at
    // a stray point.
    void tapRow(int row)
    {
        const QRect rect = list()->rowRect(row);
        ASSERT_FALSE(rect.isEmpty());
        QWidget* viewport = list()->view()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, viewport->mapFrom(list(), rect.center()));
    }

    // Waits until playback has really begun, so that a later "not playing" means a pause and not a
    // slow start.
    void playMusic()
    {
        ASSERT_TRUE(awaitVoid(music->playQueue(music->views().musicSongs(), 0)));
        ASSERT_TRUE(waitUntil([&] { return music->playback().playing(); }, 10000));
    }

    // Null while the top page holds no video, which lets the tests poll it to learn when the
    // screen has opened.
    InlineVideo* screenVideo() const
    {
        return stack->top() ? stack->top()->widget()->findChild<InlineVideo*>() : nullptr;
    }
};

} // namespace

TEST_F(VideoTabTest, ListsTheLibrarysVideosWithTheirFolders)
{
    // The lengths in the subtitles come from reading the files, so the rows are checked only after
    // that has ended.
    ASSERT_TRUE(waitUntil([&] { return !music->follower().reading(); }));
    spin(50);
    ASSERT_EQ(list()->videos().size(), 3);
    EXPECT_TRUE(list()->shownEmptyText().isEmpty());
    for (const Song& video : list()->videos())
        EXPECT_TRUE(video.isVideo());
    // Each row shows the length read from its file, then the folder; a damaged video has no
    // length to show.
    const struct {
        const char* title;
        const char* subtitle;
    } rows[] = {{"Beach", "0:02 \u00b7 music"}, {"Forest", "0:02 \u00b7 music"}, {"Broken", "music"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        const int at = rowOf(QString::fromLatin1(row.title));
        ASSERT_GE(at, 0);
        const QModelIndex index = list()->view()->model()->index(at, 0);
        EXPECT_EQ(index.data(RowRole::subtitle).toString(), QString::fromUtf8(row.subtitle));
    }
    const QList<PaintedControls::Control> controls = list()->paintedControls();
    ASSERT_EQ(controls.size(), 3);
    EXPECT_EQ(controls.first().tooltip, "Move, remove or delete");

    page->searchField()->setText(QStringLiteral("forest"));
    ASSERT_EQ(list()->videos().size(), 1);
    EXPECT_EQ(music->library().titleOf(list()->videos().first()), "Forest");
    page->searchField()->setText(QStringLiteral("zzz"));
    EXPECT_EQ(list()->shownEmptyText(), "No videos match \"zzz\".");
}

TEST_F(VideoTabTest, ATapPausesTheMusicBeforeTheScreenShowsAndTheFirstTapOnItPlays)
{
    playMusic();
    // What the music did when the screen was pushed.
    std::optional<bool> musicPlayingAtPush;
    // Connected before the tap, and keeps only the first change that has a second route, so a
    // later pop cannot overwrite it. An empty value means that no push was seen, which differs
    // from a push with the music paused.
    QObject::connect(stack, &NavStack::changed, stack, [&] {
        if (!musicPlayingAtPush && stack->routes().size() > 1)
            musicPlayingAtPush = music->playback().playing();
    });
    tapRow(rowOf(QStringLiteral("Beach")));
    ASSERT_TRUE(waitUntil([&] { return screenVideo() != nullptr; }, 5000));
    ASSERT_TRUE(musicPlayingAtPush.has_value());
    EXPECT_FALSE(*musicPlayingAtPush);
    EXPECT_FALSE(music->playback().playing());

    // The video waits for its first tap.
    InlineVideo* video = screenVideo();
    ASSERT_TRUE(waitUntil([&] { return video->width() > 0 && video->isVisible(); }, 2000));
    EXPECT_EQ(video->controller(), nullptr);
    EXPECT_EQ(video->caption()->text(), "Beach");
    // The middle of a 16:9 picture: its height is width * 9/16, so half of it is width * 9/32. At
    // a width of 320 that is 90, half of 180. The width must be laid out first, hence the wait
    // above.
    QTest::mouseClick(video, Qt::LeftButton, {}, QPoint(video->width() / 2, video->width() * 9 / 32));
    ASSERT_TRUE(waitUntil([&] { return video->controller() && video->controller()->value().playing; }, 25000));
    EXPECT_FALSE(music->playback().playing());

    // Closing the screen releases the player; the music stays paused.
    QPointer<VideoPlayer> player = video->controller();
    stack->pop();
    // A QPointer turns null when its object is deleted, so this sees the release without touching
    // a dead player.
    ASSERT_TRUE(waitUntil([&] { return player.isNull(); }, 5000));
    // Leaves time for a late resume of the music to show itself.
    spin(200);
    EXPECT_FALSE(music->playback().playing());
}

TEST_F(VideoTabTest, SpaceOnTheVideoScreenStartsPausesAndPlaysTheVideo)
{
    // Without an active window the application has no focus widget, and the focus check below
    // would fail.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    tapRow(rowOf(QStringLiteral("Forest")));
    ASSERT_TRUE(waitUntil([&] { return screenVideo() != nullptr; }, 5000));
    InlineVideo* video = screenVideo();
    ASSERT_TRUE(waitUntil([&] { return video->isVisible(); }, 2000));
    // Typed into the window: the screen opened with the focus on itself, not on Back.
    EXPECT_EQ(QApplication::focusWidget(), stack->top()->widget());
    // Sent to the native window and not to the video, so the key takes the usual route through the
    // focus widget.
    const auto space = [&] { QTest::keyClick(window.windowHandle(), Qt::Key_Space); };
    space();
    ASSERT_TRUE(waitUntil([&] { return video->controller() && video->controller()->value().playing; }, 25000));
    space();
    EXPECT_TRUE(waitUntil([&] { return !video->controller()->value().playing; }, 5000));
    space();
    EXPECT_TRUE(waitUntil([&] { return video->controller()->value().playing; }, 5000));
    EXPECT_FALSE(music->playback().playing());
    stack->pop();
}

TEST_F(VideoTabTest, ADamagedVideoSaysSoUnderItsStartButtonAndTheMusicStaysPaused)
{
    playMusic();
    tapRow(rowOf(QStringLiteral("Broken")));
    ASSERT_TRUE(waitUntil([&] { return screenVideo() != nullptr; }, 5000));
    InlineVideo* video = screenVideo();
    ASSERT_TRUE(waitUntil([&] { return video->isVisible(); }, 2000));
    QTest::mouseClick(video, Qt::LeftButton, {}, QPoint(video->width() / 2, 10));
    ASSERT_TRUE(waitUntil([&] { return video->error().has_value(); }, 40000));
    // Only the start is compared, as the reason that follows varies.
    EXPECT_TRUE(video->caption()->text().startsWith("Could not play it: ")) << video->caption()->text().toStdString();
    EXPECT_TRUE(video->caption()->isVisible());
    EXPECT_FALSE(music->playback().playing());
}

TEST_F(VideoTabTest, AVideoWithoutAPathOrContentAddressGetsTheBanner)
{
    playMusic();
    const Song remote = Song::fromFile(QStringLiteral("Clip - Remote.mp4"), std::nullopt,
                                       QStringLiteral("https://example.invalid/remote.mp4"));
    ASSERT_FALSE(remote.path().has_value());
    // Called directly because this song is in no row that could be tapped.
    ASSERT_TRUE(awaitVoid(playVideoFullScreen(list(), *music, remote)));
    EXPECT_EQ(banner(), "This video cannot be played here.");
    EXPECT_EQ(stack->routes().size(), 1);
    EXPECT_TRUE(music->playback().playing()) << "nothing was opened, so the music goes on";

    // A content address stands in for a path and comes back unchanged; it is only looked up here,
    // not opened.
    const Song content = Song::fromFile(QStringLiteral("Clip - Phone.mp4"), std::nullopt,
                                        QStringLiteral("content://media/external/video/5"));
    EXPECT_EQ(videoAddress(content), QStringLiteral("content://media/external/video/5"));
}
