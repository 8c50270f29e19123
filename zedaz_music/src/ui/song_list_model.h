#pragma once
// The rows of a song list: the songs in the order shown, with what their rows paint as roles
// (row_delegate.h): the title as shown, the subtitle, the favourite mark and the song itself.
// No widgets: a list of the library hands it a view, an order and a query (arrange()), and it
// keeps the arranging, the filtering and the following of small changes of the library, and
// says what happened to the rows with row-level notifications; a list of its own rows hands it
// the rows (setSongs()). Replacing the rows resets the model only when the ids differ, so a
// notification that leaves the rows alone never resets a view. The queue's rows are a model of
// this kind too (queue_list_model.h).

#include "library/song.h"
#include "row_delegate.h"
#include "views/library_views.h"

#include <QAbstractListModel>
#include <QList>

#include <optional>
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

    // What arrange() did to the rows: replaced them all (a reset), followed a small change
    // in place (the steps), or neither (the same rows, perhaps with new records).
    struct Arranged {
        bool reset = false;
        std::optional<RowSteps> steps;
    };
    // The rows become the songs of `source` that hold `query` (trimmed, any case) in their
    // title, artist or album, sorted by `order` (LibraryViews::arranged()). The sorted source
    // is kept between calls and filtered by each query, a query that extends the last one
    // filtering the last rows, so typing never sorts again; a small change of the song lists
    // (MusicPlayer::songsChanged()) moves the rows in place, neither sorting again nor
    // losing the view's place. The orders by plays follow the play counts.
    Arranged arrange(const QList<Song>& source, SongOrder order, const QString& query);

protected:
    MusicPlayer& music() const { return m_music; }
    // Replaces every row: a reset.
    void resetSongs(QList<Song> songs);

private:
    // What the arranged rows were made of, kept between calls: every song of the source in
    // order, and the rows of the last query, each with its place in the source. The source is
    // kept (a shallow copy) so that its buffer cannot be reused by another list while the two
    // are compared by address. The small changes of the song lists since it was taken wait in
    // `change`, for the rows to follow them in place.
    struct Arrangement {
        QList<Song> source;
        SongOrder order = SongOrder::title;
        QString playsKey;
        bool valid = false;
        ArrangedRows sorted;
        QString query; // trimmed and lower-cased
        ArrangedRows rows;
        SongsChange change;
        bool changeKept = true; // false once a change was too large to follow
    };

    bool takeSongs(const QList<Song>& songs);
    void noteSongsChange(const SongsChange& change);
    // The rows follow the changes of the song lists since they were made, in place; false
    // when they must be arranged again.
    bool follow(const QList<Song>& source, SongOrder order, const QString& key, const QString& query, Arranged& done);
    QString playsKey(SongOrder order) const;

    MusicPlayer& m_music;
    Subtitle m_subtitle;
    QList<Song> m_songs;
    Arrangement m_arranged;
    bool m_following = false;
};

} // namespace zedaz
