// Even loudness through the real service and engine, rendered offline: songs of noise far
// apart in loudness come out at the target (measured on the output with libebur128), per song
// or per album, with the song's own amplify on top and the next song's gain in force from its
// first sample at a gapless joint; the gains of unmeasured songs and the peak limit; the
// settings are stored and restored.
#include "noise_songs.h"

#include "audio_engine.h"
#include "key_value_store.h"
#include "loudness_meter.h"
#include "music_player.h"
#include "playback/engine_music.h"
#include "test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <sndfile.h>

#include <ebur128.h>
#include <gtest/gtest.h>

#include <memory>

using namespace zedaz;
using namespace zedaz::test;

namespace {

constexpr int kRate = 44100;

// Integrated loudness of stereo frames [from, to) of a render.
double loudnessOf(const std::vector<float>& stereo, std::size_t from, std::size_t to, bool momentary = false)
{
    ebur128_state* state = ebur128_init(2, kRate, EBUR128_MODE_I);
    ebur128_add_frames_float(state, stereo.data() + 2 * from, to - from);
    double lufs = 0;
    if (momentary)
        ebur128_loudness_momentary(state, &lufs);
    else
        ebur128_loudness_global(state, &lufs);
    ebur128_destroy(&state);
    return lufs;
}

class Levelled : public ::testing::Test {
protected:
    QString folder() const { return m_dir.filePath(QStringLiteral("music")); }
    QString path(const QString& name) const { return QDir(folder()).filePath(name); }

    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder())); }

    // A run of the program over the store in the temporary folder, with levelling as given,
    // loaded and with every song's loudness found.
    void start(int target, bool perAlbum, bool on = true)
    {
        m_player.reset();
        m_store = std::make_unique<KeyValueStore>(m_dir.filePath(QStringLiteral("settings.sqlite")));
        m_store->setBoolean(QStringLiteral("music.getDevovEzezoSongs"), false);
        m_store->setTextList(QStringLiteral("music.folders"), {folder()});
        m_store->setBoolean(QStringLiteral("music.levelOn"), on);
        m_store->setBoolean(QStringLiteral("music.levelPerAlbum"), perAlbum);
        m_store->setInteger(QStringLiteral("music.levelTarget"), target);
        m_player = std::make_unique<MusicPlayer>(*m_store, m_music, nullptr);
        ASSERT_TRUE(awaitVoid(m_player->load(), 20000));
        if (!on)
            return;
        ASSERT_TRUE(waitUntil([this] {
            const QList<Song> songs = m_player->views().songs();
            return !m_player->levelling().progress()
                && std::all_of(songs.cbegin(), songs.cend(), [](const Song& s) { return s.loudness().known(); });
        }, 120000)); // the measuring thread yields to everything else, the other tests too
    }

    Song song(const QString& name) const
    {
        for (const Song& s : m_player->views().songs())
            if (s.id() == path(name))
                return s;
        ADD_FAILURE() << "no song " << name.toStdString();
        return {};
    }

    // Plays the songs as the queue and renders `seconds`, in blocks between which events run,
    // once the next song is queued on the voice.
    std::vector<float> playAndRender(const QList<Song>& queue, double seconds)
    {
        EXPECT_TRUE(awaitVoid(m_player->playQueue(queue, 0), 20000));
        if (queue.size() > 1) {
            EXPECT_TRUE(waitUntil([this] { return m_music.nextQueued(); }, 10000));
        }
        std::vector<float> out(static_cast<std::size_t>(seconds * kRate) * 2);
        const int block = kRate / 20;
        for (std::size_t done = 0; done < out.size() / 2;) {
            const int n = int(std::min<std::size_t>(block, out.size() / 2 - done));
            m_engine.render(out.data() + 2 * done, n);
            done += std::size_t(n);
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(awaitVoid(m_player->stop(), 5000));
        return out;
    }

    QTemporaryDir m_dir;
    audio::Engine m_engine{audio::EngineOptions{audio::EngineOptions::Output::Offline}};
    EngineMusic m_music{m_engine};
    std::unique_ptr<KeyValueStore> m_store;
    std::unique_ptr<MusicPlayer> m_player;
};

} // namespace

