// The audio engine's speed. Two modes, both driven by bench/engine_vs_ffmpeg.py:
//   engine_render_bench render FILE   renders FILE offline through amplify (+6 dB), the 8-band
//                                     equaliser and the limiter as fast as possible; prints
//                                     wall and CPU seconds (decoder worker included) and the
//                                     rate it renders at.
//   engine_render_bench callback FILE [SECONDS]
//                                     plays FILE on the default device (SDL_AUDIODRIVER picks
//                                     it) with the same chain, gaplessly again and again (the
//                                     next copy is queued on the voice while one plays, with
//                                     its own sound), and prints the audio callback's time per
//                                     block at the 50th and 99th percentile, and in the blocks
//                                     that held a joint, against the goal: under 2 % of the
//                                     block's duration at p99.
#include "audio_engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using zedaz::audio::Engine;
using zedaz::audio::EngineOptions;
using zedaz::audio::LoadMode;

// The same set-up as the player: bands at the player's centres, levels in millibels.
constexpr float kCentres[] = {63, 160, 400, 1000, 2500, 6300, 12000, 16000};
constexpr int kLevelsMb[] = {300, 200, 0, -200, 100, 300, 400, 200};
constexpr int kAmplifyMb = 600;

float factor(int millibels) { return static_cast<float>(std::pow(10.0, millibels / 2000.0)); }

void setUpChain(Engine& engine)
{
    engine.setEqualizerActive(true);
    engine.equalizer().setBandCount(8);
    for (int i = 0; i < 8; ++i) {
        engine.equalizer().setBandFrequency(i, kCentres[i]);
        engine.equalizer().setBandGain(i, factor(kLevelsMb[i]));
    }
    engine.setLimiterActive(true);
    engine.limiter().setThreshold(-1.0f);
    engine.limiter().setCeiling(-0.5f);
}

LoadMode modeFor(const QString& path)
{
    return path.toLower().endsWith(QLatin1String(".mp3")) ? LoadMode::Memory : LoadMode::Stream;
}

double cpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

int render(const QString& path)
{
    Engine engine{EngineOptions{EngineOptions::Output::Offline}};
    engine.init();
    setUpChain(engine);
    QElapsedTimer wall;
    wall.start();
    const double cpuStart = cpuSeconds();
    const auto voice = engine.play(engine.load(path, modeFor(path)), factor(kAmplifyMb));
    std::vector<float> block(2048 * 2);
    long long frames = 0;
    while (engine.isValidVoiceHandle(voice)) {
        engine.render(block.data(), 2048);
        frames += 2048;
    }
    const double wallSeconds = wall.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuStart;
    std::printf("engine: %.1f s of audio, wall %.3f s, cpu %.3f s\n", frames / double(engine.sampleRate()),
                wallSeconds, cpu);
    std::printf("wall=%.6f cpu=%.6f rate=%d\n", wallSeconds, cpu, engine.sampleRate());
    return 0;
}

int callback(int argc, char** argv, const QString& path, int seconds)
{
    QCoreApplication app(argc, argv);
    Engine engine;
    engine.init();
    setUpChain(engine);
    // Each copy brings the chain's levels and amplify as its own sound, as a song does.
    zedaz::audio::SourceSound sound;
    sound.volume = factor(kAmplifyMb);
    sound.bandCount = 8;
    for (int i = 0; i < 8; ++i)
        sound.gains[static_cast<std::size_t>(i)] = factor(kLevelsMb[i]);
    auto queueCopy = [&](zedaz::audio::VoiceHandle voice) {
        auto next = engine.load(path, modeFor(path));
        next->setSound(sound);
        engine.queueNext(voice, next);
    };
    const auto voice = engine.play(engine.load(path, modeFor(path)), factor(kAmplifyMb));
    queueCopy(voice);
    QObject::connect(&engine, &Engine::voiceJoined, &app, [&](quint32 joined) { queueCopy(joined); });
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    std::vector<float> times = engine.callbackMicroseconds();
    if (times.empty()) {
        std::printf("no callbacks recorded\n");
        return 1;
    }
    std::sort(times.begin(), times.end());
    auto at = [&](double q) { return times[std::min(times.size() - 1, static_cast<std::size_t>(q * times.size()))]; };
    const double blockMicros = 1e6 * engine.bufferFrames() / engine.sampleRate();
    const double goal = 0.02 * blockMicros;
    std::printf("callback: %zu blocks of %d frames at %d Hz (%.0f us each)\n", times.size(), engine.bufferFrames(),
                engine.sampleRate(), blockMicros);
    std::printf("callback p50 %.1f us, p99 %.1f us (%.2f %% of the block), max %.1f us; goal p99 < %.0f us (2 %%): %s\n",
                at(0.5), at(0.99), 100.0 * at(0.99) / blockMicros, times.back(), goal,
                at(0.99) < goal ? "met" : "MISSED");
    std::vector<float> joints = engine.jointCallbackMicroseconds();
    if (joints.empty()) {
        std::printf("joints: none in %d s\n", seconds);
        return 0;
    }
    std::sort(joints.begin(), joints.end());
    const float worst = joints.back();
    std::printf("joint blocks: %zu, median %.1f us, max %.1f us (%.2f %% of the block); goal < %.0f us (2 %%): %s\n",
                joints.size(), joints[joints.size() / 2], worst, 100.0 * worst / blockMicros, goal,
                worst < goal ? "met" : "MISSED");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "render")
        return render(QString::fromLocal8Bit(argv[2]));
    if (argc >= 3 && std::string(argv[1]) == "callback")
        return callback(argc, argv, QString::fromLocal8Bit(argv[2]), argc >= 4 ? std::atoi(argv[3]) : 20);
    std::fprintf(stderr, "usage: %s render FILE | callback FILE [SECONDS]\n(see bench/engine_vs_ffmpeg.py)\n", argv[0]);
    return 2;
}
