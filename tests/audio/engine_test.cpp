// The engine on its offline output: decoding of every format, resampling, voices and their
// handles, seeking, volume, end events, and damaged files.
#include "audio_decoder.h"
#include "audio_engine.h"
#include "audio_test_signals.h"
#include "test_support.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zedaz::audio {
namespace {

using test::fixture;

struct Offline : ::testing::Test
{
    Offline() { engine.init(); }
    std::shared_ptr<Source> load(const QString& name, LoadMode mode = LoadMode::Stream)
    {
        return engine.load(fixture("audio/" + name), mode);
    }
    Engine engine{EngineOptions{EngineOptions::Output::Offline}};
};

struct FormatCase
{
    const char* file;
    double hz;
    int rate;
    int channels;
};

TEST_F(Offline, EveryFormatDecodesWithItsLengthAndPlaysAtItsPitchOnBothSides)
{
    const FormatCase cases[] = {
        {"tone440-2s-44k-stereo.wav", 440, 44100, 2},  {"tone440-2s-44k-stereo.flac", 440, 44100, 2},
        {"tone440-2s-44k-stereo.ogg", 440, 44100, 2},  {"tone440-2s-44k-stereo.mp3", 440, 44100, 2},
        {"tone1000-2s-48k-mono.wav", 1000, 48000, 1},  {"tone1000-2s-48k-mono.flac", 1000, 48000, 1},
        {"tone1000-2s-48k-mono.ogg", 1000, 48000, 1},  {"tone1000-2s-48k-mono.mp3", 1000, 48000, 1},
        // Through FFmpeg: AAC in M4A and raw (ADTS), Opus at 48 kHz, WMA.
        {"tone440-2s.m4a", 440, 44100, 2},             {"tone440-2s.aac", 440, 44100, 2},
        {"tone440-2s.opus", 440, 48000, 2},            {"tone440-2s.wma", 440, 44100, 2},
    };
    for (const FormatCase& c : cases) {
        for (LoadMode mode : {LoadMode::Memory, LoadMode::Stream}) {
            SCOPED_TRACE(std::string(c.file) + (mode == LoadMode::Memory ? " memory" : " stream"));
            auto source = load(c.file, mode);
            EXPECT_EQ(source->mode(), mode);
            EXPECT_EQ(source->fileSampleRate(), c.rate);
            EXPECT_EQ(source->fileChannels(), c.channels);
            EXPECT_NEAR(source->lengthSeconds(), 2.0, 0.06);

            QSignalSpy ended(&engine, &Engine::voiceEnded);
            const VoiceHandle voice = engine.play(source, 1.0f);
            const auto out = test::renderOffline(engine, 2.2);
            engine.deliverEvents();
            const std::size_t rate = 44100;
            for (int channel : {0, 1})
                EXPECT_NEAR(test::frequencyHz(out, channel, rate, rate / 5, rate * 9 / 5), c.hz, c.hz * 0.002);
            EXPECT_NEAR(test::levelDb(out, 0, rate / 5, rate), test::levelDb(out, 1, rate / 5, rate), 0.01);
            EXPECT_LT(test::levelDb(out, 0, rate * 21 / 10, rate * 22 / 10), -90.0) << "silence after the end";
            ASSERT_EQ(ended.count(), 1);
            EXPECT_EQ(ended.at(0).at(0).toUInt(), voice);
            EXPECT_FALSE(engine.isValidVoiceHandle(voice));
        }
    }
}

TEST_F(Offline, DamagedFilesFailToLoadWithTheirName)
{
    for (const char* name : {"random-bytes.mp3", "empty.flac"}) {
        for (LoadMode mode : {LoadMode::Memory, LoadMode::Stream}) {
            SCOPED_TRACE(name);
            try {
                load(name, mode);
                ADD_FAILURE() << "loaded";
            } catch (const EngineError& error) {
                EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
            }
        }
    }
    // A cut-off MP3 plays what it holds and ends.
    QSignalSpy ended(&engine, &Engine::voiceEnded);
    engine.play(load("truncated.mp3", LoadMode::Memory), 1.0f);
    test::renderOffline(engine, 2.5);
    engine.deliverEvents();
    EXPECT_EQ(ended.count(), 1);
}

// Damaged files of FFmpeg's formats: a cut-off file (its first 4,096 bytes) either fails to load
// with its name and a reason, or plays what it holds and ends; random bytes always fail.
TEST_F(Offline, DamagedFfmpegFilesFailWithAReasonOrPlayWhatTheyHold)
{
    QTemporaryDir dir;
    for (const char* format : {"m4a", "opus", "wma", "aac"}) {
        QFile whole(fixture(QStringLiteral("audio/tone440-2s.") + QLatin1String(format)));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        const QByteArray head = whole.read(4096);
        const QString truncated = dir.filePath(QStringLiteral("truncated.") + QLatin1String(format));
        const QString random = dir.filePath(QStringLiteral("random-bytes.") + QLatin1String(format));
        QFile out(truncated);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(head);
        out.close();
        QFile noise(random);
        ASSERT_TRUE(noise.open(QIODevice::WriteOnly));
        QByteArray bytes(3000, 0);
        quint32 seed = 12345;
        for (char& b : bytes) { // a fixed sequence, so a failure can be repeated
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<char>(seed >> 24);
        }
        noise.write(bytes);
        noise.close();
        for (LoadMode mode : {LoadMode::Memory, LoadMode::Stream}) {
            SCOPED_TRACE(std::string(format) + (mode == LoadMode::Memory ? " memory" : " stream"));
            try {
                engine.load(random, mode);
                ADD_FAILURE() << "random bytes loaded";
            } catch (const EngineError& error) {
                EXPECT_NE(std::string(error.what()).find("random-bytes"), std::string::npos) << error.what();
                EXPECT_GT(std::string(error.what()).size(), random.size() + 2) << "a reason follows the name";
            }
            try {
                QSignalSpy ended(&engine, &Engine::voiceEnded);
                engine.play(engine.load(truncated, mode), 1.0f);
                test::renderOffline(engine, 2.5);
                engine.deliverEvents();
                EXPECT_EQ(ended.count(), 1) << "the cut-off file plays what it holds and ends";
            } catch (const EngineError& error) {
                EXPECT_NE(std::string(error.what()).find("truncated"), std::string::npos) << error.what();
            }
        }
    }
}

// FLAC goes to libFLAC: its length is exact, and a seek lands on the very frame asked for, at a
// frame boundary of the file (4,096 frames each), next to one, in the last frame and on the very
// last sample, from the file on disk and from memory. Every frame holds its own number, so a slip
// of one frame shows. A cut-off FLAC plays the frames it holds and ends; one that is not FLAC at
// all fails with its name and every decoder's reason.
TEST(FlacDecoder, SeeksLandOnTheExactFrameAndDamagedFilesEnd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("counting.flac"));
    constexpr int kFrames = 44100;
    {
        SF_INFO info{};
        info.samplerate = 44100;
        info.channels = 2;
        info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.toStdString().c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        std::vector<short> data(2 * kFrames);
        for (int i = 0; i < kFrames; ++i) {
            data[2 * static_cast<std::size_t>(i)] = static_cast<short>(i % 30000 - 15000);
            data[2 * static_cast<std::size_t>(i) + 1] = static_cast<short>(15000 - i % 30000);
        }
        ASSERT_EQ(sf_writef_short(file, data.data(), kFrames), kFrames);
        sf_close(file);
    }
    auto left = [](std::int64_t frame) { return static_cast<float>(frame % 30000 - 15000) / 32768.0f; };

