#pragma once
// The catalog sync: downloads the catalog songs the user does not have yet into a folder of
// their own, recognises the user's copies by name key and MD5, and deletes earlier downloads
// that turn out to duplicate the user's own files. The downloads are the library's catalog
// songs. One sync runs at a time. UI thread only; MD5s are computed on background workers.

#include "library/song.h"

#include <QCoro/QCoroTask>

#include <QFuture>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace zedaz {

class CatalogClient;
class KeyValueStore;
class Library;

class CatalogSync {
public:
    // `ranked` re-ranks the library's songs after the downloads changed; `changed` reports a
    // change.
    CatalogSync(KeyValueStore& store, Library& library, std::function<QCoro::Task<void>()> ranked,
                std::function<void()> changed);
    ~CatalogSync();

    // Reads whether to sync, the sizes of the downloads and the downloads that are still on
    // disk (into the library); a failure text when a key held a value of the wrong type.
    std::optional<QString> readSettings();

    bool enabled() const { return m_enabled; }
    // Switching off only stops future downloads; downloaded songs stay in the library.
    void setEnabled(bool enabled);

    // Number of changes; 0 when switched off or nothing changed; -1 on failure. A call while a
    // sync runs waits for it and gets its result.
    QCoro::Task<int> sync();

    // The name key of a path, file name or title: "C:\Music\My  Song (2).MP3" -> "my song".
    static QString sameSong(const QString& name);
    // The catalog server (the build's address unless set) and the application-support folder
    // that holds the download folder (the per-user one unless set).
    void setCatalog(const QUrl& base, const QString& supportFolder = QString());
    QUrl catalogBase() const;
    QString downloadFolder() const;

private:
    QCoro::Task<int> run();
    QHash<QString, QStringList> filesByName() const;
    QCoro::Task<std::optional<QString>> md5Of(QString path);
    QCoro::Task<bool> anyIs(QStringList paths, QString md5);
    CatalogClient& client();
    QString supportFolder() const;

    KeyValueStore& m_store;
    Library& m_library;
    std::function<QCoro::Task<void>()> m_ranked;
    std::function<void()> m_changed;

    bool m_enabled = true;
    QHash<QString, qint64> m_sizes; // the size of each download, by file name
    QHash<QString, QString> m_md5Cache;
    std::shared_ptr<CatalogClient> m_client;
    QString m_supportFolder;
    std::optional<QFuture<int>> m_running;
};

} // namespace zedaz
