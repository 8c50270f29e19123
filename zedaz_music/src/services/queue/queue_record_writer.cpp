/*
 * Turns queue snapshots into JSON text and stores it from a worker thread. A snapshot passes
 * through a one-place slot under the mutex to the loop in run(), which has the encoder build the
 * text, hashes it and leaves the store alone when the hash equals that of the last stored record.
 * After a failed write the retry delay is above zero, and that delay, not the kept text, marks a
 * write as still owed.
 */
#include "queue/queue_record_writer.h"

#include "key_value_store.h"
#include "library/shared_list.h"

#include <QCryptographicHash>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

namespace zedaz {

namespace {

// Appends `text` as a JSON string literal; runs without special characters are copied whole.
void appendJsonString(QString& out, QStringView text)
{
    out += QLatin1Char('"');
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c != u'"' && c != u'\\')
            continue;
        out += text.sliced(run, i - run);
        run = i + 1;
        switch (c) {
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        default: out += QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
        }
    }
    out += text.sliced(run);
    out += QLatin1Char('"');
}

} // namespace

bool QueueSnapshot::sameAs(const QueueSnapshot& other) const
{
    return at == other.at && ms == other.ms && sharesData(queue, other.queue) && sharesData(order, other.order);
}

QString QueueRecordEncoder::record(const QueueSnapshot& snapshot)
{
    // Lists that share their data are equal without looking at them.
    if (!m_known || m_order != snapshot.order || m_queue != snapshot.queue) {
        QString ids;
        const QList<Song>& queue = snapshot.queue;
        // A guess from the first id, with 8 more characters per entry for quotes, comma and some
        // escapes: 3 entries with a first id of 40 give 3 * 48 + 2 = 146. Longer ids merely make
        // the string grow.
        ids.reserve(snapshot.order.size() * (queue.isEmpty() ? 0 : queue.constFirst().id().size() + 8) + 2);
        ids += QLatin1Char('[');
        for (qsizetype i = 0; i < snapshot.order.size(); ++i) {
            if (i > 0)
                ids += QLatin1Char(',');
            appendJsonString(ids, queue.at(snapshot.order.at(i)).id());
        }
        ids += QLatin1Char(']');
        // Keeping the lists holds on to their data, so when just the current entry or the time
        // moved, the test above passes and only the tail is made anew.
        m_queue = snapshot.queue;
        m_order = snapshot.order;
        m_ids = std::move(ids);
        m_known = true;
    }
    const QString tail = QStringLiteral(",\"at\":%1,\"ms\":%2}").arg(snapshot.at).arg(snapshot.ms);
    QString record;
    record.reserve(8 + m_ids.size() + tail.size());
    record += QLatin1String("{\"ids\":");
    record += m_ids;
    record += tail;
    return record;
}

RecordPrint recordPrint(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // Hashes the UTF-16 units in place, two bytes each, which spares a converted copy of a long
    // record.
    return QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char*>(text->utf16()), text->size() * 2),
                                    QCryptographicHash::Sha256);
}

QueueRecordWriter::QueueRecordWriter(const QString& storeFile, const QString& key, RecordPrint stored)
    : m_storeFile(storeFile)
    , m_key(key)
    , m_stored(std::move(stored))
    , m_thread(QThread::create([this] { run(); }))
{
    m_thread->setObjectName(QStringLiteral("queue record writer"));
    m_thread->start();
}

QueueRecordWriter::~QueueRecordWriter()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock, so the worker cannot find the flag unset and then sleep through the
        // notification.
        m_closing = true;
    }
    m_wake.notify_one();
    m_thread->wait();
    delete m_thread;
}

void QueueRecordWriter::write(QueueSnapshot snapshot)
{
    {
        std::lock_guard lock(m_mutex);
        m_waiting = std::move(snapshot);
    }
    m_wake.notify_one();
}

void QueueRecordWriter::run()
{
    using namespace std::chrono_literals;
    // The connection belongs to this thread: it is made, used and closed here.
    std::unique_ptr<KeyValueStore> store;
    // While the last write failed: the record it tried, and when to try again.
    std::optional<QString> unsaved;
    std::chrono::milliseconds retryIn{0};
    for (;;) {
        std::optional<QueueSnapshot> snapshot;
        bool closing = false;
        {
            std::unique_lock lock(m_mutex);
            const auto ready = [this] { return m_waiting.has_value() || m_closing; };
            if (retryIn.count() > 0)
                m_wake.wait_for(lock, retryIn, ready);
            else
                m_wake.wait(lock, ready);
            // Moving out of an optional leaves it engaged, so the slot is emptied explicitly;
            // otherwise the same snapshot would be taken again.
            snapshot = std::exchange(m_waiting, std::nullopt);
            closing = m_closing;
        }
        if (!snapshot && retryIn.count() == 0)
            break;
        // A retry starts from the text that failed, where none stands for a removal that failed.
        std::optional<QString> text = unsaved;
        if (snapshot) {
            text.reset();
            if (!snapshot->order.isEmpty())
                text = m_encoder.record(*snapshot);
            // While a retry is owed the hash is not enough: the failed write still waits in the
            // store, so even a record equal to the last stored one must go out to supersede it.
            if (retryIn.count() == 0 && recordPrint(text) == m_stored)
                continue;
        }
        if (!store)
            store = std::make_unique<KeyValueStore>(m_storeFile, KeyValueStore::Access::shared);
        // A failed write waits in the store and goes out with the next one.
        const bool written = text ? store->setText(m_key, *text) : store->remove(m_key);
        if (written) {
            m_stored = recordPrint(text);
            unsaved.reset();
            retryIn = 0ms;
        } else {
            unsaved = std::move(text);
            // The waits run 1, 2, 4, 8, 16, 32 and then 60 s.
            retryIn = retryIn.count() == 0 ? 1000ms : std::min<std::chrono::milliseconds>(retryIn * 2, 60s);
        }
        // At the end one last try is all there is: the store logs what it could not keep.
        if (closing && !written)
            break;
    }
}

} // namespace zedaz
