// EngineMusic over a real engine: offline renders for what the output sounds like, the
// default device (SDL's dummy driver under ctest) for timing, end events and start-up.
#include "playback/engine_music.h"

#include "../audio/audio_test_signals.h"
#include "audio_engine.h"
#include "test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

namespace zedaz {
namespace {

using namespace std::chrono_literals;
using test::fixture;

// Frames per second of the rendered sound. The tests give their measuring windows in frames as
// fractions of it: kRate / 4 to kRate / 2 is 11025 to 22050, the second quarter of a second.
constexpr int kRate = 44100;
// The index is the band number, so a tone at kCentres[3], 1000 Hz, is the one that onlyBand(3,
// ...) raises or lowers by its full level.
constexpr float kCentres[] = {63, 160, 400, 1000, 2500, 6300, 12000, 16000};

// What a play came to, in the terms the tests check.
struct Played
{
    // Filled in only when the status is playing, so the tests read its presence as "the play
    // started".
    std::optional<std::chrono::milliseconds> length;
    std::string error;
    bool superseded = false;
};

// The path is taken by value because the coroutine outlives the call that started it and needs its
// own copy. The music is only referenced and must live until the task is done.
QCoro::Task<Played> tryPlay(EngineMusic& music, QString path)
{
    QCoro::Task<PlayResult> playing = music.play(PlaybackSource::file(path)); // named: GCC 12
    const PlayResult result = co_await std::move(playing);
    Played played;
    switch (result.status) {
    case PlayResult::Status::playing: played.length = result.length; break;
    case PlayResult::Status::superseded: played.superseded = true; break;
    case PlayResult::Status::failed: played.error = result.error.toStdString(); break;
    }
    co_return played;
}

// Lets a test start a play without waiting for it: *result stays empty until the play has come to
// something, which the caller can poll. The optional it points to must outlive the task.
QCoro::Task<void> playInto(EngineMusic& music, QString path, std::optional<Played>* result)
{
    Played played = co_await tryPlay(music, path);
    *result = played;
}

// Collects the debug log while alive.
struct LogCapture
{
    // Qt takes a plain function pointer as its message handler, so the lambda can capture nothing
    // and the lines have to live in a static list. That list outlasts the object, hence the
    // clearing at the start. Messages are not passed on to the previous handler meanwhile, and
    // captures that overlap must end in reverse order for the right handler to come back.
    LogCapture()
    {
        lines().clear();
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            lines().append(text);
        });
    }
    ~LogCapture() { qInstallMessageHandler(previous); }
    static QStringList& lines()
    {
        static QStringList captured;
        return captured;
    }
    QtMessageHandler previous;
};

// Waits for the play to come to something. A wait that gives no result becomes a Played without a
// length and with "timed out" as its error, so a failed check on length prints a reason.
Played play(EngineMusic& music, const QString& path)
{
    return test::await(tryPlay(music, path)).value_or(Played{std::nullopt, "timed out"});
}

// Eight levels in hundredths of a decibel, all flat but one: onlyBand(2, 900) is +9 dB at 400 Hz.
// The band must be 0 to 7.
QList<int> onlyBand(int band, int level)
{
    QList<int> levels(8, 0);
    levels[band] = level;
    return levels;
}

// With the offline output a song moves on only as far as render() asks, so each test decides
// exactly how much has been heard. The order of the members matters: music refers to engine and is
// destroyed before it, and the folder with the tones goes last.
struct OfflineMusic : ::testing::Test
{
    // A float WAV tone at 44.1 kHz stereo, so the output can be compared sample by sample.
    QString tone(double hz, double seconds = 1.0, double amplitude = 0.1)
    {
        // All three parameters are in the name, so equal tones share one file and different ones
        // never collide.
        const QString path = dir.filePath(QStringLiteral("tone-%1-%2-%3.wav").arg(hz).arg(seconds).arg(amplitude));
        if (!QFile::exists(path)) {
            EXPECT_TRUE(test::writeTone(path, hz, seconds, kRate, 2, amplitude));
        }
        return path;
    }
    std::vector<float> render(double seconds) { return test::renderOffline(engine, seconds); }

    QTemporaryDir dir;
    audio::Engine engine{audio::EngineOptions{audio::EngineOptions::Output::Offline}};
    EngineMusic music{engine};
};

