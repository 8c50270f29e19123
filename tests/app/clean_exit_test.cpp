// The end of a run of the real program, in child processes over a scratch home: a queue edit
// made half a second before SIGTERM or before the window closes is there at the next start,
// the exit status is 0, and the end keeps its bound while another process locks the store.
#include "key_value_store.h"

#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using zedaz::KeyValueStore;

namespace {

class ScratchHome {
public:
    ScratchHome()
    {
        QDir().mkpath(music());
        QDir().mkpath(QFileInfo(storePath()).absolutePath());
        QDir().mkpath(m_dir.filePath(QStringLiteral("run")));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        for (const QString& name : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
            const QString path = music() + QStringLiteral("/") + name + QStringLiteral(".wav");
            EXPECT_TRUE(QFile::copy(zedaz::test::fixture(QStringLiteral("audio/tone1000-2s-48k-mono.wav")), path));
            songs.append(path);
        }
        KeyValueStore store(storePath());
        store.setBoolean(QStringLiteral("music.getDevovEzezoSongs"), false);
        const QJsonObject record{{QStringLiteral("ids"), QJsonArray::fromStringList(songs)},
                                 {QStringLiteral("at"), 0},
                                 {QStringLiteral("ms"), 0}};
        store.setText(QStringLiteral("music.queue"), QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
    }

    QString home() const { return m_dir.filePath(QStringLiteral("home")); }
    QString music() const { return home() + QStringLiteral("/Music"); }
    QString storePath() const
    {
        return m_dir.filePath(QStringLiteral("data/zoriz_edevi_redoz_avediz/zoriz_edevi_redoz_avediz/settings.sqlite"));
    }

    void prepare(QProcess& child) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_dir.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
    }

    // The ids of the stored queue record, in play order.
    QStringList storedQueue() const
    {
        KeyValueStore store(storePath(), KeyValueStore::Access::shared);
        const auto text = store.text(QStringLiteral("music.queue"));
        QStringList ids;
        if (text.value) {
            const QJsonArray array = QJsonDocument::fromJson(text.value->toUtf8()).object().value(QStringLiteral("ids")).toArray();
            for (const QJsonValue& id : array)
                ids.append(id.toString());
        }
        return ids;
    }

    QStringList songs;

private:
    QTemporaryDir m_dir;
};

// Waits for the child to print "edited"; false (with its output) when it does not in time.
bool waitForEdit(QProcess& child, QString& output)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60'000 && child.state() == QProcess::Running) {
        child.waitForReadyRead(200);
        output += QString::fromLocal8Bit(child.readAllStandardOutput());
        if (output.contains(QStringLiteral("edited")))
            return true;
    }
    output += QString::fromLocal8Bit(child.readAllStandardError());
    return false;
}

} // namespace

TEST(CleanExit, QueueEditJustBeforeTheEndIsKeptAndTheExitIsClean)
{
    for (const QString& way : {QStringLiteral("signal"), QStringLiteral("close")}) {
        SCOPED_TRACE(way.toStdString());
        ScratchHome scratch;
        QProcess child;
        scratch.prepare(child);
        child.start(QStringLiteral(ZEDAZ_CLEAN_EXIT_CHILD), {way});
        ASSERT_TRUE(child.waitForStarted(10'000));
        QString output;
        ASSERT_TRUE(waitForEdit(child, output)) << qPrintable(output);
        if (way == QStringLiteral("signal")) {
            QThread::msleep(500);
            child.terminate(); // SIGTERM, as at logout or shutdown
        }
        ASSERT_TRUE(child.waitForFinished(20'000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << qPrintable(child.readAllStandardError());
        EXPECT_EQ(child.exitCode(), 0);
        EXPECT_EQ(scratch.storedQueue(), (QStringList{scratch.songs[0], scratch.songs[2]}));
    }
}

TEST(CleanExit, TheProgramEndsWithZeroOnSigterm)
{
    ScratchHome scratch;
    QProcess child;
    scratch.prepare(child);
    child.start(QStringLiteral(ZEDAZ_PROGRAM), {});
    ASSERT_TRUE(child.waitForStarted(10'000));
    // Up and running: the store is open and the window had time to show.
    ASSERT_TRUE(zedaz::test::waitUntil([&] { return QFile::exists(scratch.storePath() + QStringLiteral("-wal")); }, 30'000));
    QThread::msleep(1500);
    child.terminate();
    ASSERT_TRUE(child.waitForFinished(20'000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(scratch.storedQueue(), scratch.songs);
}

TEST(CleanExit, EndKeepsItsBoundWhileAnotherProcessLocksTheStore)
{
    ScratchHome scratch;
    // Another program holds the write lock for as long as the test runs.
    QProcess locker;
    locker.setProcessChannelMode(QProcess::MergedChannels);
    locker.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sqlite3,sys,time\n"
                                 "c=sqlite3.connect(sys.argv[1],isolation_level=None)\n"
                                 "c.execute('BEGIN IMMEDIATE')\n"
                                 "c.execute(\"INSERT OR REPLACE INTO entries VALUES ('x.lock',1,'x')\")\n"
                                 "print('locked',flush=True)\n"
                                 "time.sleep(120)\n"),
                  scratch.storePath()});
    ASSERT_TRUE(locker.waitForStarted(10'000));
    ASSERT_TRUE(locker.waitForReadyRead(20'000));
    ASSERT_TRUE(locker.readAll().contains("locked"));

    QProcess child;
    scratch.prepare(child);
    child.start(QStringLiteral(ZEDAZ_CLEAN_EXIT_CHILD), {QStringLiteral("signal")});
    ASSERT_TRUE(child.waitForStarted(10'000));
    QString output;
    ASSERT_TRUE(waitForEdit(child, output)) << qPrintable(output);
    QThread::msleep(500);
    QElapsedTimer ending;
    ending.start();
    child.terminate();
    ASSERT_TRUE(child.waitForFinished(20'000));
    const qint64 took = ending.elapsed();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    // The bound is 2 s; the rest is room for a machine under load. Waiting out every lock
    // in turn would take twice as long.
    EXPECT_LT(took, 3000);
    // What could not be written is said by key.
    EXPECT_TRUE(QString::fromLocal8Bit(child.readAllStandardError()).contains(QStringLiteral("store: not saved: music.queue")));
    locker.kill();
    locker.waitForFinished(10'000);
}
