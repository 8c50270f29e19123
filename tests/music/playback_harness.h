#pragma once
// A music service over a real store file in a temporary folder, with real media files copied
// into its music folder, for the playback, queue and sound tests. `restart()` makes a second
// service over the same store file, as the next run of the program would.

#include "key_value_store.h"
#include "music_player.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>

namespace zedaz::test {

using namespace std::chrono_literals;

// Collects the debug log while it lives. The media framework logs from threads of its own.
class LogCapture {
public:
    LogCapture()
    {
        {
            std::lock_guard lock(s_mutex);
            s_lines = &m_lines;
        }
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        std::lock_guard lock(s_mutex);
        s_lines = nullptr;
        // What the program logged explains most failures of a test that waits on players.
        if (::testing::Test::HasFailure() && !m_lines.isEmpty())
            std::fprintf(stderr, "log while the test ran:\n%s\n", qPrintable(m_lines.join(QLatin1Char('\n'))));
    }
    QStringList lines() const
    {
        std::lock_guard lock(s_mutex);
        return m_lines;
    }
    bool has(const QString& text) const
    {
        const QStringList all = lines();
        return std::any_of(all.cbegin(), all.cend(), [&](const QString& line) { return line.contains(text); });
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        std::lock_guard lock(s_mutex);
        if (s_lines)
            s_lines->append(message);
    }
    static inline std::mutex s_mutex;
    static inline QStringList* s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

class PlaybackHarness {
public:
    PlaybackHarness()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("music"));
        openStore();
        // No catalog server in tests; the library is the temporary music folder.
        m_store->setBoolean(QStringLiteral("music.getDevovEzezoSongs"), false);
        m_store->setTextList(QStringLiteral("music.folders"), {musicFolder()});
        m_player = std::make_unique<MusicPlayer>(*m_store);
    }

    ~PlaybackHarness() { shutDown(); }

    MusicPlayer& player() { return *m_player; }
    KeyValueStore& store() { return *m_store; }
    QString musicFolder() const { return QDir(m_dir.path()).filePath(QStringLiteral("music")); }

    // Copies tests/data/audio/<fixtureName> into the music folder as `name`.
    Song song(const QString& name, const QString& fixtureName)
    {
        const QString path = QDir(musicFolder()).filePath(name);
        if (!QFile::exists(path)) {
            EXPECT_TRUE(QFile::copy(fixture(QStringLiteral("audio/") + fixtureName), path)) << name.toStdString();
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        }
        return Song::fromFile(path);
    }

    // The 40-second tone under several names: long enough for every transport case.
    QList<Song> longSongs(const QStringList& names)
    {
        QList<Song> songs;
        for (const QString& name : names)
            songs.append(song(name + QStringLiteral(".mp3"), QStringLiteral("tone440-40s.mp3")));
        return songs;
    }

    // Ends this run (stopping what plays) and starts the next one over the same store file;
    // the new service has loaded its library and restored its queue.
    void restart()
    {
        shutDown();
        openStore();
        m_player = std::make_unique<MusicPlayer>(*m_store);
        EXPECT_TRUE(awaitVoid(m_player->load(), 20000));
    }

    // Loads the library (and restores the queue) of the current run.
    void load() { EXPECT_TRUE(awaitVoid(m_player->load(), 20000)); }

private:
    void openStore()
    {
        m_store = std::make_unique<KeyValueStore>(QDir(m_dir.path()).filePath(QStringLiteral("settings.sqlite")));
    }

    void shutDown()
    {
        if (m_player) {
            // Let a pending queue save and the backends finish before the service goes.
            EXPECT_TRUE(awaitVoid(m_player->stop(), 5000));
            m_player.reset();
        }
        m_store.reset();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<KeyValueStore> m_store;
    std::unique_ptr<MusicPlayer> m_player;
};

} // namespace zedaz::test
