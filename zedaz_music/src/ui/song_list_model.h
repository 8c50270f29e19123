#pragma once
// The rows of a song list: the songs in the order shown. Replacing them resets the model only
// when the ids differ, so a notification that leaves the rows alone never resets a view.

#include "song.h"

#include <QAbstractListModel>
#include <QList>

namespace zedaz {

class MusicPlayer;

class SongListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { songRole = Qt::UserRole + 1 };

    explicit SongListModel(MusicPlayer& music, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const QList<Song>& songs() const { return m_songs; }
    const Song& songAt(int row) const { return m_songs.at(row); }

    // Takes the songs; resets the model (true) only when the ids or their order differ.
    // Equal ids with new records keep the rows and report them as changed.
    bool setSongs(const QList<Song>& songs);

private:
    MusicPlayer& m_music;
    QList<Song> m_songs;
};

} // namespace zedaz
