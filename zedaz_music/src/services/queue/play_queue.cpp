/*
 * Keeps a list of songs and, apart from it, the order they play in: m_order holds positions in
 * m_songs, and m_index is a place in m_order, -1 after clear(). Reordering and removing touch only
 * m_order and m_index, so the positions stay valid until replace(), clear() or a restore sets a
 * new list. Some edits run m_changed themselves; replace(), updateSongs(), setIndex(), clear(),
 * removeAt() and restore() leave telling others to the caller. Saving goes from keepSoon() through
 * a timer to keep(), and does nothing until takeRecord() has run. Restoring goes takeRecord(),
 * match(), restore().
 */
#include "queue/play_queue.h"

#include "key_value_store.h"
#include "library/music_json.h"
#include "stored_setting.h"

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

// {"ids":[...],"at":n,"ms":n}; written by the queue record writer over its own connection.
const Setting<QString> queueSetting{QStringLiteral("music.queue")};

constexpr auto keepDelay = 3s;

// Uniform Fisher-Yates, from the last element down, on a freshly seeded generator.
void shuffled(QList<int>& values)
{
    std::mt19937 generator(std::random_device{}());
    for (qsizetype k = values.size(); k >= 2; --k) {
        // Both bounds are inclusive, so an element may be swapped with itself. Without k - 1 in
        // the range, no element could keep its place and the shuffle would not be uniform.
        const auto j = std::uniform_int_distribution<qsizetype>(0, k - 1)(generator);
        std::swap(values[k - 1], values[j]);
    }
}


} // namespace

// Both functions are called without a check, so each must hold a callable; an empty std::function
// would throw.
PlayQueue::PlayQueue(KeyValueStore& store, std::function<std::chrono::milliseconds()> savedPosition,
                     std::function<void()> changed, QObject* parent)
    : QObject(parent), m_store(store), m_savedPosition(std::move(savedPosition)), m_changed(std::move(changed))
{
}

PlayQueue::~PlayQueue() = default;

std::optional<Song> PlayQueue::current() const
{
    if (m_index < 0 || m_index >= m_order.size())
        return std::nullopt;
    const int at = m_order[m_index];
    if (at < 0 || at >= m_songs.size())
        return std::nullopt;
    return m_songs[at];
}

// Each entry of m_order must be a valid position in m_songs; unlike current(), this and upNext()
// index without a check.
QList<Song> PlayQueue::playOrder() const
{
    QList<Song> songs;
    songs.reserve(m_order.size());
    for (const int at : m_order)
        songs.append(m_songs[at]);
    return songs;
}

QList<Song> PlayQueue::upNext() const
{
    QList<Song> songs;
    // With m_index at -1 the whole order is still to come, so the loop starts at 0.
    for (qsizetype i = std::max(m_index + 1, 0); i < m_order.size(); ++i)
        songs.append(m_songs[m_order[i]]);
    return songs;
}

// An empty list leaves the old queue in place; clear() is the way to empty it. A start outside the
// list is clamped to its first or last song.
void PlayQueue::replace(QList<Song> songs, int start)
{
    if (songs.isEmpty())
        return;
    start = std::clamp(start, 0, int(songs.size()) - 1);
    QList<int> order(songs.size());
    std::iota(order.begin(), order.end(), 0);
    m_songs = std::move(songs);
    m_order = std::move(order);
    m_index = start;
}

// Swaps the song data under an unchanged order, so the new list must hold the same songs at the
// same positions; only the length is checked here.
void PlayQueue::updateSongs(QList<Song> songs)
{
    // A list of another length is not the same songs: the positions of the order would break.
    if (songs.size() != m_songs.size()) {
        qDebug().noquote() << QStringLiteral("music: queue update of %1 songs for %2 ignored")
                                    .arg(songs.size())
                                    .arg(m_songs.size());
        return;
    }
    m_songs = std::move(songs);
}

// Takes a place in the play order, not a position in m_songs. -1 is refused like any other place
// outside the order.
bool PlayQueue::setIndex(int i)
{
    if (i < 0 || i >= m_order.size())
        return false;
    m_index = i;
    return true;
}

void PlayQueue::clear()
{
    m_songs = {};
    m_order = {};
    m_index = -1;
}

void PlayQueue::addNext(Song song)
{
    QList<Song> songs = m_songs;
    songs.append(std::move(song));
    QList<int> order = m_order;
    // The new song's position is the last in m_songs. With order [2,0,1] and m_index 0, the order
    // becomes [2,3,0,1]; with m_index -1 the song goes first.
    order.insert(m_index + 1, int(songs.size()) - 1);
    m_songs = std::move(songs);
    m_order = std::move(order);
    m_changed();
}

void PlayQueue::insertNowPlaying(QList<Song> songs)
{
    if (songs.isEmpty() || m_index < 0)
        return;
    QList<Song> queue = m_songs;
    QList<int> order = m_order;
    int at = m_index + 1;
    for (Song& song : songs) {
        queue.append(std::move(song));
        order.insert(at++, int(queue.size()) - 1);
    }
    m_songs = std::move(queue);
    m_order = std::move(order);
    // The first inserted song becomes the current one, the others follow it, and the former
    // current song stays just before them.
    m_index += 1;
    m_changed();
}

