// A damaged settings file at start and writes that cannot reach the disk, on real SQLite files.
#include "key_value_store.h"
#include "store_notices.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using zedaz::KeyValueStore;
using zedaz::StoreNotices;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QStringList damagedCopies(const QTemporaryDir& dir)
{
    QStringList copies = QDir(dir.path()).entryList({QStringLiteral("settings.sqlite.damaged-*")}, QDir::Files, QDir::Name);
    copies.removeIf([](const QString& name) { return name.endsWith(QStringLiteral("-wal")) || name.endsWith(QStringLiteral("-shm")); });
    return copies;
}

// The notices raised since the last call.
QStringList notices()
{
    static QStringList heard;
    static bool listening = false;
    if (!listening) {
        listening = true;
        heard = StoreNotices::instance().takeWaiting();
        QObject::connect(&StoreNotices::instance(), &StoreNotices::notice, [](const QString& text) { heard.append(text); });
    }
    QCoreApplication::processEvents();
    return std::exchange(heard, {});
}

constexpr int smallKeys = 300;

QString valueOf(int i)
{
    return QStringLiteral("value %1 ").arg(i).repeated(8);
}

// A store of many small entries over several pages of the table, and one long value.
void fillStore(const QString& path)
{
    KeyValueStore store(path);
    ASSERT_TRUE(store.persistent());
    for (int i = 0; i < smallKeys; ++i)
        store.setText(QStringLiteral("k.%1").arg(i, 3, 10, QLatin1Char('0')), valueOf(i));
    store.setInteger(QStringLiteral("music.amplify"), 900);
    store.setTextList(QStringLiteral("music.favourites"), QStringList(2000, QStringLiteral("/music/a song.mp3")));
}

struct Damage {
    const char* name;
    std::function<void(const QString& path)> apply;
    bool someRecovered; // at least some entries are readable afterwards
};

} // namespace

TEST(StoreRecovery, DamagedFileIsKeptAsItWasAndWhatCanBeReadComesBack)
{
    const QList<Damage> damages = {
        {"random bytes",
         [](const QString& path) {
             QByteArray bytes(40'000, Qt::Uninitialized);
             for (char& c : bytes)
                 c = char(QRandomGenerator::global()->bounded(256));
             writeBytes(path, bytes);
         },
         false},
        {"one damaged page",
         [](const QString& path) {
             QByteArray bytes = fileBytes(path);
             const qsizetype pages = bytes.size() / 4096;
             ASSERT_GT(pages, 10);
             // A page in the middle of the table's leaves gets garbage.
             bytes.replace(4096 * 4, 4096, QByteArray(4096, char(0x5a)));
             writeBytes(path, bytes);
         },
         true},
        {"an empty file", [](const QString& path) { writeBytes(path, {}); }, false},
        {"a file cut in the middle",
         [](const QString& path) {
             QByteArray bytes = fileBytes(path);
             bytes.truncate(bytes.size() / 2 + 100);
             writeBytes(path, bytes);
         },
         true},
    };
    notices();
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.sqlite"));
        fillStore(path);
        damage.apply(path);
        const QByteArray damaged = fileBytes(path);

        {
            KeyValueStore store(path);
            EXPECT_TRUE(store.persistent());
            const QStringList copies = damagedCopies(dir);
            ASSERT_EQ(copies.size(), 1);
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^settings\\.sqlite\\.damaged-\\d{8}-\\d{6}$")).match(copies[0]).hasMatch())
                << qPrintable(copies[0]);
            EXPECT_EQ(fileBytes(dir.filePath(copies[0])), damaged);

            // Every entry that came back is the one that was written.
            const QStringList keys = store.keys();
            for (const QString& key : keys) {
                if (key.startsWith(QStringLiteral("k."))) {
                    EXPECT_EQ(store.text(key).value, valueOf(key.mid(2).toInt())) << qPrintable(key);
                }
            }
            if (keys.contains(QStringLiteral("music.amplify"))) {
                EXPECT_EQ(store.integer(QStringLiteral("music.amplify")).value, 900);
            }
            if (damage.someRecovered) {
                EXPECT_GT(keys.size(), smallKeys / 3);
            } else {
                EXPECT_TRUE(keys.isEmpty());
            }

            const QStringList said = notices();
            ASSERT_EQ(said.size(), 1) << qPrintable(said.join(" | "));
            const QRegularExpressionMatch counts =
                QRegularExpression(QStringLiteral("^Your settings file was damaged: (\\d+) of (\\d+) entries were recovered\\. The old file was kept\\.$"))
                    .match(said[0]);
            ASSERT_TRUE(counts.hasMatch()) << qPrintable(said[0]);
            EXPECT_EQ(counts.captured(1).toInt(), keys.size());
            EXPECT_GE(counts.captured(2).toInt(), keys.size());
            EXPECT_LE(counts.captured(2).toInt(), smallKeys + 2);

            // The fresh store takes writes as usual.
            EXPECT_TRUE(store.setBoolean(QStringLiteral("music.eqOn"), true));
        }

        // The next start finds a sound file: no second copy, nothing said.
        KeyValueStore again(path);
        EXPECT_TRUE(again.persistent());
        EXPECT_EQ(again.boolean(QStringLiteral("music.eqOn")).value, true);
        EXPECT_EQ(damagedCopies(dir).size(), 1);
        EXPECT_TRUE(notices().isEmpty());
    }
}

