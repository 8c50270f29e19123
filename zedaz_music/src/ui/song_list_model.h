#pragma once
// The rows of a song list: the songs in the order shown, with what their rows paint as roles
// (row_delegate.h): the title as shown, the subtitle, the favourite mark and the song itself.
// No widgets: a list of the library hands it a view, an order and a query (arrange()), and it
// keeps the arranging, the filtering and the following of small changes of the library, and
// says what happened to the rows with row-level notifications; a list of its own rows hands it
// the rows (setSongs()). Rows arranged from a list are kept as places in it, so a million rows
// cost four bytes each and no copy of a song. Replacing the rows resets the model only when the ids differ, so a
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
    // As the base's, without asking the virtual row and column counts: a list view asks for
    // the index of every row each time it lays out its rows.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    bool isEmpty() const { return m_rows.size() == 0; }
    const Song& songAt(int row) const { return m_rows.at(row); }
    // Every row's song, in row order: made when asked for (a list of a million rows is kept as
    // places in the list it was arranged from) and kept until the rows change.
    const QList<Song>& songs() const;

    // Takes the songs; resets the model (true) only when the ids or their order differ.
    // Equal ids with new records keep the rows and report them as changed.
    bool setSongs(const QList<Song>& songs);
    // How the rows changed: taken out (numbers before), put in (numbers after) and given a
    // new record of their song in place (numbers after); or reset.
    struct RowSteps {
        std::vector<int> removed, inserted, replaced;
        bool reset = false;
    };

    // What arrange() did to the rows: replaced them all (a reset), followed a small change
    // in place (the steps), or neither (the same rows, perhaps with new records).
    struct Arranged {
        bool reset = false;
        std::optional<RowSteps> steps;
    };
    // The rows become the songs of `source` that hold `query` (trimmed, any case) in their
    // title, artist or album, sorted by `order` (LibraryViews::arranged()). The sorted source
    // is kept between calls (as places in it) and filtered by each query, a query that extends
    // the last one filtering the last rows, so typing never sorts again and, for a view of the
    // library, never looks at the songs one by one; a small change of the song lists
    // (MusicPlayer::songsChanged()) moves the rows in place, neither sorting again nor losing
    // the view's place. The orders by plays follow the play counts.
    Arranged arrange(const QList<Song>& source, SongOrder order, const QString& query);

protected:
    MusicPlayer& music() const { return m_music; }
    // Replaces every row: a reset.
    void resetSongs(QList<Song> songs);
    // The same, with the rows given as places in `source`.
    void resetRows(QList<Song> source, std::vector<quint32> places);

private:
    // Rows as a list they come from: every song of it in order, or the songs at some places.
    struct Rows {
        QList<Song> source;
        std::vector<quint32> places;
        bool whole = true;
        qsizetype size() const { return whole ? source.size() : qsizetype(places.size()); }
        quint32 placeOf(qsizetype row) const { return whole ? quint32(row) : places[size_t(row)]; }
        const Song& at(qsizetype row) const { return source.at(qsizetype(placeOf(row))); }
    };

    // What the arranged rows were made of, kept between calls: every song of the source in
    // order, and the rows of the last query, as places in the source. The source is kept (a
    // shallow copy) so that its buffer cannot be reused by another list while the two are
    // compared by address. The small changes of the song lists since it was taken wait in
    // `change`, for the rows to follow them in place.
    struct Arrangement {
        QList<Song> source;
        SongOrder order = SongOrder::title;
        QString playsKey;
        bool valid = false;
        std::vector<quint32> sorted;
        QString query; // trimmed and lower-cased
        std::vector<quint32> rows;
        SongsChange change;
        bool changeKept = true; // false once a change was too large to follow
    };

    // Takes the rows; resets the model (true) only when the ids or their order differ.
    bool takeRows(Rows rows);
    // Takes the rows that the rows became by taking out the rows `removed` (their numbers
    // before, ascending) and putting in the rows `inserted` (their numbers after, ascending),
    // the others staying in order: the views keep their current row and what they show. A
    // row taken out and put back in the same place for the same song keeps its row. A change
    // in many places resets the model instead.
    RowSteps changeRows(Rows rows, const std::vector<int>& removed, const std::vector<int>& inserted);
    // Replaces the rows without a signal; the ones before are let go of on a worker.
    void setRows(Rows rows);
    void noteSongsChange(const SongsChange& change);
    // The rows follow the changes of the song lists since they were made, in place; false
    // when they must be arranged again.
    bool follow(const QList<Song>& source, SongOrder order, const QString& key, const QString& query, Arranged& done);
    QString playsKey(SongOrder order) const;

    MusicPlayer& m_music;
    Subtitle m_subtitle;
    Rows m_rows;
    mutable std::optional<QList<Song>> m_list; // songs(), once asked for
    Arrangement m_arranged;
    bool m_following = false;
};

} // namespace zedaz
