// The full player and its song sound panel over a real service playing real files: opening
// from the now-playing bar, following the current song, the up-next line, the empty sheet,
// "Show queue" in both places, the per-song amplify and equaliser and their edge cases, and
// the queue sheet following the window's height.
#include "page_test_support.h"

#include "art_tile.h"
#include "audio_engine.h"
#include "full_player.h"
#include "music_button.h"
#include "music_page.h"
#include "now_playing_bar.h"
#include "sound_pill.h"
#include "sound_slider.h"
#include "song_sound_panel.h"
#include "hints_view.h"
#include "icon_button.h"
#include "transport_controls.h"
#include "volume_row.h"
#include "zedaz_app_bar.h"
#include "zedaz_hints.h"
#include "zedaz_modal_route.h"
#include "zedaz_switch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

#include <cmath>

using namespace zedaz;
using namespace zedaz::test;
using namespace std::chrono_literals;

namespace {

// Sets up a real player over copied files and finds the widgets that the tests work on. The
// helpers that return a value report failures with EXPECT, so a test goes on after them and
// asserts for itself what it can't do without.
class FullPlayerTest : public PageTest {
protected:
    // Songs A, B and C by one band, in title order.
    MusicPlayer& threeSongs(const QString& songSound = QString())
    {
        // Apple lasts 40 seconds and the other two 2 seconds, so a test that starts at index 0 has
        // time to look before the queue moves on by itself.
        addSong(QStringLiteral("tone440-40s.mp3"), QStringLiteral("Band - Apple.mp3"));
        addSong(QStringLiteral("tone440-2s-44k-stereo.wav"), QStringLiteral("Band - Berry.wav"));
        addSong(QStringLiteral("tone440-2s-44k-stereo.ogg"), QStringLiteral("Band - Cherry.ogg"));
        MusicPlayer& player = newPlayer();
        if (!songSound.isEmpty()) {
            // Written before load(), which reads the stored settings. The store lives in this
            // block alone, so it is gone again before the player loads.
            KeyValueStore store(storeFolder.filePath(QStringLiteral("settings.sqlite")));
            store.setText(QStringLiteral("music.songSound"), songSound);
        }
        EXPECT_TRUE(awaitVoid(player.load()));
        return player;
    }

    // The order behind the indexes used in the tests: 0 is Apple, 1 is Berry and 2 is Cherry.
    static QList<Song> sorted(const MusicPlayer& player)
    {
        return player.views().arranged(player.views().musicSongs(), SongOrder::title, QString());
    }

    // A now-playing bar alone at the foot of the window, on no music page.
    NowPlayingBar* bareBar(MusicPlayer& player)
    {
        // The window owns the bar as its parent, so no test deletes it. Its place is set by hand,
        // as there is no layout, and doesn't follow a later resize of the window.
        auto* bar = new NowPlayingBar(player, &window);
        bar->setGeometry(0, window.height() - bar->sizeHint().height(), window.width(), bar->sizeHint().height());
        window.show();
        return bar;
    }

    MusicPage* musicPage(MusicPlayer& player)
    {
        auto* page = new MusicPage(player, &window);
        page->resize(window.size());
        window.show();
        return page;
    }

    // The full player that is open (not closing), once it is there.
    FullPlayer* opened()
    {
        // Returns null if no player opens in time, so callers assert the result before they use
        // it. The result of waitUntil() isn't needed, as `found` says the same.
        FullPlayer* found = nullptr;
        waitUntil([&] {
            // Cleared on each poll, so that a player which has closed since the last one isn't
            // returned.
            found = nullptr;
            for (FullPlayer* player : window.findChildren<FullPlayer*>()) {
                // A closed route can stay visible while it slides away, so being visible isn't
                // enough.
                if (player->isVisible() && !ZedazModalRoute::of(player)->closed())
                    found = player;
            }
            return found != nullptr;
        }, 3000);
        return found;
    }

    // The sheet is the direct parent of its content. The tests measure heights on the sheet, since
    // that is what grows and shrinks.
    static QWidget* sheetOf(QWidget* content) { return content->parentWidget(); }

    // Unfolds the panel by tapping its header.
    static SongSoundPanel* unfold(FullPlayer* full)
    {
        // Waits for ready() as well, because the band sliders depend on the equaliser's
        // description, which arrives on its own time after unfolding.
        SongSoundPanel* panel = full->soundPanel();
        QTest::mouseClick(panel->header(), Qt::LeftButton);
        EXPECT_TRUE(panel->unfolded());
        EXPECT_TRUE(waitUntil([&] { return panel->ready(); }, 3000));
        return panel;
    }

