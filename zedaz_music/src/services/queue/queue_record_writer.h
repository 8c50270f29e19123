#pragma once
// Writes one stored text, the queue record, on a thread of its own over its own connection to
// the store file, so encoding the record of a long queue and the store's occasional checkpoint
// never hold up the UI thread. Writes run one at a time in the order asked; a write asked for
// while another waits replaces it, since only the latest record matters. A record equal to the
// one last stored is not written again. A write that fails (disk full, a lock held elsewhere) is
// tried again after 1 s, then less and less often up to once a minute, unless a newer record
// comes first. Destroying the writer finishes the waiting write first, with one last try.
// Made and called on the UI thread. Internal to the music service.

#include "library/song.h"

#include <QList>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>

class QThread;

namespace zedaz {

// The queue as the record keeps it. Copies share the lists' data with the service, so taking
// one costs nothing; the lists are only read afterwards.
struct QueueSnapshot {
    QList<Song> queue;
    QList<int> order;
    int at = -1;
    qint64 ms = 0;

    // The same lists (shared data) and the same numbers: the record would be the same.
    bool sameAs(const QueueSnapshot& other) const;
};

// Makes the record text {"ids":[...],"at":N,"ms":N} with the keys in that order. The ids of a
// long queue are encoded again only when the queue or its order changed.
class QueueRecordEncoder {
public:
    QString record(const QueueSnapshot& snapshot);

private:
    QList<Song> m_queue;
    QList<int> m_order;
    QString m_ids;
    bool m_known = false;
};

// What tells record texts apart: the SHA-256 of the text (the record of a long queue runs to
// hundreds of megabytes, which are not kept a second time only to be compared); none: no
// record. An empty print matches no record: what the store holds is not known.
using RecordPrint = std::optional<QByteArray>;
RecordPrint recordPrint(const std::optional<QString>& text);

class QueueRecordWriter {
public:
    // `stored` is the print of the record the store holds now, when known; it is not written again.
    QueueRecordWriter(const QString& storeFile, const QString& key, RecordPrint stored);
    ~QueueRecordWriter();
    QueueRecordWriter(const QueueRecordWriter&) = delete;
    QueueRecordWriter& operator=(const QueueRecordWriter&) = delete;

    // Stores the record of `snapshot` under the key, or removes the key when the order is empty.
    void write(QueueSnapshot snapshot);

private:
    void run();

    const QString m_storeFile;
    const QString m_key;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<QueueSnapshot> m_waiting;
    bool m_closing = false;
    // Touched by the writer's thread only.
    QueueRecordEncoder m_encoder;
    RecordPrint m_stored;
    QThread* m_thread = nullptr;
};

} // namespace zedaz