void PlayQueue::move(int from, int to)
{
    const int count = m_order.size();
    if (from < 0 || from >= count || to < 0 || to >= count || from == to)
        return;
    QList<int> order = m_order;
    order.move(from, to);
    m_order = std::move(order);
    // The index follows the current song, not the place. With m_index 2, moving 0 to 3 takes an
    // entry from before the song to behind it, so the song slides to 1; a move from behind to its
    // place or before it pushes it up by one.
    if (from == m_index)
        m_index = to;
    else if (from < m_index && m_index <= to)
        --m_index;
    else if (to <= m_index && m_index < from)
        ++m_index;
    m_changed();
}

// The song leaves the order but stays in m_songs, since erasing it there would shift the positions
// the other entries hold. The result tells the caller whether the current song was the one
// removed.
PlayQueue::Removal PlayQueue::removeAt(int i)
{
    if (i < 0 || i >= m_order.size())
        return Removal::none;
    const bool wasCurrent = i == m_index;
    QList<int> order = m_order;
    order.removeAt(i);
    m_order = std::move(order);
    if (i < m_index)
        --m_index;
    if (!wasCurrent)
        return Removal::other;
    // The unchanged index now names the song that followed. Only when the last in the order was
    // removed does it step back to the new last one.
    if (!m_order.isEmpty())
        m_index = std::min(m_index, int(m_order.size()) - 1);
    return Removal::current;
}

void PlayQueue::clearUpNext()
{
    if (m_index < 0 || m_index + 1 >= m_order.size())
        return;
    m_order = m_order.first(m_index + 1);
    m_changed();
}

void PlayQueue::shuffle()
{
    if (m_order.size() < 2)
        return;
    QList<int> order = m_order;
    if (m_index < 0) {
        shuffled(order);
    } else {
        // The current song is taken out before the shuffle and put first, so it stays current and
        // all the others come up after it.
        const int current = order.takeAt(m_index);
        shuffled(order);
        order.prepend(current);
        m_index = 0;
    }
    m_order = std::move(order);
    m_changed();
}

void PlayQueue::sort(const std::function<int(const Song&, const Song&)>& compare, bool reversed)
{
    if (m_order.size() < 2)
        return;
    const bool hasCurrent = m_index >= 0 && m_index < m_order.size();
    // The position in m_songs identifies the current song across the sort. It occurs once in the
    // order, because each added song gets a position of its own, so indexOf() below finds the
    // right entry even when a song is queued twice.
    const int current = hasCurrent ? m_order[m_index] : -1;
    const QList<Song>& songs = m_songs;
    QList<int> order = m_order;
    // std::sort is not stable: songs that compare equal may change places among themselves.
    // `compare` must give a consistent ordering, negative when the first song comes first.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int result = compare(songs[a], songs[b]);
        return reversed ? result > 0 : result < 0;
    });
    m_order = std::move(order);
    if (hasCurrent)
        m_index = int(m_order.indexOf(current));
    m_changed();
}

void PlayQueue::reverse()
{
    if (m_order.size() < 2)
        return;
    QList<int> order(m_order.crbegin(), m_order.crend());
    m_order = std::move(order);
    if (m_index >= 0 && m_index < m_order.size())
        m_index = int(m_order.size()) - 1 - m_index;
    m_changed();
}

void PlayQueue::keepSoon()
{
    if (!m_restored)
        return;
    if (!m_keepTimer) {
        m_keepTimer = new QTimer(this);
        m_keepTimer->setSingleShot(true);
        m_keepTimer->setInterval(keepDelay);
        connect(m_keepTimer, &QTimer::timeout, this, &PlayQueue::keep);
    }
    // A running timer is not restarted, so a steady stream of changes is still saved 3 seconds
    // after the first of them instead of being put off again and again.
    if (!m_keepTimer->isActive())
        m_keepTimer->start();
}

void PlayQueue::savePending()
{
    if (m_keepTimer)
        m_keepTimer->stop();
    // Before the restore nothing is saved, so an early end cannot wipe the stored queue.
    if (m_restored)
        keep();
    // The writer finishes the record it was handed. A later save makes a new writer, which
    // cannot know what the store holds by then, so it writes whatever it is given.
    m_writer.reset();
    m_restoredRecord = QByteArray();
}

QueueSnapshot PlayQueue::snapshot() const
{
    return {m_songs, m_order, m_index, m_savedPosition().count()};
}

void PlayQueue::keep()
{
    // Only the snapshot is taken here; the writer encodes the record on its own thread.
    QueueSnapshot snapshot = this->snapshot();
    // An unchanged queue is not saved again. m_kept also outlives the writer, so this holds after
    // savePending() too.
    if (m_kept && m_kept->sameAs(snapshot))
        return;
    m_kept = snapshot;
    if (!m_store.persistent()) {
        // A store kept in memory for this run has no file another connection could share.
        if (snapshot.order.isEmpty())
            queueSetting.remove(m_store);
        else
            queueSetting.write(m_store, QueueRecordEncoder().record(snapshot));
        return;
    }
    if (!m_writer)
        m_writer = std::make_shared<QueueRecordWriter>(m_store.filePath(), queueSetting.key(), m_restoredRecord);
    m_writer->write(std::move(snapshot));
}

