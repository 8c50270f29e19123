#pragma once
// The rows of a song list: the songs in the order shown, with what their rows paint as roles
// (row_delegate.h): the title as shown, the subtitle, the favourite mark and the song itself.
// Replacing them resets the model only when the ids differ, so a notification that leaves the
// rows alone never resets a view.

#include "row_delegate.h"
#include "song.h"

#include <QAbstractListModel>
#include <QList>

#include <vector>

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
    // How the rows changed: taken out (numbers before), put in (numbers after) and given a
    // new record of their song in place (numbers after); or reset.
    struct RowSteps {
        std::vector<int> removed, inserted, replaced;
        bool reset = false;
    };
    // Takes the songs that the rows became by taking out the rows `removed` (their numbers
    // before, ascending) and putting in the rows `inserted` (their numbers after, ascending),
    // the others staying in order: the views keep their current row and what they show. A
    // row taken out and put back in the same place for the same song keeps its row. A change
    // in many places resets the model instead.
    RowSteps changeRows(const QList<Song>& songs, const std::vector<int>& removed, const std::vector<int>& inserted);

private:
    MusicPlayer& m_music;
    Subtitle m_subtitle;
    QList<Song> m_songs;
};

} // namespace zedaz
