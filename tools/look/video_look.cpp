/*
 * Shows videos in the Videos tab, on their own screen, playing and in full screen, all over one
 * shared library of small clips. The screen entries put a music page on a navigation stack and
 * open one video over it. Their prepare steps then find the video widget through the top of that
 * stack, click it and wait for playback to get under way before changing its state. The player
 * backend is registered before the entries are handed out, so it is there when the first page is
 * made.
 */
#include "video_look.h"

#include "full_screen_video.h"
#include "inline_video.h"
#include "key_value_store.h"
#include "media_video_player.h"
#include "music_page.h"
#include "music_player.h"
#include "nav_stack.h"
#include "video_player.h"
#include "video_screen.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

namespace zedaz::look {

namespace {

// The limit is 15 seconds unless the caller gives another; running out of time is not reported.
void waitFor(const std::function<bool()>& done, int timeoutMs = 15000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A library with a song and three videos in two folders; lives until the tool ends.
MusicPlayer& library()
{
    static MusicPlayer* music = [] {
        // On the heap and not deleted, so the files stay in place for as long as the player may
        // read them.
        auto* folder = new QTemporaryDir;
        const QString root = folder->filePath(QStringLiteral("Music"));
        const char* const files[][2] = {
            {"tone440-40s.mp3", "Aurora Lane - Morning Light.mp3"},
            {"video-2s-320x180.mp4", "Clips/Test Pattern - Harbour at Dusk.mp4"},
            {"video-2s-320x180.webm", "Clips/Test Pattern - Forest Walk.webm"},
            {"video-0.05s-160x90.mp4", "Holiday 2024/Blink.mp4"},
        };
        for (const auto& file : files) {
            const QString target = QDir(root).filePath(QString::fromLatin1(file[1]));
            // Copying a file does not create folders, so "Clips" and "Holiday 2024" are made here.
            // mkpath() also succeeds when the folder exists, as it does for the second clip.
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(QStringLiteral(ZEDAZ_LOOK_AUDIO "/") + QString::fromLatin1(file[0]), target);
        }
        auto* store = new KeyValueStore(folder->filePath(QStringLiteral("look.sqlite")));
        store->setBoolean(QStringLiteral("music.getDevovEzezoSongs"), false);
        store->setTextList(QStringLiteral("music.folders"), {root});
        auto* player = new MusicPlayer(*store);
        bool loaded = false;
        [](MusicPlayer* p, bool* done) -> QCoro::Task<void> {
            auto load = p->load();
            co_await std::move(load);
            *done = true;
        }(player, &loaded);
        waitFor([&] { return loaded; });
        return player;
    }();
    return *music;
}

// Looks the video up by its title, the part of the file name after the dash. Without a match it
// returns a default-made Song, so the title here and the name in library() must change together.
Song harbour()
{
    for (const Song& video : library().views().videos()) {
        if (library().library().titleOf(video) == QStringLiteral("Harbour at Dusk"))
            return video;
    }
    return {};
}

// The home screen on a navigation stack, with the video's screen opened over it.
QWidget* videoScreen()
{
    auto* stack = new NavStack;
    auto* page = new MusicPage(library());
    page->setCurrentTab(MusicPage::videosTab);
    // The page goes on the stack before the video is opened from it. That leaves the video's
    // screen on top, where shownVideo() looks.
    stack->pushWidget(page, {QStringLiteral("music"), {}});
    playVideoFullScreen(page, library(), harbour());
    return stack;
}

InlineVideo* shownVideo(QWidget* shown)
{
    // findChild() searches below `shown` but not `shown` itself. videoScreen() returns the stack
    // itself, so the cast is what finds it there.
    auto* stack = shown->findChild<NavStack*>();
    if (!stack)
        stack = qobject_cast<NavStack*>(shown);
    // Null when there is no stack, when it is empty or when its top screen holds no video; callers
    // check for it.
    return stack && stack->top() ? stack->top()->widget()->findChild<InlineVideo*>() : nullptr;
}

// Taps the start button and lets the video play for a moment, then pauses it on a picture.
InlineVideo* startPlaying(QWidget* shown)
{
    InlineVideo* video = shownVideo(shown);
    if (!video)
        return nullptr;
    // Clicks at half the width, 20 pixels below the video's top edge.
    QTest::mouseClick(video, Qt::LeftButton, {}, QPoint(video->width() / 2, 20));
    // The controller is checked first because it may be null until the click has taken effect.
    // Waiting for the position to advance makes sure that a picture of the video is there and not
    // just its start.
    waitFor([&] { return video->controller() && video->controller()->value().position.count() > 700000; });
    // The video is still playing here, or has not started if the wait ran out; pausing is left to
    // the caller.
    return video;
}

} // namespace

std::vector<Entry> videoEntries()
{
    // Must come before any entry's make(), since those build the widgets that play video.
    registerDesktopVideoPlayer();
    return {
        {QStringLiteral("videos_tab"), QSize(900, 600),
         [] {
             auto* page = new MusicPage(library());
             page->setCurrentTab(MusicPage::videosTab);
             return page;
         }},
        {QStringLiteral("video_screen"), QSize(900, 600), [] { return videoScreen(); }},
        {QStringLiteral("video_playing"), QSize(900, 720), [] { return videoScreen(); },
         [](QWidget* shown) -> QWidget* {
             // Toggling a playing video pauses it, so the picture holds still while the tool waits
             // before capturing.
             if (InlineVideo* video = startPlaying(shown))
                 video->toggle();
             return nullptr;
         }},
        {QStringLiteral("video_playing_narrow"), QSize(280, 600), [] { return videoScreen(); },
         [](QWidget* shown) -> QWidget* {
             // Not toggled here, so the video goes on playing until the picture is taken.
             startPlaying(shown);
             return nullptr;
         }},
        {QStringLiteral("video_full_screen"), QSize(1280, 720), [] { return videoScreen(); },
         [](QWidget* shown) -> QWidget* {
             // Full screen is entered only once the video plays. The null returned below means
             // that the frame is captured, as for the other entries.
             if (InlineVideo* video = startPlaying(shown))
                 video->fullScreen();
             return nullptr;
         }},
    };
}

} // namespace zedaz::look
