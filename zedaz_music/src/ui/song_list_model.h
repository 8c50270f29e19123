#pragma once
// The rows of a song list: the songs in the order shown, with what their rows paint as roles
// (row_delegate.h): the title as shown, the subtitle, the favourite mark and the song itself.
// Replacing them resets the model only when the ids differ, so a notification that leaves the
// rows alone never resets a view.

#include "row_delegate.h"
#include "song.h"

#include <QAbstractListModel>
#include <QList>

namespace zedaz {

class MusicPlayer;

// A song row's subtitle: "artist · album", then " · length" when the length is known.
QString songSubtitle(const Song& song);

class SongListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { songRole = RowRole::id };
    // What a row shows under its title.
    using Subtitle = QString (*)(const Song& song);

    explicit SongListModel(MusicPlayer& music, Subtitle subtitle = songSubtitle, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const QList<Song>& songs() const { return m_songs; }
    const Song& songAt(int row) const { return m_songs.at(row); }

    // Takes the songs; resets the model (true) only when the ids or their order differ.
    // Equal ids with new records keep the rows and report them as changed.
    bool setSongs(const QList<Song>& songs);

private:
    MusicPlayer& m_music;
    Subtitle m_subtitle;
    QList<Song> m_songs;
};

} // namespace zedaz
