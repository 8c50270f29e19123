#include "key_value_store.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using zedaz::KeyValueStore;

TEST(KeyValueStore, ReadsBackEveryTypeAfterReopening)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("nested/settings.sqlite");
    {
        KeyValueStore store(path);
        ASSERT_TRUE(store.persistent());
        EXPECT_TRUE(store.setText("b.text", QStringLiteral("héllo \"world\"")));
        EXPECT_TRUE(store.setTextList("a.list", {"one", "", "drei ünd"}));
        EXPECT_TRUE(store.setTextList("c.empty", {}));
        EXPECT_TRUE(store.setBoolean("d.flag", true));
        EXPECT_TRUE(store.setInteger("e.number", -9'000'000'000LL));
        EXPECT_TRUE(store.setText("f.gone", "x"));
        EXPECT_TRUE(store.remove("f.gone"));
    }
    KeyValueStore store(path);
    EXPECT_EQ(store.text("b.text").value, QStringLiteral("héllo \"world\""));
    EXPECT_EQ(store.textList("a.list").value, (QStringList{"one", "", "drei ünd"}));
    EXPECT_EQ(store.textList("c.empty").value, QStringList{});
    EXPECT_EQ(store.boolean("d.flag").value, true);
    EXPECT_EQ(store.integer("e.number").value, -9'000'000'000LL);
    EXPECT_TRUE(store.text("f.gone").missing());
    EXPECT_EQ(store.keys(), (QStringList{"a.list", "b.text", "c.empty", "d.flag", "e.number"}));
}

TEST(KeyValueStore, TellsMissingFromStoredWithAnotherType)
{
    QTemporaryDir dir;
    KeyValueStore store(dir.filePath("s.sqlite"));
    store.setText("k", "true");
    const auto asBool = store.boolean("k");
    EXPECT_TRUE(asBool.wrongType);
    EXPECT_FALSE(asBool.value);
    EXPECT_FALSE(asBool.missing());
    EXPECT_TRUE(store.boolean("other").missing());
    EXPECT_EQ(store.typeOf("k"), KeyValueStore::Type::text);

    // Overwriting with another type replaces the row.
    store.setInteger("k", 7);
    EXPECT_TRUE(store.text("k").wrongType);
    EXPECT_EQ(store.integer("k").value, 7);
}

TEST(KeyValueStore, LockedFileRunsInMemory)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.sqlite");
    { KeyValueStore first(path); first.setText("k", "v"); }

    // Another process holds an exclusive lock on the file for longer than the busy timeout.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "locker");
            db.setDatabaseName(path);
            db.open();
            QSqlQuery q(db);
            q.exec("PRAGMA locking_mode=EXCLUSIVE");
            q.exec("BEGIN EXCLUSIVE");
            q.exec("INSERT INTO entries VALUES ('lock', 1, 'x')");
            sleep(30);
        }
        _exit(0);
    }
    usleep(500 * 1000);
    KeyValueStore store(path);
    EXPECT_FALSE(store.persistent());
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);

    KeyValueStore after(path);
    EXPECT_TRUE(after.persistent());
    EXPECT_EQ(after.text("k").value, "v");
}

TEST(KeyValueStore, KilledWriterNeverLeavesAHalfWrittenValue)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.sqlite");
    const QString big = QString(200'000, QChar('q'));
    for (int round = 0; round < 5; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KeyValueStore store(path);
            for (int i = 0;; ++i) {
                store.setText("big", big + QString::number(i % 10));
                store.setInteger("counter", i);
            }
        }
        usleep((100 + round * 37) * 1000);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);

        KeyValueStore store(path);
        ASSERT_TRUE(store.persistent());
        const auto value = store.text("big");
        if (value.value) {
            EXPECT_EQ(value.value->size(), big.size() + 1);
            EXPECT_TRUE(value.value->startsWith(big));
        }
    }
}

TEST(KeyValueStore, TransactionLandsWholeOnCommitAndNotAtAllOtherwise)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.sqlite");
    {
        KeyValueStore store(path);
        store.setText("a", "old");
        {
            KeyValueStore::Transaction transaction(store);
            store.setText("a", "new");
            store.setInteger("b", 2);
            // Reads inside the transaction see its writes.
            EXPECT_EQ(store.text("a").value, "new");
        } // not committed: rolled back
        EXPECT_EQ(store.text("a").value, "old");
        EXPECT_TRUE(store.integer("b").missing());

        KeyValueStore::Transaction transaction(store);
        store.setText("a", "new");
        {
            // A nested transaction joins the outer one; it neither commits nor rolls back.
            KeyValueStore::Transaction inner(store);
            store.setInteger("b", 2);
        }
        store.remove("gone");
        EXPECT_TRUE(transaction.commit());
    }
    KeyValueStore reopened(path);
    EXPECT_EQ(reopened.text("a").value, "new");
    EXPECT_EQ(reopened.integer("b").value, 2);
}

TEST(KeyValueStore, KilledMultiKeyWriteLeavesAllOrNoneOfItsKeys)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.sqlite");
    const QString big = QString(100'000, QChar('q'));
    const QStringList keys{"k1", "k2", "k3", "k4"};
    int sawWrites = 0;
    for (int round = 0; round < 6; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KeyValueStore store(path);
            for (qint64 i = 1;; ++i) {
                KeyValueStore::Transaction transaction(store);
                for (const QString& key : keys)
                    store.setText(key, QString::number(i) + big);
                transaction.commit();
            }
        }
        usleep((120 + round * 41) * 1000);
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);

        KeyValueStore store(path);
        ASSERT_TRUE(store.persistent());
        std::optional<QString> first;
        for (const QString& key : keys) {
            SCOPED_TRACE(key.toStdString());
            const auto value = store.text(key);
            if (key == keys[0]) {
                first = value.value;
                continue;
            }
            // Every key holds what the first one holds: one write of all four, or none.
            EXPECT_EQ(value.value, first);
        }
        if (first)
            ++sawWrites;
    }
    // The children ran long enough to write something.
    EXPECT_GT(sawWrites, 0);
}
