// The transport of both playback backends through their one interface: the engine adapter on
// the default device (SDL's dummy driver under ctest) and the platform audio player, each with
// a file it opens. Every step checks what the interface promises, whichever backend it is.
#include "audio_engine.h"
#include "playback/engine_music.h"
#include "playback/platform_playback.h"
#include "test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace zedaz {
namespace {

using namespace std::chrono_literals;
using test::fixture;

// What a backend reported through its signals while a step ran.
struct Reports {
    int ended = 0;
    std::optional<bool> playing;
    std::chrono::milliseconds position{-1};
    QList<QMetaObject::Connection> connections;

    explicit Reports(PlaybackBackend& backend)
    {
        connections = {
            QObject::connect(&backend, &PlaybackBackend::ended, [this] { ++ended; }),
            QObject::connect(&backend, &PlaybackBackend::playingChanged, [this](bool now) { playing = now; }),
            QObject::connect(&backend, &PlaybackBackend::positionChanged,
                             [this](std::chrono::milliseconds at) { position = at; }),
        };
    }
    ~Reports()
    {
        for (const auto& connection : connections)
            QObject::disconnect(connection);
    }
};

PlayResult play(PlaybackBackend& backend, const PlaybackSource& source)
{
    QCoro::Task<PlayResult> playing = backend.play(source);
    return test::await(std::move(playing), 20000).value_or(PlayResult::failure(QStringLiteral("timed out")));
}

QCoro::Task<void> playInto(PlaybackBackend& backend, PlaybackSource source, std::optional<PlayResult>* result)
{
    QCoro::Task<PlayResult> playing = backend.play(source);
    const PlayResult played = co_await std::move(playing);
    *result = played;
}

struct BackendCase {
    const char* name;
    std::function<std::unique_ptr<PlaybackBackend>(audio::Engine&)> make;
    const char* file; // a two-second 440 Hz tone the backend opens
};

class PlaybackBackendTransport : public ::testing::TestWithParam<BackendCase> {
protected:
    void SetUp() override { backend = GetParam().make(engine); }
    void TearDown() override
    {
        EXPECT_TRUE(test::awaitVoid(backend->stop()));
        backend.reset();
    }

    PlaybackSource song() const { return PlaybackSource::file(fixture(QStringLiteral("audio/") + GetParam().file)); }

    audio::Engine engine;
    std::unique_ptr<PlaybackBackend> backend;
};

TEST_P(PlaybackBackendTransport, PlaysPausesResumesSeeksAndEndsOnce)
{
    Reports reports(*backend);
    const PlayResult played = play(*backend, song());
    ASSERT_EQ(played.status, PlayResult::Status::playing) << played.error.toStdString();
    if (played.length > 0ms) {
        EXPECT_NEAR(double(played.length.count()), 2000.0, 100.0);
    }
    ASSERT_TRUE(test::waitUntil([&] { return reports.position > 200ms; }, 5000)) << "positions are reported";

    backend->pause();
    ASSERT_TRUE(test::waitUntil([&] { return reports.playing == false; }, 5000)) << "a pause is reported";
    EXPECT_TRUE(backend->canResume());
    const auto paused = backend->position();
    test::spin(300);
    EXPECT_LT(backend->position() - paused, 150ms) << "a paused source stands still";

    backend->resume();
    ASSERT_TRUE(test::waitUntil([&] { return reports.playing == true; }, 5000)) << "so is a resume";
    backend->seek(1500ms);
    ASSERT_TRUE(test::waitUntil([&] { return backend->position() >= 1400ms; }, 3000));

    ASSERT_TRUE(test::waitUntil([&] { return reports.ended > 0; }, 8000)) << "the end is reported";
    test::spin(300);
    EXPECT_EQ(reports.ended, 1);
    EXPECT_FALSE(backend->canResume()) << "only a new play sounds again";
}

TEST_P(PlaybackBackendTransport, StopNeverEndsAndFailuresAreValues)
{
    Reports reports(*backend);
    ASSERT_EQ(play(*backend, song()).status, PlayResult::Status::playing);
    EXPECT_TRUE(test::awaitVoid(backend->stop()));
    EXPECT_TRUE(test::awaitVoid(backend->stop())) << "twice is safe";
    EXPECT_FALSE(backend->canResume());
    backend->pause();
    backend->resume();
    backend->seek(100ms);
    test::spin(2500);
    EXPECT_EQ(reports.ended, 0) << "a stopped source does not end";

    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.") + QFileInfo(GetParam().file).suffix());
    const PlayResult failed = play(*backend, PlaybackSource::file(missing));
    EXPECT_EQ(failed.status, PlayResult::Status::failed);
    EXPECT_FALSE(failed.error.isEmpty());
    EXPECT_FALSE(backend->canResume());

    const PlayResult next = play(*backend, song());
    EXPECT_EQ(next.status, PlayResult::Status::playing) << next.error.toStdString();
}

TEST_P(PlaybackBackendTransport, OnlyTheLastOfOverlappingPlaysSounds)
{
    Reports reports(*backend);
    std::optional<PlayResult> first, second;
    auto a = playInto(*backend, song(), &first);
    auto b = playInto(*backend, song(), &second);
    ASSERT_TRUE(test::waitUntil([&] { return first && second; }, 20000));
    // The first gave up, or had started and was replaced by the second.
    EXPECT_NE(first->status, PlayResult::Status::failed) << first->error.toStdString();
    ASSERT_EQ(second->status, PlayResult::Status::playing) << second->error.toStdString();
    ASSERT_TRUE(test::waitUntil([&] { return reports.ended > 0; }, 8000));
    test::spin(500);
    EXPECT_EQ(reports.ended, 1) << "one source played to its end";
}

INSTANTIATE_TEST_SUITE_P(
    Backends, PlaybackBackendTransport,
    ::testing::Values(
        BackendCase{"engine",
                    [](audio::Engine& engine) -> std::unique_ptr<PlaybackBackend> {
                        return std::make_unique<EngineMusic>(engine);
                    },
                    "tone440-2s-44k-stereo.mp3"},
        BackendCase{"platform",
                    [](audio::Engine&) -> std::unique_ptr<PlaybackBackend> {
                        return std::make_unique<PlatformPlayback>();
                    },
                    "tone440-2s.m4a"}),
    [](const ::testing::TestParamInfo<BackendCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace zedaz