    // Presses a slider at the point for `value` and lets it go there.
    static void slideTo(SoundSlider* slider, int value)
    {
        // The point is rounded to a whole pixel, so the slider may land beside `value`. Tests
        // therefore read the slider back or allow a tolerance, such as 10 around 900.
        const QPoint at = slider->thumbCentre(value).toPoint();
        QTest::mousePress(slider, Qt::LeftButton, {}, at);
        QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
    }
};

// Holds an answer back until it is opened.
class Gate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The signal goes out on a later turn of the event loop, not inside this call, so the caller
    // must run the loop (waitUntil or spin) for the answer to come.
    void open() { QTimer::singleShot(0, this, &Gate::opened); }
signals:
    void opened();
};

// Hands out the real equaliser description once `gate` opens.
QCoro::Task<EqualizerInfo> afterGate(QPointer<Gate> gate, MusicPlayer* music)
{
    // Both parameters are taken by value, so they live in the coroutine while it waits. The
    // QPointer is null if the gate is already gone, and then there is nothing to wait for. The
    // player is a plain pointer and must outlive the task.
    if (gate) {
        auto fired = qCoro(gate.data(), &Gate::opened);
        co_await std::move(fired);
    }
    // Asked for after the gate has opened, so until then the panel has no description at all.
    auto info = music->equalizerInfo();
    co_return co_await std::move(info);
}

} // namespace

TEST_F(FullPlayerTest, OpensFromTheBarAndFollowsTheCurrentSong)
{
    MusicPlayer& player = threeSongs();
    ASSERT_TRUE(awaitVoid(player.playQueue(sorted(player), 0)));
    MusicPage* page = musicPage(player);
    NowPlayingBar* bar = page->nowPlayingBar();
    ASSERT_TRUE(bar->isVisible());

    QTest::mouseClick(bar->handle(), Qt::LeftButton);
    FullPlayer* full = opened();
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->shownTitle(), QStringLiteral("Apple"));
    // The second half comes from albumOrUnknown(), so the line has its text even for a file that
    // names no album.
    EXPECT_EQ(full->shownSubtitle(), QStringLiteral("Band · ") + player.queue().current()->albumOrUnknown());
    EXPECT_EQ(full->art()->song().id(), player.queue().current()->id());
    EXPECT_TRUE(full->controls()->big());
    EXPECT_NE(full->controls()->control(QStringLiteral("Shuffle the queue")), nullptr);

    // The title, the art and the sound panel must all have moved on by the time next() is done;
    // nothing waits for them here.
    ASSERT_TRUE(awaitVoid(player.next()));
    EXPECT_EQ(full->shownTitle(), QStringLiteral("Berry"));
    EXPECT_EQ(full->art()->song().id(), player.queue().current()->id());
    EXPECT_EQ(full->soundPanel()->song().id(), player.queue().current()->id());
}

TEST_F(FullPlayerTest, UpNextLineInItsThreeForms)
{
    // The number counts the songs after the current one and the text is the title of the first of
    // them. That one is named, so 2 gives "and 1 more".
    EXPECT_EQ(FullPlayer::upNextText(0, QString()), QStringLiteral("Nothing up next"));
    EXPECT_EQ(FullPlayer::upNextText(1, QStringLiteral("Berry")), QStringLiteral("Up next: Berry"));
    EXPECT_EQ(FullPlayer::upNextText(2, QStringLiteral("Berry")), QStringLiteral("Up next: Berry and 1 more"));

    MusicPlayer& player = threeSongs();
    const QList<Song> songs = sorted(player);
    ASSERT_TRUE(awaitVoid(player.playQueue(songs, 0)));
    // The line shows the title read from the file, not one given with Rename.
    ASSERT_TRUE(awaitVoid(player.renameTitle(songs[1], QStringLiteral("Renamed"))));
    // The player is opened from a bar without a music page; the up-next line doesn't depend on the
    // page.
    bareBar(player)->openPlayer();
    FullPlayer* full = opened();
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->upNextLine(), QStringLiteral("Up next: Berry and 1 more"));
    ASSERT_TRUE(awaitVoid(player.jumpTo(1)));
    // The same renamed song now shows its new name as the title, although the up-next line called
    // it Berry while it was waiting.
    EXPECT_EQ(full->shownTitle(), QStringLiteral("Renamed"));
    EXPECT_EQ(full->upNextLine(), QStringLiteral("Up next: Cherry"));
    ASSERT_TRUE(awaitVoid(player.jumpTo(2)));
    EXPECT_EQ(full->upNextLine(), QStringLiteral("Nothing up next"));
}