TEST(StoreRecovery, FolderWhereNoStoreOpensRunsInMemoryAndSaysSo)
{
    notices();
    QTemporaryDir dir;
    // The folder the store should live in is a file, so no store can be made there.
    writeBytes(dir.filePath(QStringLiteral("data")), "not a folder");
    {
        KeyValueStore store(dir.filePath(QStringLiteral("data/settings.sqlite")));
        EXPECT_FALSE(store.persistent());
        EXPECT_TRUE(store.setText(QStringLiteral("music.mode"), QStringLiteral("random")));
        EXPECT_EQ(store.text(QStringLiteral("music.mode")).value, QStringLiteral("random"));
    }
    const QStringList said = notices();
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("Changes cannot be saved: "))) << qPrintable(said[0]);
}

namespace {

// The store's own connection, to set a size limit on it as a full disk would.
QSqlDatabase connectionOf(const QString& path)
{
    QSqlDatabase found;
    const QStringList names = QSqlDatabase::connectionNames();
    for (const QString& name : names) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (name.startsWith(QStringLiteral("zedaz-store-")) && db.databaseName() == path && db.isOpen())
            found = db;
    }
    return found;
}

void setDiskFull(const QString& path, bool full)
{
    QSqlDatabase db = connectionOf(path);
    ASSERT_TRUE(db.isValid());
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA page_count")) && query.next());
    const qint64 pages = query.value(0).toLongLong();
    ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(full ? pages : 1'000'000)));
}

QStringList favourites(int n)
{
    QStringList ids;
    for (int i = 0; i < n; ++i)
        ids.append(QStringLiteral("/home/user/Music/song number %1.mp3").arg(i));
    return ids;
}

} // namespace

TEST(StoreRecovery, WritesOnAFullDiskWaitAndAreStoredWhenSpaceReturns)
{
    notices();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.sqlite"));
    KeyValueStore store(path);
    ASSERT_TRUE(store.persistent());
    store.setText(QStringLiteral("music.mode"), QStringLiteral("inOrder"));

    for (int episode = 0; episode < 2; ++episode) {
        SCOPED_TRACE(episode);
        setDiskFull(path, true);
        const QStringList stars = favourites(400 + episode);
        EXPECT_FALSE(store.setTextList(QStringLiteral("music.favourites"), stars));
        EXPECT_TRUE(store.writesPending());
        // What could not be written is what the store reads, a later value winning.
        EXPECT_FALSE(store.setText(QStringLiteral("music.titleOverrides"), QString(6000, QChar('t'))));
        EXPECT_FALSE(store.remove(QStringLiteral("music.mode")));
        EXPECT_EQ(store.textList(QStringLiteral("music.favourites")).value, stars);
        EXPECT_TRUE(store.text(QStringLiteral("music.mode")).missing());
        EXPECT_EQ(store.keys(), (QStringList{QStringLiteral("music.favourites"), QStringLiteral("music.titleOverrides")}));
        // Said once for the whole episode.
        EXPECT_EQ(notices(), QStringList{QStringLiteral("Changes cannot be saved: the disk is full.")});
        QTest::qWait(1200); // the first retry fails as well
        EXPECT_TRUE(store.writesPending());
        EXPECT_TRUE(notices().isEmpty());

        setDiskFull(path, false);
        // The timer's next try writes everything waiting.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !store.writesPending(); }, 5000));
        EXPECT_TRUE(notices().isEmpty());
        KeyValueStore other(path, KeyValueStore::Access::shared);
        EXPECT_EQ(other.textList(QStringLiteral("music.favourites")).value, stars);
        EXPECT_EQ(other.text(QStringLiteral("music.titleOverrides")).value, QString(6000, QChar('t')));
        EXPECT_TRUE(other.text(QStringLiteral("music.mode")).missing());
        store.setText(QStringLiteral("music.mode"), QStringLiteral("random"));
    }

    // Waiting writes get one last try at the end; what still fails is logged by key.
    setDiskFull(path, true);
    store.setTextList(QStringLiteral("music.favourites"), favourites(900));
    static QStringList lines;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& line) {
        lines.append(line);
    });
    store.finish();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(lines.join('\n').contains(QStringLiteral("store: not saved: music.favourites"))) << qPrintable(lines.join('\n'));
    EXPECT_FALSE(store.writesPending());
}

TEST(StoreRecovery, AWriteAfterSpaceReturnsTakesTheWaitingOnesAlong)
{
    notices();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.sqlite"));
    KeyValueStore store(path);
    setDiskFull(path, true);
    EXPECT_FALSE(store.setTextList(QStringLiteral("music.favourites"), favourites(500)));
    setDiskFull(path, false);
    EXPECT_TRUE(store.setBoolean(QStringLiteral("music.eqOn"), true));
    EXPECT_FALSE(store.writesPending());
    KeyValueStore other(path, KeyValueStore::Access::shared);
    EXPECT_EQ(other.textList(QStringLiteral("music.favourites")).value, favourites(500));
    EXPECT_EQ(notices().size(), 1);
}
