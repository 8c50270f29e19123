/*
 * Stores or removes one text under a fixed key from a worker thread. Callers overwrite a single
 * waiting slot under the mutex, and the loop in run() empties it and calls the store with the lock
 * released, so a write in progress does not block them.
 */
#include "queue_record_writer.h"

#include "key_value_store.h"

#include <QThread>

#include <memory>

namespace zedaz {

QueueRecordWriter::QueueRecordWriter(const QString& storeFile, const QString& key)
    : m_storeFile(storeFile)
    , m_key(key)
    , m_thread(QThread::create([this] { run(); }))
{
    m_thread->setObjectName(QStringLiteral("queue record writer"));
    m_thread->start();
}

QueueRecordWriter::~QueueRecordWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
    }
    m_wake.notify_one();
    m_thread->wait();
    delete m_thread;
}

void QueueRecordWriter::write(std::optional<QString> text)
{
    {
        std::lock_guard lock(m_mutex);
        m_text = std::move(text);
        // A flag of its own, because an empty text is a request too: it removes the key.
        m_waiting = true;
    }
    m_wake.notify_one();
}

void QueueRecordWriter::run()
{
    // The connection belongs to this thread: it is made, used and closed here.
    std::unique_ptr<KeyValueStore> store;
    for (;;) {
        std::optional<QString> text;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_waiting || m_closing; });
            // Tested instead of the closing flag, so a write that waits at the end still goes out
            // before the loop ends.
            if (!m_waiting)
                break;
            text = std::move(m_text);
            m_text.reset();
            m_waiting = false;
        }
        if (!store)
            store = std::make_unique<KeyValueStore>(m_storeFile);
        if (text)
            store->setText(m_key, *text);
        else
            store->remove(m_key);
    }
}

} // namespace zedaz