TEST_F(FullPlayerTest, EmptyingTheQueueShrinksTheSheetTo120Pixels)
{
    MusicPlayer& player = threeSongs();
    ASSERT_TRUE(awaitVoid(player.playQueue(sorted(player), 0)));
    bareBar(player)->openPlayer();
    FullPlayer* full = opened();
    ASSERT_NE(full, nullptr);
    // Wait until the sheet has grown tall first. It may pass through small heights while opening,
    // and one of those could be taken for the shrunken sheet.
    ASSERT_TRUE(waitUntil([&] { return sheetOf(full)->height() > 400; }, 3000));

    ASSERT_TRUE(awaitVoid(player.stop()));
    EXPECT_TRUE(full->isEmpty());
    // The content is empty at once, but the height is polled because the sheet takes time to reach
    // it.
    EXPECT_TRUE(waitUntil([&] { return sheetOf(full)->height() == FullPlayer::emptyHeight; }, 3000))
        << sheetOf(full)->height();

    // A new song fills it again.
    ASSERT_TRUE(awaitVoid(player.playQueue(sorted(player), 2)));
    EXPECT_FALSE(full->isEmpty());
    EXPECT_EQ(full->shownTitle(), QStringLiteral("Cherry"));
    EXPECT_TRUE(waitUntil([&] { return sheetOf(full)->height() > 400; }, 3000));
}

TEST_F(FullPlayerTest, ShowQueueSwitchesToTheQueueTabOnTheMusicPage)
{
    MusicPlayer& player = threeSongs();
    ASSERT_TRUE(awaitVoid(player.playQueue(sorted(player), 0)));
    MusicPage* page = musicPage(player);
    // Starts on another tab, so that the change to the queue tab can be seen.
    page->setCurrentTab(MusicPage::songsTab);
    page->nowPlayingBar()->openPlayer();
    FullPlayer* full = opened();
    ASSERT_NE(full, nullptr);

    QTest::mouseClick(full->showQueueButton(), Qt::LeftButton);
    EXPECT_EQ(page->currentTab(), MusicPage::queueTab);
    EXPECT_TRUE(ZedazModalRoute::of(full)->closed());
    // Gives a queue sheet the time it would need to appear; looking at once would prove nothing
    // about its absence.
    spin(400);
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("queueSheet")), nullptr);
}

TEST_F(FullPlayerTest, ShowQueueElsewhereOpensTheQueueSheet)
{
    MusicPlayer& player = threeSongs();
    ASSERT_TRUE(awaitVoid(player.playQueue(sorted(player), 0)));
    bareBar(player)->openPlayer();
    FullPlayer* full = opened();
    ASSERT_NE(full, nullptr);

    QTest::mouseClick(full->showQueueButton(), Qt::LeftButton);
    EXPECT_TRUE(ZedazModalRoute::of(full)->closed());
    QWidget* sheet = nullptr;
    // The assignment inside the condition keeps the sheet that was found. It is looked up by
    // object name, the same one that must be missing in the test above.
    ASSERT_TRUE(waitUntil([&] { return (sheet = window.findChild<QWidget*>(QStringLiteral("queueSheet"))) != nullptr; }, 3000));

    // The queue sheet is 0.7 of the window's height and follows it.
    EXPECT_TRUE(waitUntil([&] { return sheet->height() == qRound(window.height() * 0.7); }, 3000)) << sheet->height();
    // 0.7 of 600 is 420. The width stays as it is, so the height alone causes the change.
    window.resize(window.width(), 600);
    EXPECT_TRUE(waitUntil([&] { return sheet->height() == 420; }, 3000)) << sheet->height();
}

