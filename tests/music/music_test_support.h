#pragma once
// Helpers of the music service tests: a real folder tree on disk, a real store file, and
// services over it. Services are never freed, as in the program: a task that a load started
// without waiting (the catalog sync) may still be running when a test ends.

#include "music_player.h"

#include "file_picker.h"
#include "key_value_store.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace zedaz::test {

// The ids of the songs, in their order.
inline QStringList idsOf(const QList<Song>& songs)
{
    QStringList ids;
    for (const Song& song : songs)
        ids.append(song.id());
    return ids;
}

class MusicTest : public ::testing::Test {
protected:
    QTemporaryDir tree;
    QTemporaryDir storeFolder;

    QString root() const { return tree.path(); }
    QString at(const QString& relative) const { return tree.filePath(relative); }
    QString storePath() const { return storeFolder.filePath(QStringLiteral("settings.sqlite")); }

    // Writes a file of the given size below the tree, making its folders.
    QString touch(const QString& relative, qint64 size = 16, std::optional<QDateTime> modified = std::nullopt)
    {
        const QString path = at(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
        file.write(QByteArray(size, 'x'));
        file.flush();
        if (modified)
            file.setFileTime(*modified, QFileDevice::FileModificationTime);
        file.close();
        return path;
    }

    // A copy of a fixture of tests/data below the tree, writable by its owner, making its
    // folders; an earlier file of that name is replaced.
    QString copyFixture(const QString& fixtureName, const QString& relative)
    {
        const QString path = at(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(fixture(fixtureName), path)) << qPrintable(fixtureName);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    // A store over the test's store file: each call is a new run of the program.
    KeyValueStore& openStore() { return *new KeyValueStore(storePath()); }

    // A service over a new run of the store. The catalog sync stays off unless the store
    // says otherwise, so no test talks to the network.
    MusicPlayer& newPlayer()
    {
        KeyValueStore& store = openStore();
        if (store.boolean(QStringLiteral("music.getDevovEzezoSongs")).missing())
            store.setBoolean(QStringLiteral("music.getDevovEzezoSongs"), false);
        return *new MusicPlayer(store);
    }

    // A service over a new run, loaded with the given folders stored as its music folders.
    MusicPlayer& loadedPlayer(const QStringList& folders)
    {
        openStore().setTextList(QStringLiteral("music.folders"), folders);
        MusicPlayer& player = newPlayer();
        EXPECT_TRUE(awaitVoid(player.load()));
        return player;
    }

    static QStringList titles(const QList<Song>& songs)
    {
        QStringList list;
        for (const Song& song : songs)
            list.append(song.title());
        return list;
    }

    static std::optional<Song> byTitle(const QList<Song>& songs, const QString& title)
    {
        for (const Song& song : songs) {
            if (song.title() == title)
                return song;
        }
        return std::nullopt;
    }
};

// A file picker that answers with the paths it was given, and records what it was asked.
class StandInPicker final : public FilePicker {
public:
    explicit StandInPicker(QStringList answer) : m_answer(std::move(answer)) {}
    static inline FilePicker::Filter lastFilter;

    QCoro::Task<QStringList> pickFiles(Filter filter) override
    {
        lastFilter = filter;
        co_return m_answer;
    }
    QCoro::Task<QString> pickFolder(QString) override { co_return m_answer.value(0); }

private:
    QStringList m_answer;
};

#ifdef __linux__
// The events an inotify watch has seen so far, or'ed together (0 when none); closes the watch.
inline quint32 seenEvents(int watch)
{
    alignas(inotify_event) char buffer[4096];
    const ssize_t got = read(watch, buffer, sizeof buffer);
    close(watch);
    quint32 seen = 0;
    for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        seen |= event->mask;
        at += ssize_t(sizeof(inotify_event) + event->len);
    }
    return seen;
}
#endif

} // namespace zedaz::test
