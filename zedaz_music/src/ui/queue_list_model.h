#pragma once
// The rows of the queue list: the queue's songs in play order, one row per entry, so a song
// queued twice has two rows, with what their rows paint as roles (row_delegate.h): the title as
// shown, the artist as the subtitle and the song itself. Its own rule: the rows are read again,
// with a reset, only when the play order changed.

#include "song_list_model.h"

#include <QList>

namespace zedaz {

class MusicPlayer;

class QueueListModel : public SongListModel {
    Q_OBJECT
public:
    explicit QueueListModel(MusicPlayer& music, QObject* parent = nullptr);

    // Reads the play order from the service when its entries changed; true when it reset.
    bool refresh();

private:
    // What the rows were read from: shallow copies, so that their buffers cannot be reused by
    // other lists while they are compared by address.
    QList<Song> m_queue;
    QList<int> m_order;
    bool m_read = false;
};

} // namespace zedaz