TEST_F(FullPlayerTest, AmplifyGivesTheSongItsOwnSettingsAndResetGivesThemBack)
{
    MusicPlayer& player = threeSongs();
    // The global settings differ from their defaults, so the panel can be seen to start from them
    // and to come back to them. Levels are in hundredths of a decibel: 300 is shown as "+3 dB".
    ASSERT_TRUE(awaitVoid(player.setAmplify(300)));
    ASSERT_TRUE(awaitVoid(player.setEqualizer({100, 200, 300, 400, 500, 600, 700, 800}, true)));
    ASSERT_TRUE(awaitVoid(player.playQueue(sorted(player), 0)));
    bareBar(player)->openPlayer();
    FullPlayer* full = opened();
    ASSERT_NE(full, nullptr);
    SongSoundPanel* panel = unfold(full);
    const Song song = *player.queue().current();
    EXPECT_EQ(panel->title(), QStringLiteral("Equalizer & Amplify"));
    // The song has no settings of its own yet, so there is nothing to reset and the panel shows
    // the global values.
    EXPECT_FALSE(panel->resetButton()->isVisible());
    EXPECT_EQ(panel->amplifySlider()->value(), 300);
    EXPECT_EQ(panel->amplifyValue()->text(), QStringLiteral("+3 dB"));
    EXPECT_TRUE(panel->equalizerSwitch()->isChecked());
    EXPECT_EQ(panel->bandSliders().value(7)->value(), 800);

    slideTo(panel->amplifySlider(), 900);
    EXPECT_TRUE(player.sound().hasOwnSound(song));
    // Compared with the slider's own value and not with 900, since the press lands on a whole
    // pixel.
    EXPECT_EQ(player.sound().soundFor(song).amplifyMb, panel->amplifySlider()->value());
    EXPECT_NEAR(panel->amplifySlider()->value(), 900, 10);
    EXPECT_EQ(panel->title(), QStringLiteral("Equalizer & Amplify (saved for this song)"));
    EXPECT_TRUE(panel->resetButton()->isVisible());
    EXPECT_EQ(player.sound().amplifyMb(), 300) << "the global setting stays";

    // The reset drops the song's own settings and doesn't write the global ones into it, so
    // hasOwnSound() is false while amplify shows 300 and the first band 100 again.
    QTest::mouseClick(panel->resetButton(), Qt::LeftButton);
    EXPECT_FALSE(player.sound().hasOwnSound(song));
    EXPECT_EQ(panel->title(), QStringLiteral("Equalizer & Amplify"));
    EXPECT_FALSE(panel->resetButton()->isVisible());
    EXPECT_EQ(panel->amplifySlider()->value(), 300);
    EXPECT_EQ(panel->amplifyValue()->text(), QStringLiteral("+3 dB"));
    EXPECT_EQ(panel->bandSliders().value(0)->value(), 100);
}

// The panel's line about the song's levelling: hidden while levelling is off, "Not measured
// yet" until the song's loudness is found, then its gain.
TEST_F(FullPlayerTest, TheLevellingLineShowsTheSongsGainOnceItIsMeasured)
{
    MusicPlayer& player = threeSongs();
    ASSERT_TRUE(awaitVoid(player.playQueue(sorted(player), 0)));
    bareBar(player)->openPlayer();
    FullPlayer* full = opened();
    ASSERT_NE(full, nullptr);
    SongSoundPanel* panel = unfold(full);
    EXPECT_FALSE(panel->levelLine()->isVisible());

    ASSERT_TRUE(awaitVoid(player.setLevelOn(true)));
    EXPECT_TRUE(panel->levelLine()->isVisible());
    // Either text is right here: the measuring runs on its own thread and may already be done with
    // this song.
    EXPECT_TRUE(panel->levelLine()->text() == QStringLiteral("Not measured yet")
                || panel->levelLine()->text().startsWith(QStringLiteral("Levelled ")));
    // The measuring thread yields to everything else, the other tests too.
    ASSERT_TRUE(waitUntil([&] { return player.levelling().levelOf(*player.queue().current()).state == Levelling::Level::State::levelled; },
                          120000));
    // Lets the panel take up the result, since the wait above watched the player and not the
    // panel's text.
    spin(50);
    EXPECT_EQ(panel->levelLine()->text(), SongSoundPanel::levelText(player.levelling().levelOf(*player.queue().current())));
    EXPECT_TRUE(panel->levelLine()->text().startsWith(QStringLiteral("Levelled ")));
    ASSERT_TRUE(awaitVoid(player.setLevelOn(false)));
    EXPECT_FALSE(panel->levelLine()->isVisible());
}

TEST(SongSoundPanelTexts, LevellingLine)
{
    using State = Levelling::Level::State;
    // Gains are in hundredths of a decibel, shown with one decimal: -420 becomes 4.2 behind a true
    // minus sign (U+2212), not a hyphen. -4 would round to zero, so it has no sign. The -600 of
    // the two unmeasured states must not show up in the text.
    const std::pair<Levelling::Level, const char*> cases[] = {
        {{State::levelled, -420}, "Levelled \u22124.2 dB"}, {{State::levelled, 350}, "Levelled +3.5 dB"},
        {{State::levelled, 0}, "Levelled 0.0 dB"},          {{State::levelled, -4}, "Levelled 0.0 dB"},
        {{State::notYet, -600}, "Not measured yet"},        {{State::notMeasured, -600}, "Not measured"},
        {{State::off, 0}, ""},
    };
    for (const auto& [level, text] : cases)
        EXPECT_EQ(SongSoundPanel::levelText(level), QString::fromUtf8(text)) << text;
}