    for (const bool inMemory : {false, true}) {
        SCOPED_TRACE(inMemory ? "memory" : "file");
        detail::MemoryFile memory;
        if (inMemory) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            memory.bytes.assign(bytes.begin(), bytes.end());
        }
        auto decoder = detail::openDecoder(path, inMemory ? &memory : nullptr);
        EXPECT_EQ(decoder->name(), "libFLAC");
        EXPECT_EQ(decoder->lengthSeconds(), 1.0);
        std::vector<float> out(2 * 5000);
        std::size_t total = 0;
        for (std::size_t got; (got = decoder->read(out.data(), 5000)) > 0; total += got)
            ASSERT_EQ(out[0], left(static_cast<std::int64_t>(total)));
        EXPECT_EQ(total, std::size_t(kFrames));
        for (const std::int64_t target : {12345, 0, 4095, 4096, 4097, 40960, 44000, kFrames - 1}) {
            SCOPED_TRACE(target);
            ASSERT_TRUE(decoder->seek(target));
            const std::size_t got = decoder->read(out.data(), 3);
            ASSERT_EQ(got, std::size_t(std::min<std::int64_t>(3, kFrames - target)));
            for (std::size_t i = 0; i < got; ++i) {
                EXPECT_EQ(out[2 * i], left(target + static_cast<std::int64_t>(i)));
                EXPECT_EQ(out[2 * i + 1], -left(target + static_cast<std::int64_t>(i)));
            }
        }
        EXPECT_FALSE(decoder->seek(kFrames)) << "past the end";
    }

    // The first half of the file: what it holds plays, and the read ends.
    QFile whole(path);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString cut = dir.filePath(QStringLiteral("cut.flac"));
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes.left(bytes.size() / 2));
    out.close();
    auto decoder = detail::openDecoder(cut, nullptr);
    std::vector<float> buffer(2 * 4096);
    std::size_t total = 0;
    for (std::size_t got; (got = decoder->read(buffer.data(), 4096)) > 0;)
        total += got;
    EXPECT_GT(total, std::size_t(kFrames / 4));
    EXPECT_LT(total, std::size_t(kFrames));

    const QString notFlac = dir.filePath(QStringLiteral("not-flac.flac"));
    QFile noise(notFlac);
    ASSERT_TRUE(noise.open(QIODevice::WriteOnly));
    noise.write(QByteArray(3000, 'x'));
    noise.close();
    try {
        detail::openDecoder(notFlac, nullptr);
        ADD_FAILURE() << "opened";
    } catch (const EngineError& error) {
        const std::string reason = error.what();
        EXPECT_NE(reason.find("not-flac.flac"), std::string::npos) << reason;
        EXPECT_NE(reason.find("libsndfile"), std::string::npos) << reason;
        EXPECT_NE(reason.find("FFmpeg"), std::string::npos) << reason;
    }
}