std::optional<std::chrono::milliseconds> PlayQueue::restore(const QList<const QList<Song>*>& known)
{
    const std::optional<StoreRead<QString>> stored = takeRecord();
    if (!stored)
        return std::nullopt;
    return restore(match(*stored, known));
}

// Gives the record out once. Setting m_restored also opens saving, even when songs are already
// queued; those win, and the store is then not read.
std::optional<StoreRead<QString>> PlayQueue::takeRecord()
{
    if (m_restored)
        return std::nullopt;
    m_restored = true;
    if (!m_songs.isEmpty())
        return std::nullopt;
    return queueSetting.read(m_store);
}

// Works from its arguments alone and changes nothing in the queue; the result takes effect in
// restore(). Ids that no known list holds are dropped, and a record without any known song gives
// no songs and no error.
PlayQueue::Restoring PlayQueue::match(const StoreRead<QString>& stored, const QList<const QList<Song>*>& known)
{
    Restoring r;
    // What the store holds, so the writer leaves an equal record alone; a value of the wrong
    // type is held as a text no record equals, so the next save replaces it.
    r.record = stored.wrongType ? RecordPrint(QByteArray()) : recordPrint(stored.value);
    if (stored.wrongType) {
        r.error = QStringLiteral("\"music.queue\" holds a value that is not a text");
        return r;
    }
    if (!stored.value)
        return r;
    const QString& text = *stored.value;

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        r.error = parseError.errorString();
        return r;
    }
    if (!document.isObject()) {
        r.error = QStringLiteral("the record is not a JSON object");
        return r;
    }
    const QJsonObject record = document.object();
    const QJsonValue atValue = record.value(QStringLiteral("at"));
    const QJsonValue idsValue = record.value(QStringLiteral("ids"));
    const QJsonValue msValue = record.value(QStringLiteral("ms"));
    if (!atValue.isUndefined() && !atValue.isDouble()) {
        r.error = QStringLiteral("\"at\" is not a number");
        return r;
    }
    if (!idsValue.isUndefined() && !idsValue.isArray()) {
        r.error = QStringLiteral("\"ids\" is not an array");
        return r;
    }
    const int at = atValue.isDouble() ? json::truncatedInt(atValue.toDouble()) : 0;
    const QJsonArray ids = idsValue.toArray();

    QHash<QString, Song> byId;
    qsizetype total = 0;
    for (const QList<Song>* list : known)
        total += list->size();
    byId.reserve(total);
    for (const QList<Song>* list : known)
        for (const Song& song : *list)
            byId.insert(song.id(), song);

    QList<Song> restored;
    int currentAt = 0;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const auto found = byId.constFind(json::toText(ids[i]));
        if (found == byId.cend())
            continue;
        // Ends on the last song found at or before the saved place, or on the first one found if
        // there is none. With ids [a,b,c,d], at 2 and c unknown, the result is [a,b,d] with
        // currentAt 1, that is b.
        if (i <= at)
            currentAt = int(restored.size());
        restored.append(*found);
    }
    if (restored.isEmpty())
        return r;

    // A restored song means `ids` is not empty, so the upper bound is at least 0, as std::clamp
    // needs.
    const qsizetype savedAt = std::clamp<qsizetype>(at, 0, ids.size() - 1);
    const bool same = json::toText(ids[savedAt]) == restored[currentAt].id();
    // The saved position belongs to the saved current song. If another song took its place, as b
    // did for c, playing starts at 0; a negative position also becomes 0.
    r.resumeAt = std::chrono::milliseconds{
        same && msValue.isDouble() ? std::max<qint64>(0, qint64(msValue.toDouble())) : 0};
    r.songs = std::move(restored);
    r.currentAt = currentAt;
    return r;
}

std::optional<std::chrono::milliseconds> PlayQueue::restore(Restoring restoring)
{
    // Something was queued while the record was worked out: it stays.
    if (!m_songs.isEmpty())
        return std::nullopt;
    // Set before the error check, so the first writer also knows what the store holds when the
    // record could not be used.
    m_restoredRecord = std::move(restoring.record);
    if (!restoring.error.isEmpty()) {
        qDebug().noquote() << QStringLiteral("music: queue not restored: ") + restoring.error;
        return std::nullopt;
    }
    if (restoring.songs.isEmpty())
        return std::nullopt;
    // The songs were restored in the order of the saved ids, so the play order simply counts up
    // from 0.
    QList<int> order(restoring.songs.size());
    std::iota(order.begin(), order.end(), 0);
    m_songs = std::move(restoring.songs);
    m_order = std::move(order);
    m_index = restoring.currentAt;
    return restoring.resumeAt;
}

} // namespace zedaz