TEST_F(FullPlayerTest, BandsShowStoredLevelsWithinTheRangeAndZeroWhereNoneIsStored)
{
    // Apple's own levels: three entries, the first two outside -1200..1200.
    const QString apple = QDir(music()).filePath(QStringLiteral("Band - Apple.mp3"));
    // The entry is found by the file's full path, so the path here must be the one under which the
    // song is scanned. "on" is the equaliser switch, "l" the band levels and "a" the amplify
    // value.
    MusicPlayer& player = threeSongs(
        QStringLiteral("{\"%1\":{\"on\":true,\"l\":[1500,-2000,250],\"a\":0}}").arg(apple));
    ASSERT_TRUE(awaitVoid(player.playQueue(sorted(player), 0)));
    // The description was asked for before: the panel gets the kept one, whole.
    ASSERT_TRUE(await(player.equalizerInfo()));
    bareBar(player)->openPlayer();
    FullPlayer* full = opened();
    ASSERT_NE(full, nullptr);
    SongSoundPanel* panel = unfold(full);
    // Asserted, because the loop below indexes eight sliders, levels and labels.
    ASSERT_EQ(panel->bandSliders().size(), 8);
    EXPECT_TRUE(panel->bandSliders()[0]->isVisible());
    EXPECT_EQ(panel->amplifyValue()->text(), QStringLiteral("Off"));

    // The slider is held within -1200..1200 while the text gives the stored level in whole
    // decibels: 1500 stands at 1200 but reads "15". 250 is 2.5 dB and reads "3". The five bands
    // without a stored level show 0.
    const struct {
        int slider;
        const char* level;
        const char* label;
    } bands[] = {
        {1200, "15", "63"}, {-1200, "-20", "160"}, {250, "3", "400"}, {0, "0", "1k"},
        {0, "0", "2.5k"},   {0, "0", "6.3k"},      {0, "0", "12k"},   {0, "0", "16k"},
    };
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(panel->bandSliders()[i]->value(), bands[i].slider);
        EXPECT_EQ(panel->bandLevels()[i]->text(), QString::fromLatin1(bands[i].level));
        EXPECT_EQ(panel->bandLabels()[i]->text(), QString::fromLatin1(bands[i].label));
    }
    // The stored levels are kept as they are, even outside the slider's range, and are filled up
    // with zeros to one per band.
    EXPECT_EQ(panel->levels(), (QList<int>{1500, -2000, 250, 0, 0, 0, 0, 0}));

    // Frequencies between whole kilohertz keep one decimal.
    EXPECT_EQ(SongSoundPanel::frequencyLabel(999), QStringLiteral("999"));
    // 1050 is 1.05 kilohertz, which is rounded up to 1.1.
    EXPECT_EQ(SongSoundPanel::frequencyLabel(1050), QStringLiteral("1.1k"));

    // The presets and "Flat".
    QStringList pills;
    for (SoundPill* pill : panel->pills())
        pills.append(pill->text());
    EXPECT_EQ(pills, (QStringList{"Bass boost", "Treble boost", "Vocal", "Rock", "Pop", "Classical", "Loudness", "Flat"}));
    const Song song = *player.queue().current();
    // Bass boost gives the first band 600 and the second 450.
    QTest::mouseClick(panel->pills()[0], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return player.sound().soundFor(song).levels.value(0) == 600; }, 3000));
    EXPECT_EQ(panel->bandSliders()[1]->value(), 450);
    QTest::mouseClick(panel->pills().constLast(), Qt::LeftButton);
    // "Flat" stores a full list of eight zeros for the song; the list is neither emptied nor
    // shortened.
    EXPECT_EQ(player.sound().soundFor(song).levels, QList<int>(8, 0));
}

TEST_F(FullPlayerTest, ABandMoveIsHeardAtOnceWhileTheSongPlays)
{
    MusicPlayer& player = threeSongs();
    ASSERT_TRUE(awaitVoid(player.playQueue(sorted(player), 0))); // Apple, an MP3 on the engine
    // The song must be running on the engine before a band is moved, or the engine's equaliser
    // would tell nothing about a playing song.
    ASSERT_TRUE(waitUntil([&] { return player.playback().playing() && player.playback().duration() > 0ms; }));
    bareBar(player)->openPlayer();
    FullPlayer* full = opened();
    ASSERT_NE(full, nullptr);
    SongSoundPanel* panel = unfold(full);
    // The band area stays hidden while the equaliser is off, so it has to be switched on before a
    // band slider can be pressed.
    EXPECT_FALSE(panel->equalizerArea()->isVisible());
    QTest::mouseClick(panel->equalizerSwitch(), Qt::LeftButton);
    ASSERT_TRUE(player.sound().soundFor(*player.queue().current()).on);
    ASSERT_TRUE(panel->equalizerArea()->isVisible());

    // No event loop runs between the move and the look at the engine's band.
    SoundSlider* band = panel->bandSliders()[2];
    slideTo(band, 600);
    // The level the press really gave, which may be some steps away from 600. The checks below use
    // this one.
    const int level = band->value();
    EXPECT_NEAR(level, 600, 30);
    EXPECT_EQ(player.sound().soundFor(*player.queue().current()).levels.value(2), level);
    // Hundredths of a decibel to an amplitude factor: dB / 20 is level / 2000. A level of 600 is 6
    // dB, and 10^0.3 is about 2.0.
    const float expected = float(std::pow(10.0, level / 2000.0));
    EXPECT_NEAR(audio::Engine::instance().equalizer().bandGain(2), expected, 1e-4);
}