TEST_F(Offline, StaleHandlesNeverComeBackAndCallsOnThemDoNothing)
{
    const VoiceHandle first = engine.play(load("tone440-2s-44k-stereo.wav"), 1.0f);
    engine.stop(first);
    engine.deliverEvents();
    const VoiceHandle second = engine.play(load("tone440-2s-44k-stereo.wav"), 1.0f);
    EXPECT_NE(first, second);
    EXPECT_FALSE(engine.isValidVoiceHandle(first));
    EXPECT_TRUE(engine.isValidVoiceHandle(second));
    engine.setPause(first, true);
    engine.seek(first, 1.0);
    engine.stop(first);
    EXPECT_EQ(engine.position(first), 0.0);
    EXPECT_TRUE(engine.isValidVoiceHandle(second));
    EXPECT_FALSE(engine.isValidVoiceHandle(0));
}

TEST_F(Offline, StopEndsTheVoiceWithoutAnEndEvent)
{
    QSignalSpy ended(&engine, &Engine::voiceEnded);
    auto source = load("tone440-2s-44k-stereo.flac");
    const VoiceHandle voice = engine.play(source, 1.0f);
    test::renderOffline(engine, 0.5);
    engine.stop(voice);
    EXPECT_TRUE(engine.isReleased(voice));
    const auto after = test::renderOffline(engine, 2.0);
    engine.deliverEvents();
    EXPECT_EQ(ended.count(), 0);
    EXPECT_EQ(test::peak(after), 0.0f);
    // The source is free to play again.
    EXPECT_NO_THROW(engine.play(source, 1.0f));
}