// Case is ignored and only the last dot of the file's own name counts: "a.mp3.txt" is a txt, the
// dot in "/music.mp3/song" belongs to the folder, and ".mp3" has no name before its dot.
TEST(EngineMusicOpens, TellsItsFormatsByTheLastDot)
{
    const std::pair<const char*, bool> cases[] = {
        {"/music/a.mp3", true},  {"/music/a.MP3", true},     {"/music/a.Flac", true},
        {"C:\\m\\a.ogg", true},  {"a.wav", true},            {"", false},
        {"/music/a.m4a", true},  {"/music/a.wma", true},     {"/music/noextension", false},
        {"/music/a.Opus", true}, {"/music/a.aac", true},     {"/music/a.mp4", false},
        {".mp3", false},         {"/music/a.mp3.txt", false}, {"/music.mp3/song", false},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(EngineMusic::opens(QString::fromUtf8(path)), expected) << path;
    EXPECT_FALSE(EngineMusic::opens(QString()));
}

// Forty mebibytes are 40 * 1024 * 1024 = 41'943'040 bytes. That size still loads into memory and
// one byte more streams; other formats stream however small they are.
TEST(EngineMusicOpens, OnlyMp3sUpToFortyMebibytesLoadIntoMemory)
{
    using audio::LoadMode;
    const std::tuple<const char*, qint64, LoadMode> cases[] = {
        {"a.mp3", 41'943'040, LoadMode::Memory}, {"a.MP3", 1000, LoadMode::Memory},
        {"a.mp3", 41'943'041, LoadMode::Stream}, {"a.flac", 1000, LoadMode::Stream},
        {"a.ogg", 1000, LoadMode::Stream},       {"a.wav", 1000, LoadMode::Stream},
    };
    for (const auto& [path, size, mode] : cases)
        EXPECT_EQ(EngineMusic::loadModeFor(QString::fromUtf8(path), size), mode) << path << " " << size;
}

// The same two-second MP3 is padded to exactly the limit and to one byte past it. Its length must
// stay near 2000 ms in both modes, so the padding is not taken for sound.
TEST_F(OfflineMusic, TheFortyMebibyteBoundaryHoldsForRealFiles)
{
    QFile source(fixture("audio/tone440-2s-44k-stereo.mp3"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray mp3 = source.readAll();
    for (const auto& [size, mode] : {std::pair{qint64(41'943'040), audio::LoadMode::Memory},
                                     std::pair{qint64(41'943'041), audio::LoadMode::Stream}}) {
        const QString path = dir.filePath(QStringLiteral("padded-%1.mp3").arg(size));
        QFile padded(path);
        ASSERT_TRUE(padded.open(QIODevice::WriteOnly));
        padded.write(mp3);
        ASSERT_TRUE(padded.resize(size)); // zeros after the last frame
        padded.close();
        const Played played = play(music, path);
        ASSERT_TRUE(played.length) << played.error;
        EXPECT_NEAR(double(played.length->count()), 2000.0, 30.0);
        EXPECT_EQ(music.loadedMode(), mode);
        test::awaitVoid(music.stop());
        QFile::remove(path);
    }
}

// The tone is measured flat and then shaped within the same play, so the difference is the band's
// doing alone. Both renders together take 0.9 s of the one-second tone, so it does not run out. At
// an amplitude of 0.1 a rise of 6 dB gives about 0.2, far below the limiter's ceiling.
TEST_F(OfflineMusic, EachBandMovesATonAtItsCentreByItsLevel)
{
    for (int band = 0; band < 8; ++band) {
        for (int level : {600, -900}) {
            SCOPED_TRACE("band " + std::to_string(band) + " level " + std::to_string(level));
            music.apply(false, {}, 0);
            ASSERT_TRUE(play(music, tone(kCentres[band])).length);
            const double flat = test::levelDb(render(0.5), 0, kRate / 4, kRate / 2);
            music.apply(true, onlyBand(band, level), 0);
            // Only the second half of the render, frames 8820 to 17640, is measured, which leaves
            // the change of gain 0.2 s to settle.
            const double shaped = test::levelDb(render(0.4), 0, kRate / 5, kRate * 2 / 5);
            EXPECT_NEAR(shaped - flat, level / 100.0, 0.1);
        }
    }
}

// M4A (AAC) and Opus play on the engine too, and the equaliser is heard on them: +9 dB at the
// 400 Hz band raises the 440 Hz tone by most of that (440 Hz lies a seventh of an octave off
// the band's centre).
TEST_F(OfflineMusic, M4aAndOpusPlayOnTheEngineWithTheEqualiserHeard)
{
    for (const char* name : {"tone440-2s.m4a", "tone440-2s.opus"}) {
        SCOPED_TRACE(name);
        music.apply(false, {}, 0);
        const Played flatPlay = play(music, fixture(QStringLiteral("audio/") + QLatin1String(name)));
        ASSERT_TRUE(flatPlay.length) << flatPlay.error;
        EXPECT_NEAR(double(flatPlay.length->count()), 2000.0, 60.0);
        const double flat = test::levelDb(render(0.5), 0, kRate / 4, kRate / 2);
        EXPECT_GT(flat, -40.0) << "the tone is heard";
        // The song is stopped and played anew, so both measurements cover the same part of the
        // file.
        test::awaitVoid(music.stop());
        music.apply(true, onlyBand(2, 900), 0);
        ASSERT_TRUE(play(music, fixture(QStringLiteral("audio/") + QLatin1String(name))).length);
        const double shaped = test::levelDb(render(0.5), 0, kRate / 4, kRate / 2);
        EXPECT_GT(shaped - flat, 7.0);
        EXPECT_LT(shaped - flat, 9.5);
        test::awaitVoid(music.stop());
    }
}

TEST_F(OfflineMusic, SwitchOffNoLevelsAndLevelsBeyondEightLeaveTheSoundUntouched)
{
    const QString path = tone(1000, 0.5, 0.5);
    std::vector<float> input(std::size_t(kRate / 2) * 2);
    {
        SF_INFO info{};
        SNDFILE* file = sf_open(path.toStdString().c_str(), SFM_READ, &info);
        ASSERT_TRUE(file);
        sf_readf_float(file, input.data(), kRate / 2);
        sf_close(file);
    }
    // Three ways to ask for no change: extreme levels with the switch off, an empty list, and
    // eight zeros followed by two levels that have no band to go to.
    const std::pair<bool, QList<int>> settings[] = {
        {false, {1200, -1200, 1200, -1200, 1200, -1200, 1200, -1200}},
        {true, {}},
        {true, {0, 0, 0, 0, 0, 0, 0, 0, 1200, -1200}},
    };
    for (const auto& [on, levels] : settings) {
        SCOPED_TRACE(levels.size());
        music.apply(on, levels, 0);
        ASSERT_TRUE(play(music, path).length);
        test::spin(50); // any glide from the previous settings is long over by the render below
        const auto output = render(0.6);
        // The limiter delays the sound by some frames; times two because the samples of the two
        // channels alternate.
        const auto delay = static_cast<std::size_t>(engine.limiter().latencyFrames()) * 2;
        // The first 4410 frames (0.1 s) are left out. The render is 0.1 s longer than the input,
        // which leaves room for the delay at the end. The comparison is exact: a filter that
        // merely came close to neutral would fail here.
        for (std::size_t i = 2 * 4410; i < input.size(); ++i)
            ASSERT_EQ(output[i + delay], input[i]) << "at " << i;
        for (int band = 0; band < 8; ++band)
            EXPECT_EQ(engine.equalizer().bandGain(band), 1.0f);
        EXPECT_EQ(engine.equalizer().bandCount(), 8);
    }
    // Asking for a band past the last one answers with the neutral gain.
    EXPECT_EQ(engine.equalizer().bandGain(8), 1.0f);
}

// A level in hundredths of a decibel becomes the factor 10^(level / 2000), so 1200 gives about
// 3.98, and 5000 must give the same. The list holds four levels; band 4, which has none, stays at
// 1.
TEST_F(OfflineMusic, LevelsAreClampedToTwelveDecibelsEitherWay)
{
    ASSERT_TRUE(play(music, tone(1000)).length);
    music.apply(true, {5000, -5000, 1200, -1200}, 0);
    const float up = std::pow(10.0f, 1200.0f / 2000.0f);
    EXPECT_FLOAT_EQ(engine.equalizer().bandGain(0), up);
    EXPECT_FLOAT_EQ(engine.equalizer().bandGain(1), 1.0f / up);
    EXPECT_FLOAT_EQ(engine.equalizer().bandGain(2), up);
    EXPECT_FLOAT_EQ(engine.equalizer().bandGain(3), 1.0f / up);
    EXPECT_FLOAT_EQ(engine.equalizer().bandGain(4), 1.0f);
}

// A full-scale tone with 12 dB of its band and 15 dB of amplify on top must stay under -0.5 dB, a
// factor of about 0.944. The lower bound of 0.9 makes sure it is held just below the ceiling and
// not simply turned down.
TEST_F(OfflineMusic, FullScaleWithFifteenDecibelsOfAmplifyStaysUnderTheCeiling)
{
    music.apply(true, QList<int>(8, 1200), 1500);
    ASSERT_TRUE(play(music, tone(1000, 1.0, 1.0)).length);
    const auto output = render(1.1);
    EXPECT_LE(test::peak(output), std::pow(10.0f, -0.5f / 20.0f));
    EXPECT_GT(test::peak(output), 0.9f);
}

TEST_F(OfflineMusic, ApplyBeforeTheFirstPlayWaitsForItAndApplyDuringPlaybackChangesTheLiveVoice)
{
    music.apply(true, onlyBand(3, 600), 600);
    // Setting the sound must not start the engine; the levels are kept until the play starts it,
    // and the band's gain is checked right after.
    EXPECT_FALSE(engine.isInitialised());
    ASSERT_TRUE(play(music, tone(1000, 3.0)).length);
    EXPECT_FLOAT_EQ(engine.equalizer().bandGain(3), std::pow(10.0f, 0.3f));
    const double before = test::levelDb(render(0.5), 0, kRate / 4, kRate / 2);
    const auto handle = music.handle();
    music.apply(true, onlyBand(3, -600), 0);
    const double after = test::levelDb(render(0.5), 0, kRate / 4, kRate / 2);
    // First +6 dB of the band and +6 dB of amplify, then -6 dB and none: 12 - (-6) = 18.
    EXPECT_NEAR(before - after, 18.0, 0.1);
    EXPECT_EQ(music.handle(), handle);
    // Two renders of half a second make 1000 ms; a voice started anew by apply() would stand at
    // about 500.
    EXPECT_NEAR(double(music.position().count()), 1000.0, 10.0) << "no restart";
}

TEST_F(OfflineMusic, EndedComesOnceAtTheNaturalEndAndNeverAfterStopOrANewPlay)
{
    int ends = 0;
    // Starts with a value, so that finding it empty later proves the handler ran and saw no
    // handle.
    std::optional<std::uint32_t> handleAtEnd = 1;
    QObject context; // ends the connection before the counters go
    QObject::connect(&music, &PlaybackBackend::ended, &context, [&] { ++ends, handleAtEnd = music.handle(); });

    ASSERT_TRUE(play(music, tone(440, 0.5)).length);
    render(0.6);
    ASSERT_TRUE(test::waitUntil([&] { return ends > 0; }, 2000));
    test::spin(50);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(handleAtEnd, std::nullopt);
    EXPECT_EQ(music.position(), 0ms);
    // None of these may bring the finished voice back.
    music.pause();
    music.resume();
    music.seek(100ms);
    EXPECT_EQ(music.handle(), std::nullopt);

    ASSERT_TRUE(play(music, tone(440, 0.5)).length);
    // Stopped at 0.2 s, then rendered well past the point where the tone would have ended: no end
    // may be reported.
    render(0.2);
    test::awaitVoid(music.stop());
    render(0.5);
    ASSERT_TRUE(play(music, tone(440, 0.5)).length);
    render(0.45);
    ASSERT_TRUE(play(music, tone(1000, 0.5)).length); // replaces a voice about to end
    // The replaced tone had 0.05 s left, so its end would fall within this render. The new one has
    // 0.3 s to go after it and ends in the next render, as the second end.
    render(0.2);
    test::spin(50);
    EXPECT_EQ(ends, 1);
    render(0.4);
    ASSERT_TRUE(test::waitUntil([&] { return ends == 2; }, 2000));
}

TEST_F(OfflineMusic, StopTwiceOrWithNothingLoadedDoesNothingAndLogsNothing)
{
    // Capturing begins before the first stop, so the stop with nothing loaded is covered, as is
    // the play between the stops.
    LogCapture log;
    EXPECT_TRUE(test::awaitVoid(music.stop()));
    ASSERT_TRUE(play(music, tone(440)).length);
    EXPECT_TRUE(test::awaitVoid(music.stop()));
    EXPECT_TRUE(test::awaitVoid(music.stop()));
    EXPECT_EQ(music.handle(), std::nullopt);
    EXPECT_EQ(music.position(), 0ms);
    EXPECT_TRUE(LogCapture::lines().isEmpty()) << LogCapture::lines().join('\n').toStdString();
}

TEST_F(OfflineMusic, DamagedOrMissingFilesFailCleanlyAndTheNextPlayWorks)
{
    const QString cases[] = {fixture("audio/random-bytes.mp3"), fixture("audio/empty.flac"),
                             dir.filePath("missing.ogg")};
    for (const QString& path : cases) {
        SCOPED_TRACE(path.toStdString());
        const Played failed = play(music, path);
        EXPECT_FALSE(failed.length);
        // The error has to name the file, since it is what tells the user which song failed.
        EXPECT_NE(failed.error.find(path.toStdString()), std::string::npos) << failed.error;
        EXPECT_EQ(music.handle(), std::nullopt);
        const Played next = play(music, fixture("audio/tone440-2s-44k-stereo.ogg"));
        ASSERT_TRUE(next.length) << next.error;
        EXPECT_NEAR(double(next.length->count()), 2000.0, 5.0);
        EXPECT_NEAR(test::frequencyHz(render(0.5), 0, kRate, 2205, 22050), 440.0, 1.0);
    }
    // A cut-off MP3 plays the frames it holds, then ends.
    int ends = 0;
    QObject context; // ends the connection before the counter goes
    QObject::connect(&music, &PlaybackBackend::ended, &context, [&] { ++ends; });
    ASSERT_TRUE(play(music, fixture("audio/truncated.mp3")).length);
    render(2.5);
    EXPECT_TRUE(test::waitUntil([&] { return ends == 1; }, 2000));
}

TEST_F(OfflineMusic, OverlappingPlaysLeaveOnlyTheLastOneSounding)
{
    int ends = 0;
    QObject context; // ends the connection before the counter goes
    QObject::connect(&music, &PlaybackBackend::ended, &context, [&] { ++ends; });
    std::optional<Played> first, second;
    // Both tasks are started before either is waited for, so the second play can overtake the
    // first while it is still loading.
    auto a = playInto(music, tone(440), &first);
    auto b = playInto(music, tone(1000), &second);
    ASSERT_TRUE(test::waitUntil([&] { return first && second; }));
    // The first either gave up (overtaken while loading) or had started and was stopped.
    EXPECT_TRUE(first->superseded || first->length) << first->error;
    ASSERT_TRUE(second->length) << second->error;
    const auto output = render(0.5);
    EXPECT_NEAR(test::frequencyHz(output, 0, kRate, 2205, 22050), 1000.0, 1.0);
    // A sine of amplitude 0.1 has an effective value of 0.1 / √2, about -23 dB. The first tone
    // sounding along with it would raise the level by about 3 dB.
    EXPECT_NEAR(test::levelDb(output, 0, 2205, 22050), 20 * std::log10(0.1 / std::sqrt(2.0)), 0.05);
    // 1.5 s in all, past the end of the one-second tone. One end in total means the play that was
    // overtaken reported none.
    render(1.0);
    ASSERT_TRUE(test::waitUntil([&] { return ends == 1; }, 2000));
}

// The process-wide adapter on the default device, in real time.
TEST(EngineMusicDevice, PlaysInRealTimeAndEndsOnce)
{
    // This adapter is shared by the whole process, so the levels set here stay in force for
    // whatever uses it next.
    EngineMusic& music = EngineMusic::instance();
    int ends = 0;
    QObject context; // ends the connection before the counter goes
    QObject::connect(&music, &PlaybackBackend::ended, &context, [&] { ++ends; });
    music.apply(true, onlyBand(3, 300), 300);
    const Played played = play(music, fixture("audio/tone440-2s-44k-stereo.flac"));
    ASSERT_TRUE(played.length) << played.error;
    EXPECT_EQ(*played.length, 2000ms);
    ASSERT_TRUE(test::waitUntil([&] { return music.position() >= 500ms; }, 3000));
    music.pause();
    const auto paused = music.position();
    test::spin(200);
    // The position may still move a little after the pause, but playing on through the 200 ms
    // would exceed the allowance.
    EXPECT_LT(music.position() - paused, 100ms);
    music.resume();
    ASSERT_TRUE(test::waitUntil([&] { return ends > 0; }, 5000));
    test::spin(200);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(music.handle(), std::nullopt);
    EXPECT_TRUE(test::awaitVoid(music.stop()));
    EXPECT_TRUE(test::awaitVoid(music.stop()));
}

} // namespace
} // namespace zedaz