TEST_F(FullPlayerTest, AnM4aSongPlaysOnTheEngineAndShowsItsControls)
{
    addSong(QStringLiteral("tone440-2s.m4a"), QStringLiteral("Band - Plum.m4a"));
    MusicPlayer& player = loadedPlayer();
    ASSERT_EQ(player.views().musicSongs().size(), 1);
    // On the stack although the window is its parent: the panel is destroyed at the end of the
    // test, before the window, and takes itself off the window's children.
    SongSoundPanel panel(player, player.views().musicSongs().constFirst(), &window);
    window.show();
    panel.show();
    panel.setUnfolded(true);
    // Nothing has been played here, so the controls must show without waiting for the engine to
    // try the file.
    EXPECT_FALSE(panel.unsupportedText()->isVisible());
    EXPECT_TRUE(panel.controls()->isVisible());
}

// Only a file our engine could not open (here one without an audio stream, which the platform
// player takes) shows the sentence, in the Part's words.
TEST_F(FullPlayerTest, ASongOurEngineCannotOpenShowsOnlyTheSentence)
{
    addSong(QStringLiteral("no-audio-2s.m4a"), QStringLiteral("Band - Plum.m4a"));
    MusicPlayer& player = loadedPlayer();
    ASSERT_EQ(player.views().musicSongs().size(), 1);
    const Song song = player.views().musicSongs().constFirst();
    SongSoundPanel panel(player, song, &window);
    window.show();
    panel.show();
    panel.setUnfolded(true);
    EXPECT_FALSE(panel.unsupportedText()->isVisible()) << "not before our engine has tried it";
    // Playing is what makes the engine try the file. The limit is longer than usual, as the engine
    // has to give up first and the platform player then has to take over.
    ASSERT_TRUE(awaitVoid(player.playQueue({song}, 0), 25000));
    EXPECT_FALSE(player.soundSettingsWorkFor(song));
    EXPECT_TRUE(waitUntil([&] { return panel.unsupportedText()->isVisible(); }));
    EXPECT_EQ(panel.unsupportedText()->text(),
              QStringLiteral("The equalizer and Amplify work with MP3, FLAC, OGG and WAV files. This one plays "
                             "without them."));
    // The controls and the reset button make way for the sentence, as their settings would have no
    // effect on this file.
    EXPECT_FALSE(panel.controls()->isVisible());
    EXPECT_FALSE(panel.resetButton()->isVisible());
    awaitVoid(player.stop());
}

TEST_F(FullPlayerTest, UntilTheDescriptionArrivesAmplifyWorksAndALateAnswerIsDropped)
{
    MusicPlayer& player = threeSongs();
    const Song song = sorted(player).constFirst();
    auto* gate = new Gate(&window);
    auto* layout = new QVBoxLayout(&window);
    // The last argument replaces the panel's source of the equaliser's description, so the test
    // decides when the answer comes.
    auto* panel = new SongSoundPanel(player, song, &window,
                                     [gate](MusicPlayer& m) { return afterGate(gate, &m); });
    layout->addWidget(panel);
    window.show();
    panel->setUnfolded(true);
    // The gate is still shut, so this is the waiting state: the equaliser switch is disabled and
    // off, whatever the stored settings say.
    EXPECT_FALSE(panel->ready());
    EXPECT_EQ(panel->equalizerSubtitle()->text(), QStringLiteral("Looking for the phone's equalizer…"));
    EXPECT_FALSE(panel->equalizerSwitch()->isEnabled());
    EXPECT_FALSE(panel->equalizerSwitch()->isChecked());
    // Amplify doesn't need the description, so it already saves settings for this song.
    slideTo(panel->amplifySlider(), 600);
    EXPECT_TRUE(player.sound().hasOwnSound(song));

    gate->open();
    ASSERT_TRUE(waitUntil([&] { return panel->ready(); }, 3000));
    EXPECT_EQ(panel->equalizerSubtitle()->text(), QStringLiteral("Shape the sound of this song."));
    EXPECT_TRUE(panel->equalizerSwitch()->isEnabled());

    // A second panel goes away before its answer comes; the answer touches nothing.
    auto* lateGate = new Gate(&window);
    auto* gone = new SongSoundPanel(player, song, &window,
                                    [lateGate](MusicPlayer& m) { return afterGate(lateGate, &m); });
    layout->addWidget(gone);
    gone->show();
    // Deleted while its request is still waiting; opening the gate afterwards lets the answer
    // arrive for a panel that is gone.
    delete gone;
    lateGate->open();
    // Runs the event loop so that the gate's timer fires and the late answer is delivered within
    // this test.
    spin(50);
    EXPECT_TRUE(panel->ready());
}