TEST_F(Offline, SeekMovesThePositionAndNegativeMeansTheStart)
{
    const VoiceHandle voice = engine.play(load("tone440-40s.mp3", LoadMode::Memory), 1.0f);
    test::renderOffline(engine, 1.0);
    EXPECT_NEAR(engine.position(voice), 1.0, 0.01);
    engine.seek(voice, 30.0);
    EXPECT_NEAR(engine.position(voice), 30.0, 0.01);
    auto out = test::renderOffline(engine, 0.5);
    EXPECT_NEAR(engine.position(voice), 30.5, 0.01);
    EXPECT_NEAR(test::frequencyHz(out, 0, 44100, 4410, 22050), 440.0, 1.0);
    engine.seek(voice, -5.0);
    test::renderOffline(engine, 0.25);
    EXPECT_NEAR(engine.position(voice), 0.25, 0.01);
    // Past the end, the voice ends by itself.
    QSignalSpy ended(&engine, &Engine::voiceEnded);
    engine.seek(voice, 100.0);
    test::renderOffline(engine, 0.1);
    engine.deliverEvents();
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(Offline, VolumeAndPauseGlideInsteadOfJumping)
{
    const VoiceHandle voice = engine.play(load("tone440-2s-44k-stereo.wav"), 1.0f);
    const auto before = test::renderOffline(engine, 0.3);
    engine.setVolume(voice, 2.0f);
    const auto louder = test::renderOffline(engine, 0.3);
    EXPECT_NEAR(test::levelDb(louder, 0, 4410, 13230) - test::levelDb(before, 0, 4410, 13230), 6.02, 0.05);
    // The first samples after the change move by no more than a sine step at the new level allows.
    const double amplitude = 2.0 * std::pow(10.0, -21.1 / 20.0);
    const double maxStep = amplitude * 2 * std::numbers::pi * 440 / 44100 * 1.1;
    float step = 0;
    for (std::size_t i = 1; i < 2000; ++i)
        step = std::max(step, std::abs(louder[2 * i] - louder[2 * (i - 1)]));
    EXPECT_LT(step, maxStep);

    engine.setPause(voice, true);
    const double paused = engine.position(voice);
    const auto silence = test::renderOffline(engine, 0.3);
    EXPECT_LT(test::levelDb(silence, 0, 1000, 13230), -120.0);
    EXPECT_NEAR(engine.position(voice), paused + 0.01, 0.005) << "only the fade-out advanced";
    engine.setPause(voice, false);
    test::renderOffline(engine, 0.2);
    EXPECT_GT(engine.position(voice), paused + 0.2);
}

TEST_F(Offline, OutputGainComesLastAfterTheLimiterAndGlides)
{
    // A voice far over full scale: the limiter holds it at its ceiling, and the output gain
    // lowers what comes out of the limiter, so a halving is heard as 6 dB less, not limited again.
    engine.setLimiterActive(true);
    ASSERT_TRUE(engine.limiter().setThreshold(-1.0f));
    ASSERT_TRUE(engine.limiter().setCeiling(-0.5f));
    engine.play(load("tone440-2s-44k-stereo.wav"), 24.0f);
    const auto full = test::renderOffline(engine, 0.3);
    const double ceiling = std::pow(10.0, -0.5 / 20.0);
    float fullPeak = 0;
    for (std::size_t i = 4410; i < full.size() / 2; ++i)
        fullPeak = std::max(fullPeak, std::abs(full[2 * i]));
    EXPECT_NEAR(fullPeak, ceiling, 0.01) << "limited";

    engine.setOutputGain(0.5f);
    const auto half = test::renderOffline(engine, 0.3);
    EXPECT_NEAR(test::levelDb(full, 0, 4410, 13230) - test::levelDb(half, 0, 4410, 13230), 6.02, 0.1);
    // The change glides: the first samples after it never jump by more than the limited sine
    // itself moves from one sample to the next.
    const double maxStep = ceiling * 1.3 * 2 * std::numbers::pi * 440 / 44100 * 1.5;
    float step = 0;
    for (std::size_t i = 1; i < 2000; ++i)
        step = std::max(step, std::abs(half[2 * i] - half[2 * (i - 1)]));
    EXPECT_LT(step, maxStep);

    engine.setOutputGain(0.0f);
    const auto silent = test::renderOffline(engine, 0.3);
    EXPECT_LT(test::levelDb(silent, 0, 6615, 13230), -120.0) << "after the glide";
    engine.setOutputGain(-1.0f);
    EXPECT_EQ(engine.outputGain(), 0.0f) << "a negative gain is silence";
}

TEST(EngineStart, UseBeforeStartUpIsAnError)
{
    Engine engine{EngineOptions{EngineOptions::Output::Offline}};
    EXPECT_THROW(engine.load(fixture("audio/tone440-2s-44k-stereo.wav"), LoadMode::Stream), EngineError);
}

} // namespace
} // namespace zedaz::audio
