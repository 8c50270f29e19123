#pragma once
// The rows of the queue list: the queue's songs in play order, one row per entry, so a song
// queued twice has two rows, with what their rows paint as roles (row_delegate.h): the title as
// shown, the artist as the subtitle and the song itself. Replacing them resets the model only
// when the play order changed.

#include "row_delegate.h"
#include "song.h"

#include <QAbstractListModel>
#include <QList>

namespace zedaz {

class MusicPlayer;

class QueueListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit QueueListModel(MusicPlayer& music, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const QList<Song>& songs() const { return m_songs; }
    const Song& songAt(int row) const { return m_songs.at(row); }

    // Reads the play order from the service when its entries changed; true when it reset.
    bool refresh();

private:
    MusicPlayer& m_music;
    QList<Song> m_songs;
    // What the rows were read from: shallow copies, so that their buffers cannot be reused by
    // other lists while they are compared by address.
    QList<Song> m_queue;
    QList<int> m_order;
    bool m_read = false;
};

} // namespace zedaz
