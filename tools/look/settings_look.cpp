/*
 * Builds the music settings page over prepared libraries, to picture its cards in different
 * states. Most entries share one small library that is set up once; the loudness entries also use
 * libraries with levelling on, one fully measured and one still being measured. Which cards are
 * open, the permissions card and the access platform are process-wide state, so they are set
 * before a page is constructed, and the last two are put back straight after. Scrolling and
 * pressing wait for the prepare step, when the page has been shown and has a size.
 */
#include "settings_look.h"

#include "app_permissions.h"
#include "key_value_store.h"
#include "loudness_card.h"
#include "music_player.h"
#include "music_settings_page.h"
#include "zedaz_fold_card.h"
#include "zedaz_folds.h"
#include "zedaz_slider.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

namespace zedaz::look {

namespace {

// Blocks on the event loop until the task has finished, for five seconds at most; after that the
// caller carries on without being told.
void runToEnd(QCoro::Task<void> task)
{
    // Owned jointly with the coroutine, which may outlast this call after a timeout and still sets
    // the flag then.
    auto finished = std::make_shared<bool>(false);
    auto runner = [](QCoro::Task<void> t, std::shared_ptr<bool> flag) -> QCoro::Task<void> {
        co_await std::move(t);
        *flag = true;
    };
    runner(std::move(task), finished);
    QElapsedTimer clock;
    clock.start();
    while (!*finished && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The platform of a phone that has not been given access to the user's music yet.
class NotYetAllowed final : public ZedazAccessPlatform {
public:
    // Gives different answers per access, so one card shows the denied, not asked and allowed
    // states together.
    ZedazAccessState state(ZedazAccess access) const override
    {
        switch (access) {
        case ZedazAccess::music:
            return ZedazAccessState::denied;
        case ZedazAccess::photos:
            return ZedazAccessState::allowed;
        case ZedazAccess::notifications:
            return ZedazAccessState::notAsked;
        case ZedazAccess::doNotDisturb:
            return ZedazAccessState::allowed;
        }
        // Reached only by a value that none of the cases names.
        return ZedazAccessState::unavailable;
    }
    // Asking changes nothing: it finishes at once with the same answer as state(), so a denied
    // access stays denied.
    QCoro::Task<ZedazAccessState> request(ZedazAccess access) override { co_return state(access); }
};

// A library with two music folders, three excluded folders and three removed songs, the
// equaliser on "Rock" and amplify at 3 dB. Lives until the tool ends.
MusicPlayer& library()
{
    // The lambda runs once, on the first call, and its result is reused by every later page in
    // both themes. What a page changes in this player is therefore still changed for the next.
    static MusicPlayer* music = [] {
        static QTemporaryDir folder;
        const QString songs = folder.filePath(QStringLiteral("Music"));
        const QString more = folder.filePath(QStringLiteral("Downloads/Albums"));
        QDir().mkpath(songs);
        QDir().mkpath(more);
        const char* const names[][2] = {
            {"tone440-2s-44k-stereo.mp3", "Aurora Lane - Morning Light.mp3"},
            {"tone440-2s-44k-stereo.flac", "Mira Solen - Paper Boats.flac"},
            {"tone1000-2s-48k-mono.wav", "Northbound - Long Way Home.wav"},
            {"tone440-2s-44k-stereo.ogg", "Recording 2024-03-01.ogg"},
        };
        for (const auto& name : names)
            QFile::copy(QStringLiteral(ZEDAZ_LOOK_AUDIO "/") + QString::fromLatin1(name[0]),
                        QDir(songs).filePath(QString::fromLatin1(name[1])));
        auto* store = new KeyValueStore(folder.filePath(QStringLiteral("settings-look.sqlite")));
        store->setBoolean(QStringLiteral("music.getDevovEzezoSongs"), true);
        store->setTextList(QStringLiteral("music.folders"), {QDir::toNativeSeparators(songs), QDir::toNativeSeparators(more)});
        // Just text for the list of excluded folders; these paths are not created here.
        store->setTextList(QStringLiteral("music.excluded"),
                           {QStringLiteral("/home/listener/Music/Ringtones"), QStringLiteral("/home/listener/Recordings"),
                            QStringLiteral("/media/card/WhatsApp/Media/WhatsApp Voice Notes/2024/Week 12")});
        auto* player = new MusicPlayer(*store);
        // The switch shows on, but nothing is fetched: the look needs no network.
        player->setCatalog(QUrl(QStringLiteral("https://catalog.zoriz-edevi.example")), folder.filePath("support"));
        runToEnd(player->load());
        for (const Song& song : player->views().songs())
            if (song.title() != QStringLiteral("Long Way Home"))
                runToEnd(player->removeFromLibrary(song));
        runToEnd(player->setEqualizer({450, 300, -100, -200, 0, 250, 400, 450}, true));
        // 300 stands for 3 dB, so the value counts hundredths of a decibel.
        runToEnd(player->setAmplify(300));
        return player;
    }();
    return *music;
}

// Returns when done() holds or the time is up, without saying which.
void waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A library of `copies` copies of a fixture with levelling on, per album at -16 LUFS: loaded,
// its measuring started. Lives until the tool ends.
MusicPlayer* levelledLibrary(const char* fixture, int copies)
{
    // One scratch directory serves all calls, and the counter gives each call a folder of its own:
    // library-1, library-2 and so on. Songs and settings of two libraries never mix.
    static QTemporaryDir folder;
    static int made = 0;
    const QString songs = folder.filePath(QStringLiteral("library-%1").arg(++made));
    QDir().mkpath(songs);
    // Numbers are padded to two digits, "Track 01" to "Track 80". The copies are named .mp3
    // whatever the fixture is, so pass an MP3.
    for (int i = 1; i <= copies; ++i)
        QFile::copy(QStringLiteral(ZEDAZ_LOOK_AUDIO "/") + QLatin1String(fixture),
                    QDir(songs).filePath(QStringLiteral("Northbound - Track %1.mp3").arg(i, 2, 10, QLatin1Char('0'))));
    // Beside the song folder rather than in it, for example library-1.sqlite next to library-1.
    auto* store = new KeyValueStore(songs + QStringLiteral(".sqlite"));
    store->setBoolean(QStringLiteral("music.getDevovEzezoSongs"), false);
    store->setTextList(QStringLiteral("music.folders"), {songs});
    store->setBoolean(QStringLiteral("music.levelOn"), true);
    store->setBoolean(QStringLiteral("music.levelPerAlbum"), true);
    store->setInteger(QStringLiteral("music.levelTarget"), -16);
    auto* player = new MusicPlayer(*store);
    // Waits for loading only. Measuring may still be going on at return, so callers wait for the
    // state they need.
    runToEnd(player->load());
    return player;
}

// The settings screen over `music` with every card open, scrolled to the Loudness card.
Entry loudnessEntry(const char* name, std::function<MusicPlayer&()> music)
{
    // Takes a function rather than a player, so that the library is built when the picture is due
    // and not while the list is made. It also lets measuringLibrary() give each picture a fresh
    // one.
    return {name, {720, 720},
            [music] {
                for (const QString& id : MusicSettingsPage::foldIds())
                    ZedazFolds::set(id, true);
                return new MusicSettingsPage(music());
            },
            [](QWidget* shown) -> QWidget* {
                auto* page = static_cast<MusicSettingsPage*>(shown);
                // Lets pending layout work finish first, so the card has its final position when
                // the page scrolls to it. The second call carries out what the scrolling set off.
                QCoreApplication::processEvents();
                page->scrollArea()->ensureWidgetVisible(page->loudnessCard(), 0, 16);
                QCoreApplication::processEvents();
                return nullptr;
            }};
}

QWidget* settingsScreen(bool withPermissions)
{
    for (const QString& id : MusicSettingsPage::foldIds())
        ZedazFolds::set(id, true);
    // This card's fold is opened by its own id, in addition to those that foldIds() lists.
    ZedazFolds::set(QStringLiteral("mediaplayer.settings.permissions"), true);
    if (withPermissions) {
        // The platform and the card have to be in place before the page below is constructed.
        ZedazAccessPlatform::install(std::make_unique<NotYetAllowed>());
        installAppPermissionsCard();
    }
    auto* page = new MusicSettingsPage(library());
    // Both resets undo process-wide state as soon as the page is built; otherwise entries made
    // later, such as those of the dark pass, would start with the permissions card too.
    MusicSettingsPage::setPermissionsCard({});
    ZedazAccessPlatform::install(nullptr);
    return page;
}

} // namespace

MusicPlayer& measuringLibrary()
{
    // A new one for each picture, its measuring just begun: many long songs, so it still goes on
    // while the picture is drawn.
    MusicPlayer* player = levelledLibrary("tone440-40s.mp3", 80);
    // Progress has a value once measuring has begun. The wait ends after ten seconds even if it
    // has not.
    waitFor([player] { return player->levelling().progress().has_value(); }, 10000);
    return *player;
}

std::vector<Entry> settingsEntries()
{
    return {
        loudnessEntry("music_settings_loudness_off", [] () -> MusicPlayer& { return library(); }),
        loudnessEntry("music_settings_loudness_on", [] () -> MusicPlayer& {
            // Kept in a static, unlike the library still being measured: a finished one looks the
            // same in both themes, so it is built and measured once.
            static MusicPlayer* music = [] {
                MusicPlayer* player = levelledLibrary("tone440-2s-44k-stereo.mp3", 3);
                waitFor([player] { return !player->levelling().progress() && !player->follower().reading(); }, 10000);
                return player;
            }();
            return *music;
        }),
        loudnessEntry("music_settings_loudness_measuring", measuringLibrary),
        {"music_settings", {720, 2460}, [] { return settingsScreen(false); }},
        {"music_settings_top", {720, 720}, [] { return settingsScreen(false); }},
        {"music_settings_permissions", {720, 900}, [] { return settingsScreen(true); }},
        {"music_settings_slider_drag", {720, 720}, [] { return settingsScreen(false); },
         [](QWidget* shown) -> QWidget* {
             auto* page = static_cast<MusicSettingsPage*>(shown);
             page->scrollArea()->ensureWidgetVisible(page->amplifyCard(), 0, 40);
             QCoreApplication::processEvents();
             // The thumb held down: the value bubble shows.
             ZedazSlider* slider = page->amplifySlider();
             // The x where the thumb stands for 600, which is 6 dB in the slider's hundredths, at
             // half the slider's height.
             const QPoint at(qRound(slider->thumbX(600)), slider->height() / 2);
             QMouseEvent press(QEvent::MouseButtonPress, at, slider->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                               Qt::NoModifier);
             // Only the press is sent, with no release, so the slider is still held when the
             // picture is taken.
             QCoreApplication::sendEvent(slider, &press);
             return nullptr;
         }},
    };
}

} // namespace zedaz::look