// A song 18 LU under the target and one 6 LU over it both come out at the target; the second
// follows the first gaplessly and has its own gain from its first sample.
TEST_F(Levelled, SongsFarApartComeOutAtTheTargetAndTheNextSongsGainStartsAtTheJoint)
{
    ASSERT_TRUE(writeNoiseSong(path(QStringLiteral("a quiet.flac")), -30.0, 5.0, 1));
    ASSERT_TRUE(writeNoiseSong(path(QStringLiteral("b loud.flac")), -12.0, 5.0, 2));
    start(-18, false);
    const Song quiet = song(QStringLiteral("a quiet.flac")), loud = song(QStringLiteral("b loud.flac"));
    EXPECT_NEAR(quiet.loudness().track / 100.0, -30.0, 1.5);
    EXPECT_NEAR(loud.loudness().track / 100.0, -12.0, 1.5);
    EXPECT_EQ(m_player->levelling().levelOf(quiet).state, Levelling::Level::State::levelled);

    const std::size_t joint = 5 * kRate;
    const std::vector<float> out = playAndRender({quiet, loud}, 10.0);
    EXPECT_NEAR(loudnessOf(out, kRate / 10, joint), -18.0, 0.5);
    EXPECT_NEAR(loudnessOf(out, joint, 2 * joint - kRate / 10), -18.0, 0.5);
    // The first 400 ms of the loud song already at the target.
    EXPECT_NEAR(loudnessOf(out, joint, joint + kRate * 2 / 5, true), -18.0, 1.0);
}

TEST_F(Levelled, PerAlbumKeepsTheDifferenceBetweenAnAlbumsSongs)
{
    ASSERT_TRUE(writeNoiseSong(path(QStringLiteral("a soft.flac")), -30.0, 4.0, 3, QStringLiteral("Noise Album")));
    ASSERT_TRUE(writeNoiseSong(path(QStringLiteral("b firm.flac")), -24.0, 4.0, 4, QStringLiteral("Noise Album")));
    start(-18, true);
    const Song soft = song(QStringLiteral("a soft.flac")), firm = song(QStringLiteral("b firm.flac"));
    EXPECT_EQ(m_player->levelling().levelOf(soft).gainMb, m_player->levelling().levelOf(firm).gainMb);

    const std::size_t joint = 4 * kRate;
    const std::vector<float> out = playAndRender({soft, firm}, 8.0);
    const double softOut = loudnessOf(out, kRate / 10, joint), firmOut = loudnessOf(out, joint, 2 * joint);
    EXPECT_NEAR(firmOut - softOut, (firm.loudness().track - soft.loudness().track) / 100.0, 0.3);
    EXPECT_NEAR(loudnessOf(out, kRate / 10, 2 * joint), -18.0, 0.5) << "the album as a whole is at the target";
}

TEST_F(Levelled, ASongsOwnAmplifyAddsToItsLevelling)
{
    ASSERT_TRUE(writeNoiseSong(path(QStringLiteral("quiet.flac")), -30.0, 4.0, 5));
    start(-23, false);
    const Song quiet = song(QStringLiteral("quiet.flac"));
    ASSERT_TRUE(awaitVoid(m_player->setSongSound(quiet, 600)));
    const std::vector<float> out = playAndRender({quiet}, 3.5);
    EXPECT_NEAR(loudnessOf(out, kRate / 10, out.size() / 2), -17.0, 0.5);
}

// Switched off, songs play as they are; the settings are stored and the next run has them.
TEST_F(Levelled, SettingsAreStoredAndOffLeavesSongsAsTheyAre)
{
    ASSERT_TRUE(writeNoiseSong(path(QStringLiteral("loud.flac")), -12.0, 3.0, 6));
    start(-18, false, false);
    const std::vector<float> out = playAndRender({song(QStringLiteral("loud.flac"))}, 2.5);
    EXPECT_NEAR(loudnessOf(out, kRate / 10, out.size() / 2), -12.0, 1.5);
    EXPECT_EQ(m_player->levelling().levelOf(song(QStringLiteral("loud.flac"))).state, Levelling::Level::State::off);

    ASSERT_TRUE(awaitVoid(m_player->setLevelOn(true)));
    ASSERT_TRUE(awaitVoid(m_player->setLevelPerAlbum(true)));
    ASSERT_TRUE(awaitVoid(m_player->setLevelTarget(-40)));
    EXPECT_EQ(m_player->levelling().target(), Levelling::lowestTarget);
    m_player.reset();
    m_store.reset();
    KeyValueStore store(m_dir.filePath(QStringLiteral("settings.sqlite")));
    MusicPlayer next(store, m_music, nullptr);
    ASSERT_TRUE(awaitVoid(next.load(), 20000));
    EXPECT_TRUE(next.levelling().on());
    EXPECT_TRUE(next.levelling().perAlbum());
    EXPECT_EQ(next.levelling().target(), -23);
}

