// The queue: edits of the play order that keep the current song current, the views of the
// queue, and its record under "music.queue", saved a few seconds after each change and
// restored once after the first scan.
#include "music_player.h"

#include "music_json.h"
#include "music_settings.h"
#include "queue_record_writer.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

namespace zedaz {

using namespace std::chrono_literals;

namespace {

constexpr auto keepDelay = 3s;

// Uniform Fisher-Yates, from the last element down, on a freshly seeded generator.
void shuffle(QList<int>& values)
{
    std::mt19937 generator(std::random_device{}());
    for (qsizetype k = values.size(); k >= 2; --k) {
        const auto j = std::uniform_int_distribution<qsizetype>(0, k - 1)(generator);
        std::swap(values[k - 1], values[j]);
    }
}

// A JSON number truncated to an integer within the range of int.
int truncatedInt(double number)
{
    if (std::isnan(number))
        return 0;
    return int(std::clamp(std::trunc(number), double(INT_MIN), double(INT_MAX)));
}

} // namespace

QList<Song> MusicPlayer::playOrder() const
{
    QList<Song> songs;
    songs.reserve(m_order.size());
    for (const int at : m_order)
        songs.append(m_queue[at]);
    return songs;
}

QList<Song> MusicPlayer::upNext() const
{
    QList<Song> songs;
    for (qsizetype i = std::max(m_index + 1, 0); i < m_order.size(); ++i)
        songs.append(m_queue[m_order[i]]);
    return songs;
}

QCoro::Task<void> MusicPlayer::addToQueue(Song song)
{
    if (!current()) {
        QList<Song> alone;
        alone.append(std::move(song));
        QCoro::Task<void> started = playQueue(std::move(alone)); // made first: see playCurrent
        co_await std::move(started);
        co_return;
    }
    QList<Song> queue = m_queue;
    queue.append(std::move(song));
    QList<int> order = m_order;
    order.insert(m_index + 1, int(queue.size()) - 1);
    m_queue = std::move(queue);
    m_order = std::move(order);
    notify();
}

void MusicPlayer::moveInQueue(int from, int to)
{
    const int count = m_order.size();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    QList<int> order = m_order;
    order.move(from, to);
    m_order = std::move(order);
    if (from == m_index)
        m_index = to;
    else if (from < m_index && m_index <= to)
        --m_index;
    else if (to <= m_index && m_index < from)
        ++m_index;
    notify();
}

QCoro::Task<void> MusicPlayer::removeFromQueue(int i)
{
    if (i < 0 || i >= m_order.size())
        co_return;
    const bool wasCurrent = i == m_index;
    QList<int> order = m_order;
    order.removeAt(i);
    m_order = std::move(order);
    if (i < m_index)
        --m_index;
    if (!wasCurrent) {
        notify();
        co_return;
    }
    if (m_order.isEmpty()) {
        co_await stop();
        co_return;
    }
    m_index = std::min(m_index, int(m_order.size()) - 1);
    co_await playCurrent();
}

void MusicPlayer::clearUpNext()
{
    if (m_index < 0 || m_index + 1 >= m_order.size())
        return;
    m_order = m_order.first(m_index + 1);
    notify();
}

void MusicPlayer::shuffleQueue()
{
    if (m_order.size() < 2)
        return;
    QList<int> order = m_order;
    if (m_index < 0) {
        shuffle(order);
    } else {
        const int current = order.takeAt(m_index);
        shuffle(order);
        order.prepend(current);
        m_index = 0;
    }
    m_order = std::move(order);
    notify();
}

void MusicPlayer::sortQueue(SongOrder by, bool reversed)
{
    if (m_order.size() < 2)
        return;
    const bool hasCurrent = m_index >= 0 && m_index < m_order.size();
    const int current = hasCurrent ? m_order[m_index] : -1;
    const auto compare = comparer(by);
    const QList<Song>& queue = m_queue;
    QList<int> order = m_order;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int result = compare(queue[a], queue[b]);
        return reversed ? result > 0 : result < 0;
    });
    m_order = std::move(order);
    if (hasCurrent)
        m_index = int(m_order.indexOf(current));
    notify();
}

void MusicPlayer::reverseQueue()
{
    if (m_order.size() < 2)
        return;
    QList<int> order(m_order.crbegin(), m_order.crend());
    m_order = std::move(order);
    if (m_index >= 0 && m_index < m_order.size())
        m_index = int(m_order.size()) - 1 - m_index;
    notify();
}

void MusicPlayer::keepQueueSoon()
{
    if (!m_queueRestored)
        return;
    if (!m_keepTimer) {
        m_keepTimer = new QTimer(this);
        m_keepTimer->setSingleShot(true);
        m_keepTimer->setInterval(keepDelay);
        connect(m_keepTimer, &QTimer::timeout, this, [this] { keepQueue(); });
    }
    if (!m_keepTimer->isActive())
        m_keepTimer->start();
}

