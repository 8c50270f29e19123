#pragma once
// Follows the music folders while the player runs. Changes below them (files added, removed,
// renamed or rewritten; folders added, removed or renamed) come out as one changed() per
// burst: a burst ends after a short quiet time or, while changes keep coming, after a longer
// hold, so a copy of a whole album is one update. Links are not followed. On Linux every
// folder is watched through inotify; elsewhere through QFileSystemWatcher. When the system's
// limit of watches is reached the watcher logs it once and falls back to a periodic light
// rescan: changed() names the whole folders every poll period. UI thread only.

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <memory>

class QFileSystemWatcher;
class QSocketNotifier;

namespace zedaz {

class FolderWatcher : public QObject {
    Q_OBJECT

public:
    struct Timing {
        int quietMs = 400;    // a burst ends after this long without a change
        int holdMs = 1200;    // and at the latest this long after its first change
        int pollMs = 30000;   // the period of the light rescan when watching is not possible
    };

    explicit FolderWatcher(QObject* parent = nullptr);
    ~FolderWatcher() override;

    // Follows these folders and everything below them, in place of what was followed before.
    // The folders are walked on a background worker; watching starts when that is done.
    void watch(const QStringList& folders);
    void stop();

    const QStringList& folders() const { return m_roots; }
    // Watching is not possible (the system's limit was reached): polling instead.
    bool polling() const { return m_polling; }
    // Folders watched right now.
    int watchedFolders() const { return int(m_paths.size()); }

    void setTiming(Timing timing);
    // At most this many folders are watched (0: as many as the system allows); past it the
    // watcher polls, as it does at the system's own limit.
    void setWatchLimit(int folders) { m_limit = folders; }
    // Where the folders are walked; the shared pool unless set.
    void setWorkers(QThreadPool* workers) { m_workers = workers; }

signals:
    // Paths below the folders whose songs may have changed: files, or folders that stand for
    // everything below them. Sorted; none lies below another.
    void changed(const QStringList& paths);
    // The folders given to watch() are being watched (or polled).
    void ready();

private:
    void noteChange(const QString& path);
    void endBurst();
    void startPolling();
    void closeWatches();
#ifdef Q_OS_LINUX
    // Watches the folder and the folders below it; false when the limit was reached.
    bool addTree(const QString& folder);
    void readEvents();
    void forgetBelow(const QString& folder);
#endif

    QStringList m_roots;
    Timing m_timing;
    int m_limit = 0;
    bool m_polling = false;
    bool m_loggedLimit = false;
    quint64 m_generation = 0;
    QThreadPool* m_workers = QThreadPool::globalInstance();

    QSet<QString> m_dirty;
    QTimer m_quiet;
    QTimer m_hold;
    QTimer m_poll;

    QHash<int, QString> m_paths; // watch descriptor to folder path
#ifdef Q_OS_LINUX
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
#else
    std::unique_ptr<QFileSystemWatcher> m_watcher;
#endif
};

} // namespace zedaz
