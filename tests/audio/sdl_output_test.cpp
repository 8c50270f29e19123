// The engine on a real SDL output: the disk driver writes what the device would play.
#include "audio_engine.h"
#include "audio_test_signals.h"
#include "test_support.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstring>

#include <SDL.h>

#include <gtest/gtest.h>

namespace zedaz::audio {
namespace {

// Sends a tone through the engine at gain 8 with equaliser and limiter on, then measures the
// samples that SDL wrote to a file. The two environment variables have to be set before the engine
// opens its output. The file is read after the inner scope has destroyed the engine. Its bytes are
// taken as interleaved stereo floats at 44100 Hz, which the assertions after init establish first.
TEST(SdlOutputTest, TheDiskDriverReceivesTheToneAtItsPitchAfterTheEqualiserAndLimiter)
{
    QTemporaryDir dir;
    const QString raw = dir.filePath("device.raw");
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", raw.toLocal8Bit());
    {
        Engine engine;
        engine.init();
        ASSERT_EQ(engine.outputFormat(), AUDIO_F32SYS);
        ASSERT_EQ(engine.outputChannels(), 2);
        ASSERT_EQ(engine.sampleRate(), 44100);
        engine.setEqualizerActive(true);
        engine.setLimiterActive(true);
        engine.limiter().setThreshold(-1.0f);
        engine.limiter().setCeiling(-0.5f);
        QSignalSpy ended(&engine, &Engine::voiceEnded);
        engine.play(engine.load(test::fixture("audio/tone1000-2s-48k-mono.ogg"), LoadMode::Stream), 8.0f);
        ASSERT_TRUE(test::waitUntil([&] { return ended.count() == 1; }, 6000));
        const auto times = engine.callbackMicroseconds();
        EXPECT_GT(times.size(), 30u);
    }
    QFile file(raw);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    std::vector<float> frames(static_cast<std::size_t>(bytes.size()) / sizeof(float));
    std::memcpy(frames.data(), bytes.constData(), frames.size() * sizeof(float));
    // Two channels of 44100 samples for two seconds, 176400 floats in all.
    ASSERT_GT(frames.size(), std::size_t(2 * 44100 * 2));
    // Find the tone's start, then measure a second of it on both sides.
    std::size_t start = 0;
    while (start < frames.size() / 2 && std::abs(frames[2 * start]) < 0.01f)
        ++start;
    // Skips 4410 frames, a tenth of a second, so the onset stays out of the 44100 frames measured.
    for (int channel : {0, 1})
        EXPECT_NEAR(test::frequencyHz(frames, channel, 44100, start + 4410, start + 48510), 1000.0, 2.0);
    // The ceiling of -0.5 dB is about 0.944, so the peak must lie between 0.9 and that.
    EXPECT_LE(test::peak(frames), std::pow(10.0f, -0.5f / 20.0f));
    EXPECT_GT(test::peak(frames), 0.9f) << "the amplified tone reaches the limiter";
}

} // namespace
} // namespace zedaz::audio