#include "full_player_test.moc"

TEST_F(FullPlayerTest, HintsWithThePlayerOpenAreThePlayersOwn)
{
    MusicPlayer& player = threeSongs();
    ASSERT_TRUE(awaitVoid(player.playQueue(sorted(player), 0)));
    MusicPage* page = musicPage(player);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    page->nowPlayingBar()->openPlayer();
    FullPlayer* full = opened();
    ASSERT_NE(full, nullptr);
    // Wait until the sheet has fully arrived, so that its controls are in their final places when
    // the hints are collected.
    ASSERT_TRUE(waitUntil([&] { return ZedazModalRoute::of(full)->progress() >= 1.0; }, 3000));

    // "Show hints" of the screen beneath (F1 asks its app bar) shows the sheet's hints.
    ASSERT_TRUE(page->appBar()->showHints());
    // The open overlay may be a banner and not a set of hints. The cast then gives null, and the
    // failure message prints the banner's text.
    auto* route = qobject_cast<HintsRoute*>(ZedazHints::openOverlay());
    ASSERT_NE(route, nullptr) << "banner instead: " << qPrintable(banner());
    QStringList shown;
    for (const Hint& hint : route->view()->hints())
        shown.append(hint.message);
    // The label of the play mode depends on the current mode, so it is put together here instead
    // of being written out.
    const QStringList controls{QStringLiteral("Share"), QStringLiteral("Back 5 seconds"), QStringLiteral("Previous"),
                               QStringLiteral("Next"), QStringLiteral("On 5 seconds"),
                               label(player.playback().mode()) + QStringLiteral(". Tap to change"),
                               QStringLiteral("Shuffle the queue"), QStringLiteral("Mute"), QStringLiteral("Volume")};
    for (const QString& control : controls)
        EXPECT_TRUE(shown.contains(control)) << qPrintable(control) << " not in " << qPrintable(shown.join(", "));
    EXPECT_FALSE(shown.contains(QStringLiteral("Music settings"))) << "the page under the sheet takes no part";
    // The open overlay is found through a static call, so it is closed and waited for here;
    // otherwise it could still be there for the next test.
    route->close();
    ASSERT_TRUE(waitUntil([] { return !ZedazHints::openOverlay(); }, 3000));
}

