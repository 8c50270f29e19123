// The play queue on its own, without playback: the edits keep the current entry current, a
// removal says which entry went, and the record written by one queue is restored by the next
// one over the same store file.
#include "key_value_store.h"
#include "queue/play_queue.h"
#include "test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace zedaz;
using namespace std::chrono_literals;

namespace {

QList<Song> songsNamed(const QString& names)
{
    QList<Song> songs;
    for (const QChar name : names)
        songs.append(Song::fromFile(QStringLiteral("/music/") + name + QStringLiteral(".mp3"), std::nullopt, 1));
    return songs;
}

QString titles(const QList<Song>& songs)
{
    QString text;
    for (const Song& song : songs)
        text += song.title();
    return text;
}

struct Queue {
    QTemporaryDir dir;
    std::unique_ptr<KeyValueStore> store = std::make_unique<KeyValueStore>(dir.filePath(QStringLiteral("s.sqlite")));
    int changes = 0;
    std::chrono::milliseconds position{0};
    std::unique_ptr<PlayQueue> queue = make();

    std::unique_ptr<PlayQueue> make()
    {
        return std::make_unique<PlayQueue>(*store, [this] { return position; }, [this] { ++changes; });
    }
};

} // namespace

TEST(PlayQueue, EditsKeepTheCurrentEntryCurrent)
{
    struct Case {
        const char* name;
        int start;
        std::function<void(PlayQueue&)> edit;
        QString order;
        int index;
        bool reported;
    };
    const auto byTitle = [](const Song& a, const Song& b) { return a.title().compare(b.title()); };
    const Case cases[] = {
        {"add next", 1, [](PlayQueue& q) { q.addNext(songsNamed("E").front()); }, "BDEAC", 1, true},
        {"move the current", 1, [](PlayQueue& q) { q.move(1, 3); }, "BACD", 3, true},
        {"move past the current", 1, [](PlayQueue& q) { q.move(0, 2); }, "DABC", 0, true},
        {"move out of range", 1, [](PlayQueue& q) { q.move(1, 4); }, "BDAC", 1, false},
        {"clear up next", 1, [](PlayQueue& q) { q.clearUpNext(); }, "BD", 1, true},
        {"sort", 1, [&](PlayQueue& q) { q.sort(byTitle, false); }, "ABCD", 3, true},
        {"sort reversed", 1, [&](PlayQueue& q) { q.sort(byTitle, true); }, "DCBA", 0, true},
        {"reverse", 1, [](PlayQueue& q) { q.reverse(); }, "CADB", 2, true},
        {"shuffle puts the current first", 1, [](PlayQueue& q) { q.shuffle(); }, "", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Queue q;
        q.queue->replace(songsNamed("BDAC"), c.start);
        const QString current = q.queue->current()->title();
        c.edit(*q.queue);
        if (!c.order.isEmpty()) {
            EXPECT_EQ(titles(q.queue->playOrder()), c.order);
        }
        EXPECT_EQ(q.queue->index(), c.index);
        EXPECT_EQ(q.queue->current()->title(), current);
        EXPECT_EQ(q.changes, c.reported ? 1 : 0);
    }
}

TEST(PlayQueue, RemovalSaysWhichEntryWent)
{
    Queue q;
    q.queue->replace(songsNamed("ABC"), 1);
    EXPECT_EQ(q.queue->removeAt(3), PlayQueue::Removal::none);
    EXPECT_EQ(q.queue->removeAt(0), PlayQueue::Removal::other);
    EXPECT_EQ(titles(q.queue->upNext()), "C");
    EXPECT_EQ(q.queue->removeAt(0), PlayQueue::Removal::current);
    EXPECT_EQ(q.queue->current()->title(), "C") << "the next one takes its place";
    EXPECT_EQ(q.queue->removeAt(0), PlayQueue::Removal::current);
    EXPECT_TRUE(q.queue->isEmpty());
    EXPECT_FALSE(q.queue->current());
    EXPECT_EQ(q.changes, 0) << "removals leave the report to the caller";
}

TEST(PlayQueue, RecordOfOneRunIsRestoredByTheNext)
{
    Queue q;
    const QList<Song> library = songsNamed("ABCD");
    EXPECT_FALSE(q.queue->restore({&library})) << "nothing stored yet";
    q.queue->replace(songsNamed("CAB"), 1);
    q.position = 1234ms;
    q.queue->keep();
    q.queue.reset(); // the writer finishes its write

    q.queue = q.make();
    // Songs that are gone from the library are left out; the saved entry stays current.
    const QList<Song> now = songsNamed("AB");
    const auto resumeAt = q.queue->restore({&now});
    ASSERT_TRUE(resumeAt);
    EXPECT_EQ(*resumeAt, 1234ms);
    EXPECT_EQ(titles(q.queue->playOrder()), "AB");
    EXPECT_EQ(q.queue->current()->title(), "A");
    EXPECT_FALSE(q.queue->restore({&now})) << "once per run";
}
