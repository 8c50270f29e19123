// EngineMusic when the output device cannot start: play() fails with the device's error, and
// the next play() tries to start it again.
#include "playback/engine_music.h"

#include "audio_engine.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace zedaz {
namespace {

QCoro::Task<std::string> playError(EngineMusic& music, QString path)
{
    QCoro::Task<PlayResult> playing = music.play(PlaybackSource::file(path)); // named: GCC 12
    const PlayResult result = co_await std::move(playing);
    co_return result.error.toStdString();
}

TEST(EngineMusicStart, AFailedStartUpFailsThePlayAndTheNextPlayStartsAgain)
{
    const QString song = test::fixture("audio/tone440-2s-44k-stereo.wav");
    audio::Engine engine;
    EngineMusic music(engine);

    qputenv("SDL_AUDIODRIVER", "no-such-driver");
    const auto failed = test::await(playError(music, song));
    ASSERT_TRUE(failed);
    EXPECT_NE(failed->find("audio device"), std::string::npos) << *failed;
    EXPECT_FALSE(engine.isInitialised());
    EXPECT_EQ(music.handle(), std::nullopt);

    qputenv("SDL_AUDIODRIVER", "dummy");
    const auto played = test::await(playError(music, song));
    ASSERT_TRUE(played);
    EXPECT_EQ(*played, "");
    EXPECT_TRUE(engine.isInitialised());
    EXPECT_TRUE(music.handle());
    EXPECT_EQ(engine.equalizer().bandCount(), 8) << "the filters were set up at the successful start";
    EXPECT_TRUE(test::awaitVoid(music.stop()));
}

} // namespace
} // namespace zedaz
