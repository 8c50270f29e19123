#pragma once
// The play queue: the songs handed to playback, the order they play in (positions into the
// songs), the index of the current entry in that order, the edits that keep the current song
// current, and the record of the queue under "music.queue", saved a few seconds after each
// change once the record was restored. Lists handed out never change. UI thread only.

#include "library/song.h"
#include "key_value_store.h"
#include "queue/queue_record_writer.h"

#include <QList>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace zedaz {

class KeyValueStore;

class PlayQueue : public QObject {
    Q_OBJECT
public:
    // `savedPosition` gives the position to keep with the record; `changed` is called after
    // every edit.
    PlayQueue(KeyValueStore& store, std::function<std::chrono::milliseconds()> savedPosition,
              std::function<void()> changed, QObject* parent = nullptr);
    ~PlayQueue() override;

    const QList<Song>& songs() const { return m_songs; }
    // The positions in songs() of the entries in play order. A caller that keeps a copy can
    // tell a change of the play order from a new address: a change never writes into a list
    // that is shared.
    const QList<int>& order() const { return m_order; }
    int index() const { return m_index; }
    bool isEmpty() const { return m_order.isEmpty(); }
    int size() const { return int(m_order.size()); }
    // songs()[order[index]] when index lies within the order.
    std::optional<Song> current() const;
    // Every entry in play order, and the entries after the current one.
    QList<Song> playOrder() const;
    QList<Song> upNext() const;

    // Replaces the songs, in their order, with `start` (clamped) current; an empty list
    // changes nothing. No report: playback reports the start.
    void replace(QList<Song> songs, int start);
    // New records of the same songs in the same places (their details came): the order and
    // the current entry hold. No report.
    void updateSongs(QList<Song> songs);
    // Makes entry `i` of the order current; out of range does nothing.
    bool setIndex(int i);
    void clear();

    // Edits keep the current song current and do nothing for positions that are out of range.
    // Puts the song right after the current one; there must be a current one.
    void addNext(Song song);
    // Puts the songs right after the current entry, in their order, and makes the first of
    // them current. Needs a current entry; an empty list does nothing.
    void insertNowPlaying(QList<Song> songs);
    void move(int from, int to);
    // Removes entry `i`. When it was the current one, the one after takes its place (the last
    // one when it was the last). No report: what follows depends on which entry went.
    enum class Removal { none, other, current };
    Removal removeAt(int i);
    void clearUpNext();
    // The current entry first, then the others (played ones included) in random order.
    void shuffle();
    void sort(const std::function<int(const Song&, const Song&)>& compare, bool reversed);
    void reverse();

    // Reads the stored record once: the entries whose ids are among `known` (a later list
    // wins for equal ids), with the saved entry current. The position to start the current
    // entry at, when a record was restored. A damaged record is logged and left for the next
    // save to replace.
    std::optional<std::chrono::milliseconds> restore(const QList<const QList<Song>*>& known);
    // The same in three steps, so that a long record is worked out off the UI thread: the
    // stored record, once per run and while the queue is empty (none otherwise); what it gives
    // against the songs the library knows (any thread); and that taken as the queue, when the
    // queue is still empty.
    struct Restoring {
        RecordPrint record; // what the store held; a value of the wrong type: an empty print
        QString error;                 // why nothing could be restored from it
        QList<Song> songs;
        int currentAt = 0;
        std::chrono::milliseconds resumeAt{0};
    };
    std::optional<StoreRead<QString>> takeRecord();
    // A load that found no songs leaves the record to the next one.
    void leaveRecord() { m_restored = false; }
    static Restoring match(const StoreRead<QString>& stored, const QList<const QList<Song>*>& known);
    std::optional<std::chrono::milliseconds> restore(Restoring restoring);
    // Saves the record a few seconds from now, once the record was restored.
    void keepSoon();
    // Saves the record now (the writer encodes and writes it on its own thread).
    void keep();
    // Saves at once what waits for its timer and returns when it is written or has failed
    // for good; for the end of the run.
    void savePending();

private:
    QueueSnapshot snapshot() const;

    KeyValueStore& m_store;
    std::function<std::chrono::milliseconds()> m_savedPosition;
    std::function<void()> m_changed;

    QList<Song> m_songs;
    QList<int> m_order;
    int m_index = -1;

    bool m_restored = false;
    // The print of the record restored at start, and the queue as last handed to the writer.
    RecordPrint m_restoredRecord;
    std::optional<QueueSnapshot> m_kept;
    QTimer* m_keepTimer = nullptr;
    std::shared_ptr<QueueRecordWriter> m_writer; // made at the first save
};

} // namespace zedaz