TEST_F(FullPlayerTest, TheVolumeIsSetHereAndFollowsChangesFromElsewhere)
{
    MusicPlayer& player = threeSongs();
    ASSERT_TRUE(awaitVoid(player.playQueue(sorted(player), 0)));
    bareBar(player)->openPlayer();
    FullPlayer* full = opened();
    ASSERT_NE(full, nullptr);
    VolumeRow* row = full->volumeRow();
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->isVisible());
    EXPECT_EQ(row->slider()->value(), 100);
    EXPECT_EQ(row->shownValue(), QStringLiteral("100%"));

    // A press on the track sets the volume and hears it on the engine's output.
    slideTo(row->slider(), 40);
    // The press is rounded to a pixel, so 40 may come out as 39 or 41. The exact value is read
    // from the player from here on.
    EXPECT_NEAR(player.outputVolume().percent(), 40, 2);
    EXPECT_EQ(row->shownValue(), VolumeRow::percentText(player.outputVolume().percent()));
    // The engine is read directly, to show that the volume reaches the output and not just the
    // row.
    EXPECT_NEAR(audio::Engine::instance().outputGain(), OutputVolume::gainOf(player.outputVolume().percent()), 1e-6);
    const int chosen = player.outputVolume().percent();

    // Mute and Unmute: back to the level it had.
    QTest::mouseClick(row->muteButton(), Qt::LeftButton);
    // Muting sets the volume itself to 0, so the earlier level has to be remembered for Unmute to
    // bring it back.
    EXPECT_EQ(player.outputVolume().percent(), 0);
    EXPECT_EQ(row->muteButton()->toolTip(), QStringLiteral("Unmute"));
    EXPECT_EQ(row->muteButton()->icon(), QStringLiteral("volume_off"));
    QTest::mouseClick(row->muteButton(), Qt::LeftButton);
    EXPECT_EQ(player.outputVolume().percent(), chosen);
    EXPECT_EQ(row->muteButton()->toolTip(), QStringLiteral("Mute"));

    // A change from elsewhere (the keyboard, the desktop) shows here; and it was stored.
    ASSERT_TRUE(awaitVoid(player.setVolume(70)));
    EXPECT_EQ(row->slider()->value(), 70);
    EXPECT_EQ(row->shownValue(), QStringLiteral("70%"));
    EXPECT_EQ(row->muteButton()->icon(), QStringLiteral("volume_up"));
    // A second store on the same file, so the value is read from what was saved and not from the
    // player. It is polled, because the saving may finish after setVolume() does.
    KeyValueStore store(storeFolder.filePath(QStringLiteral("settings.sqlite")));
    EXPECT_TRUE(waitUntil([&] { return store.integer(QStringLiteral("music.volume")).value == std::optional<qint64>(70); }, 3000));
    // The engine is one shared instance, so the volume is put back to full for the tests that
    // follow.
    ASSERT_TRUE(awaitVoid(player.setVolume(100)));
}

TEST_F(FullPlayerTest, AClickOnTheBarsArtTileOpensThePlayer)
{
    MusicPlayer& player = threeSongs();
    ASSERT_TRUE(awaitVoid(player.playQueue(sorted(player), 0)));
    MusicPage* page = musicPage(player);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget* tile = page->nowPlayingBar()->art();
    // The click goes to the whole window, so the middle of the tile is turned into the window's
    // coordinates. If something lay over the tile, it would get the click instead.
    const QPoint at = tile->mapTo(&window, tile->rect().center());
    // Clicked as the pointer does: the window finds the widget under it.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_NE(opened(), nullptr);
}

TEST_F(FullPlayerTest, TheResetKeepsTheScrollPositionAndTheFocusInThePanel)
{
    MusicPlayer& player = threeSongs();
    ASSERT_TRUE(awaitVoid(player.playQueue(sorted(player), 0)));
    // Low enough that the sheet's content doesn't fit, since the test needs a scroll range.
    window.resize(800, 560);
    NowPlayingBar* nowPlaying = bareBar(player);
    window.activateWindow();
    // Qt gives the keyboard focus to widgets of the active window, so the focus checks below need
    // this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    nowPlaying->openPlayer();
    FullPlayer* full = opened();
    ASSERT_NE(full, nullptr);
    // While the sheet is still opening its height changes, and with it the scroll range that is
    // measured below.
    ASSERT_TRUE(waitUntil([&] { return ZedazModalRoute::of(full)->progress() >= 1.0; }, 3000));
    SongSoundPanel* panel = unfold(full);
    // Gives the song its own settings, without which the reset button isn't shown.
    slideTo(panel->amplifySlider(), 900);
    ASSERT_TRUE(player.sound().hasOwnSound(*player.queue().current()));
    ASSERT_TRUE(panel->resetButton()->isVisible());

    // Scrolled down to the reset button, which has the focus from the keyboard.
    spin(50);
    QScrollBar* bar = full->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the sheet must scroll for this test";
    full->scrollArea()->ensureWidgetVisible(panel->resetButton(), 0, 0);
    const int before = bar->value();
    // At position 0 a view that jumped to the top couldn't be told from one that stayed.
    ASSERT_GT(before, 0);
    panel->resetButton()->setFocus(Qt::TabFocusReason);
    // Space presses the focused button, so the reset comes from the keyboard and the button has
    // the focus at the moment it disappears.
    QTest::keyClick(panel->resetButton(), Qt::Key_Space);
    ASSERT_FALSE(player.sound().hasOwnSound(*player.queue().current()));
    spin(100);

    // The panel lost its last row: the view stays where it was unless it now ends above that.
    EXPECT_EQ(bar->value(), std::min(before, bar->maximum()));
    EXPECT_GT(bar->value(), 0);
    QWidget* focus = QApplication::focusWidget();
    // Hiding the focused button makes Qt move the focus elsewhere. It must land inside the panel,
    // so that someone using the keyboard can go on from there.
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(panel->isAncestorOf(focus)) << "the focus went to " << focus->metaObject()->className();
}
