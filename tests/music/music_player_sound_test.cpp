// Sound settings: presets, global and per-song settings in the real store across a restart,
// and what reaches the engine while a song plays.
#include "playback_harness.h"

#include "audio_engine.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

using namespace zedaz;
using namespace zedaz::test;

namespace {

bool run(QCoro::Task<void> task, int timeoutMs = 10000)
{
    return awaitVoid(std::move(task), timeoutMs);
}

// The gain the engine's equaliser band runs at.
double bandGain(int band)
{
    return audio::Engine::instance().equalizer().bandGain(band);
}

// Converts hundredths of a decibel to an amplitude factor: 2000 gives 10, 600 gives about 2.0, 0
// gives 1 and -300 gives about 0.71.
double factor(int millibels)
{
    return std::pow(10.0, millibels / 2000.0);
}

} // namespace

TEST(MusicSound, OffersEightBandsAndSevenPresets)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    const auto info = await(player.equalizerInfo());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->bands, (QList<int>{63, 160, 400, 1000, 2500, 6300, 12000, 16000}));
    EXPECT_EQ(info->minMb, -1200);
    EXPECT_EQ(info->maxMb, 1200);
    EXPECT_EQ(info->presets, (QStringList{"Bass boost", "Treble boost", "Vocal", "Rock", "Pop", "Classical", "Loudness"}));
    // The kept description is handed out again, not handed over: a second caller gets it too.
    EXPECT_EQ(await(player.equalizerInfo()), info);

    // Levels come one per band, in the order of the bands above. An index outside 0 to 6 gives an
    // empty list, not an error.
    struct Case { int preset; QList<int> levels; };
    const Case cases[] = {
        {0, {600, 450, 200, 0, 0, 0, 0, 0}},
        {2, {-200, -100, 100, 350, 350, 150, 0, -100}},
        {6, {500, 300, 0, -100, 0, 150, 400, 500}},
        {7, {}},
        {-1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        EXPECT_EQ(await(player.presetLevels(c.preset)), c.levels);
    }
}

TEST(MusicSound, GlobalSettingsAreClampedAndStored)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    struct Case { int given, stored; };
    // Amplify is held between 0 and 1500, and the clamped value is what both the player and the
    // store keep.
    for (const Case c : {Case{2000, 1500}, Case{-5, 0}, Case{700, 700}}) {
        SCOPED_TRACE(c.given);
        ASSERT_TRUE(run(player.setAmplify(c.given)));
        EXPECT_EQ(player.sound().amplifyMb(), c.stored);
        EXPECT_EQ(harness.store().integer("music.amplify").value, c.stored);
    }

    // Levels are kept as given: -1500 stays, and four entries are not filled up to eight. The
    // store holds them as a list of decimal strings.
    ASSERT_TRUE(run(player.setEqualizer({300, -1500, 0, 100}, true)));
    EXPECT_EQ(player.sound().eqLevels(), (QList<int>{300, -1500, 0, 100}));
    EXPECT_EQ(harness.store().textList("music.eqLevels").value, (QStringList{"300", "-1500", "0", "100"}));
    EXPECT_EQ(harness.store().boolean("music.eqOn").value, true);
    // Without `on`, the switch stays as it is.
    ASSERT_TRUE(run(player.setEqualizer({50})));
    EXPECT_TRUE(player.sound().eqOn());
}