// Songs not measured play at the target less the margin, never louder than unlevelled; a
// known peak keeps the gain under the limiter.
TEST(LevellingGain, UnmeasuredSongsAndPeaks)
{
    QTemporaryDir dir;
    KeyValueStore store(dir.filePath(QStringLiteral("settings.sqlite")));
    store.setBoolean(QStringLiteral("music.getDevovEzezoSongs"), false);
    audio::Engine engine{audio::EngineOptions{audio::EngineOptions::Output::Offline}};
    EngineMusic music{engine};
    MusicPlayer player(store, music, nullptr);
    const Song plain = Song::fromFile(dir.filePath(QStringLiteral("plain.flac")));
    const Song failed = plain.withLoudness(SongLoudness{SongLoudness::none, SongLoudness::none, SongLoudness::none, SongLoudness::Source::failed});
    for (const auto& [target, gain] : {std::pair{-18, -600}, std::pair{-23, -1100}, std::pair{-14, -200}}) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(awaitVoid(player.setLevelOn(true)));
        ASSERT_TRUE(awaitVoid(player.setLevelTarget(target)));
        EXPECT_EQ(player.levelling().levelOf(plain), (Levelling::Level{Levelling::Level::State::notYet, gain}));
        EXPECT_EQ(player.levelling().levelOf(failed), (Levelling::Level{Levelling::Level::State::notMeasured, gain}));
        EXPECT_LE(gain, 0) << "never louder than unlevelled";
    }
    // -30 LUFS wants +16 dB at -14, but its peak at -2 dBFS leaves room for 1 dB.
    EXPECT_EQ(Levelling::gainFor(-14, -30.0, -2.0), 100);
    EXPECT_EQ(Levelling::gainFor(-18, -8.0, -0.1), -1000);
    EXPECT_EQ(Levelling::gainFor(-18, -99.0, std::nullopt), Levelling::highestGainMb);
    const Song tagged = plain.withLoudness(SongLoudness{-1450, -602, -1600, SongLoudness::Source::tags});
    ASSERT_TRUE(awaitVoid(player.setLevelTarget(-18)));
    EXPECT_EQ(player.levelling().levelOf(tagged).gainMb, -350);
    ASSERT_TRUE(awaitVoid(player.setLevelPerAlbum(true)));
    EXPECT_EQ(player.levelling().levelOf(tagged).gainMb, -200) << "the album's gain of the tags";
}

// The analysis measures what libebur128's reference measurement does: integrated loudness to
// a few hundredths, true peak within a few tenths (another oversampling filter), and peaks between
// the samples, here 3 dB over them (a tone at a quarter of the rate, 45 degrees off its samples).
TEST(LoudnessMeter, AgreesWithTheReferenceMeasurement)
{
    QTemporaryDir dir;
    const QString noise = dir.filePath(QStringLiteral("noise.flac"));
    ASSERT_TRUE(writeNoiseSong(noise, -14.0, 6.0, 7));
    const QString tone = dir.filePath(QStringLiteral("quarter.wav"));
    {
        SF_INFO info{};
        info.samplerate = kRate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open(tone.toStdString().c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        std::vector<float> frames(2 * 3 * kRate);
        for (std::size_t i = 0; i < frames.size() / 2; ++i)
            frames[2 * i] = frames[2 * i + 1] = float(0.5 * std::sin(M_PI / 2 * double(i) + M_PI / 4));
        sf_writef_float(file, frames.data(), sf_count_t(frames.size() / 2));
        sf_close(file);
    }
    for (const QString& path : {noise, tone}) {
        SCOPED_TRACE(path.toStdString());
        const std::optional<audio::LoudnessMeasurement> ours = audio::measureLoudness(path);
        ASSERT_TRUE(ours);
        SF_INFO info{};
        SNDFILE* file = sf_open(path.toStdString().c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr);
        std::vector<float> frames(std::size_t(info.frames) * 2);
        sf_readf_float(file, frames.data(), info.frames);
        sf_close(file);
        ebur128_state* state = ebur128_init(2, kRate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
        ebur128_add_frames_float(state, frames.data(), std::size_t(info.frames));
        double lufs = 0, left = 0, right = 0;
        ebur128_loudness_global(state, &lufs);
        ebur128_true_peak(state, 0, &left);
        ebur128_true_peak(state, 1, &right);
        ebur128_destroy(&state);
        EXPECT_NEAR(ours->integratedLufs, lufs, 0.05); // ours gates over a histogram
        EXPECT_NEAR(ours->truePeakDb, 20 * std::log10(std::max(left, right)), 0.3);
    }
    const std::optional<audio::LoudnessMeasurement> between = audio::measureLoudness(tone);
    EXPECT_NEAR(between->truePeakDb, 20 * std::log10(0.5), 0.3) << "the peak between the samples";
}