void MusicPlayer::savePending()
{
    if (m_keepTimer)
        m_keepTimer->stop();
    // Before the restore nothing is saved, so an early end cannot wipe the stored queue.
    if (m_queueRestored)
        keepQueue();
    // The writer finishes the record it was handed. A later save makes a new writer, which
    // cannot know what the store holds by then, so it writes whatever it is given.
    m_queueWriter.reset();
    m_restoredRecord = QString();
}

QueueSnapshot MusicPlayer::queueSnapshot() const
{
    return {m_queue, m_order, m_index, (m_resumeAt ? *m_resumeAt : m_position).count()};
}

QCoro::Task<void> MusicPlayer::keepQueue()
{
    // Only the snapshot is taken here; the writer encodes the record on its own thread.
    QueueSnapshot snapshot = queueSnapshot();
    if (m_keptSnapshot && m_keptSnapshot->sameAs(snapshot))
        co_return;
    m_keptSnapshot = snapshot;
    if (!m_store.persistent()) {
        // A store kept in memory for this run has no file another connection could share.
        if (snapshot.order.isEmpty())
            settings::queue.remove(m_store);
        else
            settings::queue.write(m_store, QueueRecordEncoder().record(snapshot));
        co_return;
    }
    if (!m_queueWriter)
        m_queueWriter = std::make_shared<QueueRecordWriter>(m_store.filePath(), settings::queue.key(), m_restoredRecord);
    m_queueWriter->write(std::move(snapshot));
}

QCoro::Task<void> MusicPlayer::restoreQueue()
{
    if (m_queueRestored)
        co_return;
    m_queueRestored = true;
    if (!m_queue.isEmpty())
        co_return;

    const auto fail = [](const QString& error) {
        qDebug().noquote() << QStringLiteral("music: queue not restored: ") + error;
    };
    const StoreRead<QString> stored = settings::queue.read(m_store);
    // What the store holds, so the writer leaves an equal record alone; a value of the wrong
    // type is held as a text no record equals, so the next save replaces it.
    m_restoredRecord = stored.wrongType ? std::optional(QString()) : stored.value;
    if (stored.wrongType) {
        fail(QStringLiteral("\"music.queue\" holds a value that is not a text"));
        co_return;
    }
    if (!stored.value)
        co_return;
    const QString& text = *stored.value;

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        fail(parseError.errorString());
        co_return;
    }
    if (!document.isObject()) {
        fail(QStringLiteral("the record is not a JSON object"));
        co_return;
    }
    const QJsonObject record = document.object();
    const QJsonValue atValue = record.value(QStringLiteral("at"));
    const QJsonValue idsValue = record.value(QStringLiteral("ids"));
    const QJsonValue msValue = record.value(QStringLiteral("ms"));
    if (!atValue.isUndefined() && !atValue.isDouble()) {
        fail(QStringLiteral("\"at\" is not a number"));
        co_return;
    }
    if (!idsValue.isUndefined() && !idsValue.isArray()) {
        fail(QStringLiteral("\"ids\" is not an array"));
        co_return;
    }
    const int at = atValue.isDouble() ? truncatedInt(atValue.toDouble()) : 0;
    const QJsonArray ids = idsValue.toArray();

    // Hidden songs and songs in excluded folders are found too; a later list wins.
    QHash<QString, Song> byId;
    byId.reserve(m_library.size() + m_added.size() + m_suiteSongs.size());
    for (const QList<Song>* list : {&m_library, &m_added, &m_suiteSongs})
        for (const Song& song : *list)
            byId.insert(song.id(), song);

    QList<Song> restored;
    int currentAt = 0;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const auto found = byId.constFind(json::toText(ids[i]));
        if (found == byId.cend())
            continue;
        if (i <= at)
            currentAt = int(restored.size());
        restored.append(*found);
    }
    if (restored.isEmpty())
        co_return;

    const qsizetype savedAt = std::clamp<qsizetype>(at, 0, ids.size() - 1);
    const bool same = json::toText(ids[savedAt]) == restored[currentAt].id();
    const std::chrono::milliseconds resumeAt{
        same && msValue.isDouble() ? std::max<qint64>(0, qint64(msValue.toDouble())) : 0};

    QList<int> order(restored.size());
    std::iota(order.begin(), order.end(), 0);
    m_duration = restored[currentAt].duration();
    m_queue = std::move(restored);
    m_order = std::move(order);
    m_index = currentAt;
    m_position = resumeAt;
    m_resumeAt = resumeAt;
    notify();
}

} // namespace zedaz
