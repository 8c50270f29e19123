// Gapless joins through the offline engine: one phase-continuous tone cut into two files, encoded
// with the ffmpeg CLI at test time in every format the engine joins exactly, played as a voice
// with the second file queued, comes out as the uncut file's decode does around the joint. And
// the second file's own sound (amplify, equaliser) starts exactly at its first frame.
//
// Thresholds, from the error energy over the 4,096 frames around the joint relative to the
// tone's energy there:
// - lossless (WAV, FLAC): below -120 dB; the joined frames are the uncut file's frames (FLAC
//   quantises both the same way), so only float rounding could differ.
// - lossy (Ogg Vorbis, MP3, AAC in M4A, Opus): below -20 dB. The codecs' own error for this tone
//   is -30 to -40 dB (each cut file is coded on its own, so frames near its edges differ from
//   the uncut file's), while one frame slipped at the joint makes -20 dB of the 1 kHz tone over the
//   frames after it (2·sin(π·1000/44100) = 0.142 → -17 dB, over half the window -20 dB), and a
//   gap or an overlap of a block is far beyond. So -20 dB passes every codec and fails any slip.
// Besides, no run of 8 frames in a row near the joint is quieter than -30 dBFS: the tone of
// amplitude 0.5 never is, a gap always is.
#include "audio_engine.h"
#include "audio_test_signals.h"
#include "test_support.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace zedaz::audio {
namespace {

constexpr int kRate = 44100;
constexpr int kCut = 44100;   // the joint: the first file holds frames [0, kCut)
constexpr int kTotal = 88200; // the uncut tone
constexpr double kHz = 1000;
constexpr double kAmplitude = 0.5;

// Frames [from, to) of the uncut tone as a float WAV.
bool writeSegment(const QString& path, int from, int to)
{
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.toStdString().c_str(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> data(static_cast<std::size_t>(to - from) * 2);
    for (int i = from; i < to; ++i) {
        const auto v = static_cast<float>(kAmplitude * std::sin(2 * std::numbers::pi * kHz * i / kRate));
        data[2 * static_cast<std::size_t>(i - from)] = v;
        data[2 * static_cast<std::size_t>(i - from) + 1] = v;
    }
    const bool ok = sf_writef_float(file, data.data(), to - from) == to - from;
    sf_close(file);
    return ok;
}

struct Format
{
    const char* extension;
    QStringList codec; // ffmpeg's arguments for it; empty: the float WAV itself
    bool lossless;
};

const Format kFormats[] = {
    {"wav", {}, true},
    {"flac", {"-c:a", "flac"}, true},
    {"ogg", {"-c:a", "libvorbis", "-q:a", "6"}, false},
    {"mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}, false},
    {"m4a", {"-c:a", "aac", "-b:a", "192k"}, false},
    {"opus", {"-c:a", "libopus", "-b:a", "160k"}, false},
};

struct Gapless : ::testing::Test
{
    Gapless() { engine.init(); }

    // "first", "second" and "uncut" in the format, made once per test.
    QString file(const QString& name, const Format& format)
    {
        const QString wav = dir.filePath(name + QStringLiteral(".wav"));
        if (!QFile::exists(wav)) {
            const int from = name == QLatin1String("second") ? kCut : 0;
            const int to = name == QLatin1String("first") ? kCut : kTotal;
            EXPECT_TRUE(writeSegment(wav, from, to));
        }
        if (format.codec.isEmpty())
            return wav;
        const QString out = dir.filePath(name + QLatin1Char('.') + QLatin1String(format.extension));
        if (!QFile::exists(out)) {
            QProcess ffmpeg;
            ffmpeg.start(QStringLiteral("ffmpeg"),
                         QStringList{"-v", "error", "-y", "-i", wav} + format.codec + QStringList{out});
            EXPECT_TRUE(ffmpeg.waitForFinished(60000));
            EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
        }
        return out;
    }

    std::shared_ptr<Source> load(const QString& path) { return engine.load(path, LoadMode::Stream); }

    // The uncut WAV rendered alone, and then its two halves joined with `sound` on the second.
    struct Renders {
        std::vector<float> whole;
        std::vector<float> joined;
    };
    Renders uncutAndJoined(const SourceSound& sound)
    {
        const Format& wav = kFormats[0];
        engine.play(load(file(QStringLiteral("uncut"), wav)), 1.0f);
        Renders renders;
        renders.whole = test::renderOffline(engine, 2.1);
        engine.deliverEvents();

        const VoiceHandle voice = engine.play(load(file(QStringLiteral("first"), wav)), 1.0f);
        auto second = load(file(QStringLiteral("second"), wav));
        second->setSound(sound);
        EXPECT_TRUE(engine.queueNext(voice, second));
        renders.joined = test::renderOffline(engine, 2.1);
        return renders;
    }

    QTemporaryDir dir;
    Engine engine{EngineOptions{EngineOptions::Output::Offline}};
};

double errorDb(const std::vector<float>& a, const std::vector<float>& b, std::size_t from, std::size_t to)
{
    double error = 0, signal = 0;
    for (std::size_t i = from; i < to; ++i) {
        for (int c = 0; c < 2; ++c) {
            const double d = double(a[2 * i + c]) - b[2 * i + c];
            error += d * d;
            signal += double(b[2 * i + c]) * b[2 * i + c];
        }
    }
    return 10 * std::log10(std::max(error, 1e-30) / signal);
}

// The longest run of frames quieter than -30 dBFS (0.0316) on the left channel within [from, to).
int quietRun(const std::vector<float>& out, std::size_t from, std::size_t to)
{
    int longest = 0, run = 0;
    for (std::size_t i = from; i < to; ++i) {
        run = std::abs(out[2 * i]) < 0.0316f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

TEST_F(Gapless, ATwoFileCutJoinsLikeTheUncutFileInEveryFormat)
{
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.extension);
        auto uncut = load(file(QStringLiteral("uncut"), format));
        engine.play(uncut, 1.0f);
        const auto whole = test::renderOffline(engine, 2.3);
        engine.deliverEvents();

        QSignalSpy joined(&engine, &Engine::voiceJoined);
        QSignalSpy ended(&engine, &Engine::voiceEnded);
        const VoiceHandle voice = engine.play(load(file(QStringLiteral("first"), format)), 1.0f);
        ASSERT_TRUE(engine.queueNext(voice, load(file(QStringLiteral("second"), format))));
        const auto joinedOut = test::renderOffline(engine, 2.3);
        engine.deliverEvents();
        EXPECT_EQ(joined.count(), 1);
        ASSERT_EQ(ended.count(), 1);
        EXPECT_EQ(joined.at(0).at(0).toUInt(), voice);
        EXPECT_EQ(ended.at(0).at(0).toUInt(), voice) << "the voice went on and ended at the second file's end";

        const double error = errorDb(joinedOut, whole, kCut - 2048, kCut + 2048);
        std::printf("%s: error around the joint %.1f dB\n", format.extension, error);
        EXPECT_LT(error, format.lossless ? -120.0 : -20.0);
        EXPECT_LT(quietRun(joinedOut, kCut - 2048, kCut + 2048), 8) << "no run of silence at the joint";
        // Neither longer nor shorter than the uncut file: both end at the same frame.
        EXPECT_LT(test::levelDb(joinedOut, 0, kTotal + 16, kTotal + 2000), -60.0);
        EXPECT_GT(test::levelDb(joinedOut, 0, kTotal - 2000, kTotal - 16), -10.0);
    }
}

TEST_F(Gapless, TheSecondFilesAmplifyStartsExactlyAtItsFirstFrame)
{
    SourceSound sound;
    sound.volume = 2.0f; // +6 dB
    const auto [whole, out] = uncutAndJoined(sound);
    for (std::size_t i = 0; i < kTotal; ++i) {
        const float expected = i < kCut ? whole[2 * i] : 2.0f * whole[2 * i];
        ASSERT_EQ(out[2 * i], expected) << "frame " << i << " (joint at " << kCut << ")";
    }
}

// The equaliser's levels of the second file are in force from its first frame: the frames
// before it are untouched (flat, bit-exact), and the 1 kHz band's +9 dB is there in full right
// after it, not gliding in over 20 ms.
TEST_F(Gapless, TheSecondFilesEqualiserStartsAtItsFirstFrame)
{
    engine.setEqualizerActive(true);
    ParametricEqualizer& eq = engine.equalizer();
    eq.setBandCount(8);
    const float centres[] = {63, 160, 400, 1000, 2500, 6300, 12000, 16000};
    for (int b = 0; b < 8; ++b)
        eq.setBandFrequency(b, centres[b]);
    SourceSound sound;
    sound.bandCount = 8;
    sound.gains.fill(1.0f);
    sound.gains[3] = std::pow(10.0f, 900.0f / 2000.0f);
    const auto [whole, out] = uncutAndJoined(sound);
    for (std::size_t i = 0; i < kCut; ++i)
        ASSERT_EQ(out[2 * i], whole[2 * i]) << "frame " << i << " before the joint";
    // One period after the joint (the filter's own response settles within it).
    const double before = test::levelDb(out, 0, kCut - 441, kCut);
    const double after = test::levelDb(out, 0, kCut + 88, kCut + 529);
    EXPECT_NEAR(after - before, 9.0, 0.6);
    EXPECT_FLOAT_EQ(eq.bandGain(3), sound.gains[3]);
}

// A next file at another rate and channel count (48 kHz mono) is resampled and joins without a
// gap; the voice then plays it to its end.
TEST_F(Gapless, ANextFileAtAnotherRateJoinsWithoutAGap)
{
    QSignalSpy joined(&engine, &Engine::voiceJoined);
    QSignalSpy ended(&engine, &Engine::voiceEnded);
    const QString first = dir.filePath(QStringLiteral("first-1k.wav"));
    const QString second = dir.filePath(QStringLiteral("second-1k-48k-mono.wav"));
    ASSERT_TRUE(test::writeTone(first, 1000, 1.0, 44100, 2, kAmplitude));
    ASSERT_TRUE(test::writeTone(second, 1000, 1.0, 48000, 1, kAmplitude));
    const VoiceHandle voice = engine.play(load(first), 1.0f);
    ASSERT_TRUE(engine.queueNext(voice, load(second)));
    const auto out = test::renderOffline(engine, 2.2);
    engine.deliverEvents();
    EXPECT_EQ(joined.count(), 1);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_LT(quietRun(out, kCut - 2048, kCut + 2048), 8);
    EXPECT_NEAR(test::frequencyHz(out, 1, kRate, kCut + 4410, kCut + 40000), 1000.0, 1.0);
    EXPECT_GT(test::levelDb(out, 0, 2 * kRate - 2000, 2 * kRate - 16), -10.0);
    EXPECT_LT(test::levelDb(out, 0, 2 * kRate + 64, 2 * kRate + 2000), -60.0);
}

// A queued file taken back, or a voice stopped, never joins; the taken-back source plays again.
TEST_F(Gapless, TakenBackOrStoppedNeverJoins)
{
    QSignalSpy joined(&engine, &Engine::voiceJoined);
    QSignalSpy ended(&engine, &Engine::voiceEnded);
    const Format& wav = kFormats[0];
    const VoiceHandle voice = engine.play(load(file(QStringLiteral("first"), wav)), 1.0f);
    auto second = load(file(QStringLiteral("second"), wav));
    ASSERT_TRUE(engine.queueNext(voice, second));
    EXPECT_TRUE(engine.cancelNext(voice));
    EXPECT_FALSE(engine.cancelNext(voice));
    test::renderOffline(engine, 1.2);
    engine.deliverEvents();
    EXPECT_EQ(joined.count(), 0);
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(second->claimed.load());

    const VoiceHandle again = engine.play(load(file(QStringLiteral("first"), wav)), 1.0f);
    ASSERT_TRUE(engine.queueNext(again, second));
    engine.stop(again);
    test::renderOffline(engine, 1.2);
    engine.deliverEvents();
    EXPECT_EQ(joined.count(), 0);
    EXPECT_FALSE(second->claimed.load());
    EXPECT_FALSE(engine.queueNext(again, second)) << "not for a voice that is gone";
}

} // namespace
} // namespace zedaz::audio
