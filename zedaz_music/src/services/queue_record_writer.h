#pragma once
// Writes one stored text, the queue record, on a thread of its own over its own connection to
// the store file, so a record of a long queue and the store's occasional checkpoint never
// hold up the UI thread. Writes run one at a time in the order asked; a write asked for while
// another waits replaces it, since only the latest record matters. Destroying the writer
// finishes the waiting write first. Made and called on the UI thread. Internal to the music
// service.

#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>

class QThread;

namespace zedaz {

class QueueRecordWriter {
public:
    QueueRecordWriter(const QString& storeFile, const QString& key);
    ~QueueRecordWriter();
    QueueRecordWriter(const QueueRecordWriter&) = delete;
    QueueRecordWriter& operator=(const QueueRecordWriter&) = delete;

    // Stores `text` under the key, or removes the key when there is no text.
    void write(std::optional<QString> text);

private:
    void run();

    const QString m_storeFile;
    const QString m_key;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_waiting = false;              // a write waits in m_text
    std::optional<QString> m_text;
    bool m_closing = false;
    QThread* m_thread = nullptr;
};

} // namespace zedaz