TEST(MusicSound, OwnSettingsWinOverGlobalOnesAndSurviveARestart)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    const Song song = harness.song("Own.mp3", "tone440-2s-44k-stereo.mp3");
    const Song other = harness.song("Other.flac", "tone440-2s-44k-stereo.flac");
    harness.load();
    ASSERT_TRUE(run(player.setEqualizer({100, 200}, true)));
    ASSERT_TRUE(run(player.setAmplify(400)));

    EXPECT_FALSE(player.sound().hasOwnSound(song));
    // Only amplify is given, so the equaliser switch and levels are copied from the global
    // settings of this moment.
    ASSERT_TRUE(run(player.setSongSound(song, 300)));
    EXPECT_TRUE(player.sound().hasOwnSound(song));
    EXPECT_EQ(player.sound().soundFor(song), (SongSound{true, {100, 200}, 300})) << "starts from the global values";

    // Later global changes do not reach it; the other song follows them.
    ASSERT_TRUE(run(player.setEqualizer({-600}, false)));
    EXPECT_EQ(player.sound().soundFor(song), (SongSound{true, {100, 200}, 300}));
    EXPECT_EQ(player.sound().soundFor(other), (SongSound{false, {-600}, 400}));

    // The switch is not given and stays on from the song's own settings, although the global one
    // is off by now. 2000 is cut to 1500.
    ASSERT_TRUE(run(player.setSongSound(song, 2000, QList<int>{900})));
    EXPECT_EQ(player.sound().soundFor(song), (SongSound{true, {900}, 1500})) << "amplify is clamped";
    // Sets only the switch. Levels of -600 and amplify of 400 are taken from the global settings,
    // as the check after the restart shows.
    ASSERT_TRUE(run(player.setSongSound(other, std::nullopt, std::nullopt, true)));

    harness.restart();
    MusicPlayer& next = harness.player();
    EXPECT_EQ(next.sound().soundFor(song), (SongSound{true, {900}, 1500}));
    EXPECT_EQ(next.sound().soundFor(other), (SongSound{true, {-600}, 400}));
    EXPECT_EQ(next.sound().eqLevels(), QList<int>{-600});

    ASSERT_TRUE(run(next.resetSongSound(song)));
    EXPECT_FALSE(next.sound().hasOwnSound(song));
    EXPECT_EQ(next.sound().soundFor(song), (SongSound{false, {-600}, 400}));
    // The per-song settings are one JSON object keyed by song id. A reset drops the song's key, so
    // only the other song is left.
    const auto stored = QJsonDocument::fromJson(harness.store().text("music.songSound").valueOr({}).toUtf8()).object();
    EXPECT_EQ(stored.keys(), QStringList{other.id()});
}

TEST(MusicSound, TheEngineHearsTheSettingsOfTheSongThatPlays)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    const QList<Song> songs = harness.longSongs({"A", "B"});
    ASSERT_TRUE(run(player.setEqualizer({-300}, true)));
    // Stored for B before anything plays, so A must start with the global settings all the same.
    ASSERT_TRUE(run(player.setSongSound(songs[1], std::nullopt, QList<int>{600, 450})));

    ASSERT_TRUE(run(player.playQueue(songs)));
    EXPECT_NEAR(bandGain(0), factor(-300), 1e-3);
    // The global list has one level only; bands beyond the end of a list run at a gain of 1.
    EXPECT_NEAR(bandGain(1), 1.0, 1e-3);

    // The song that plays changes its own settings: heard at once.
    ASSERT_TRUE(run(player.setSongSound(songs[0], std::nullopt, QList<int>{1200, -1200})));
    EXPECT_NEAR(bandGain(0), factor(1200), 1e-3);
    EXPECT_NEAR(bandGain(1), factor(-1200), 1e-3);
    // Another song's settings wait until it starts.
    ASSERT_TRUE(run(player.setSongSound(songs[1], std::nullopt, QList<int>{600, 450})));
    // Had the settings of B been applied now, band 0 would be at about 2.0 instead of the 3.98 of
    // A.
    EXPECT_NEAR(bandGain(0), factor(1200), 1e-3);

    ASSERT_TRUE(run(player.next()));
    EXPECT_NEAR(bandGain(0), factor(600), 1e-3);
    EXPECT_NEAR(bandGain(1), factor(450), 1e-3);

    // Back to the global settings when its own are reset.
    ASSERT_TRUE(run(player.resetSongSound(songs[1])));
    // B is still playing, so the reset reaches the engine at once, without a new start.
    EXPECT_NEAR(bandGain(0), factor(-300), 1e-3);
    EXPECT_NEAR(bandGain(1), 1.0, 1e-3);
}

TEST(MusicSound, SettingsWorkForEveryAudioFormat)
{
    PlaybackHarness harness;
    MusicPlayer& player = harness.player();
    struct Case { const char* path; bool works; };
    const Case cases[] = {
        {"/m/a.mp3", true}, {"/m/a.FLAC", true}, {"/m/a.ogg", true}, {"/m/a.wav", true},
        {"/m/a.m4a", true}, {"/m/a.aac", true}, {"/m/a.opus", true}, {"/m/a.wma", true},
        {"/m/a.mp4", false}, {"/m/a.webm", false},
    };
    // None of these songs has been queued, so the answer rests on the path alone. FLAC in capitals
    // shows that the case of the extension does not matter.
    for (const Case& c : cases)
        EXPECT_EQ(player.soundSettingsWorkFor(Song::fromFile(c.path)), c.works) << c.path;
}
