/*
 * Holds a song list's rows as places in a source list and tells the views how they change.
 * arrange() first lets follow() move the rows by the changes noteSongsChange() has gathered;
 * failing that it sorts or filters again. The outcome goes through changeRows(), which works in
 * steps, or takeRows(), which compares old and new rows and resets only when ids differ. Both swap
 * rows with setRows(), which sends no signal, so the caller has to announce the change. m_arranged
 * remembers what the last arranging was made from, apart from m_rows, which the views read.
 */
#include "song_list_model.h"

#include "clock_text.h"
#include "library/shared_list.h"
#include "music_player.h"
#include "views/song_search.h"

#include <utility>

namespace zedaz {

namespace {

// Runs of consecutive row numbers, as (first, last), ascending.
std::vector<std::pair<int, int>> runsOf(const std::vector<int>& rows)
{
    std::vector<std::pair<int, int>> runs;
    for (const int row : rows) {
        // The input must be ascending: 3, 4, 5, 9 gives (3, 5) and (9, 9). No rows give no runs.
        if (!runs.empty() && runs.back().second + 1 == row)
            runs.back().second = row;
        else
            runs.emplace_back(row, row);
    }
    return runs;
}

// Beyond this many places, one reset costs the views less than a signal per place.
constexpr size_t mostRuns = 64;

enum class Difference { none, records, ids };

} // namespace

QString songSubtitle(const Song& song)
{
    QString subtitle = song.artistOrUnknown() + QStringLiteral(" · ") + song.albumOrUnknown();
    if (song.duration().count() > 0)
        subtitle += QStringLiteral(" · ") + clockText(song.duration());
    return subtitle;
}

SongListModel::SongListModel(MusicPlayer& music, Subtitle subtitle, QObject* parent)
    : QAbstractListModel(parent), m_music(music), m_subtitle(subtitle)
{
}

int SongListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QModelIndex SongListModel::index(int row, int column, const QModelIndex& parent) const
{
    // The bounds are those of m_rows at this moment, so while changeRows() works in steps, an
    // index is checked against the rows of the current step.
    if (row < 0 || row >= m_rows.size() || column != 0 || parent.isValid())
        return {};
    return createIndex(row, column);
}

QVariant SongListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Song& song = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return m_music.library().titleOf(song);
    case RowRole::id:
        return QVariant::fromValue(song.id());
    case RowRole::song:
        return QVariant::fromValue(song);
    case RowRole::subtitle:
        return m_subtitle(song);
    case RowRole::favourite:
        return m_music.library().isFavourite(song);
    default:
        return {};
    }
}

const QList<Song>& SongListModel::songs() const
{
    // Whole rows are the source list itself, so it is returned as it is and m_list stays unused.
    // Otherwise the list is built once and the reference holds only until setRows() drops it.
    if (m_rows.whole)
        return m_rows.source;
    if (!m_list) {
        QList<Song> list;
        list.reserve(m_rows.size());
        // The songs' records lie all over memory: each is asked for a while before its turn.
        constexpr qsizetype ahead = 16;
        for (qsizetype row = 0; row < m_rows.size(); ++row) {
            if (row + ahead < m_rows.size())
                __builtin_prefetch(m_rows.at(row + ahead).data());
            list.append(m_rows.at(row));
        }
        m_list = std::move(list);
    }
    return *m_list;
}

bool SongListModel::setSongs(const QList<Song>& songs)
{
    m_arranged = Arrangement(); // rows of its own: nothing of the library to follow
    return takeRows(Rows{songs, {}, true});
}

void SongListModel::setRows(Rows rows)
{
    // The new rows are in place before the old source and the list made by songs() are handed off,
    // and that list must go too, since it mirrors the old rows.
    Rows before = std::exchange(m_rows, std::move(rows));
    dropInBackground(std::move(before.source));
    if (m_list)
        dropInBackground(std::exchange(m_list, std::nullopt).value());
}

void SongListModel::resetSongs(QList<Song> songs)
{
    beginResetModel();
    setRows(Rows{std::move(songs), {}, true});
    endResetModel();
}

void SongListModel::resetRows(QList<Song> source, std::vector<quint32> places)
{
    beginResetModel();
    setRows(Rows{std::move(source), std::move(places), false});
    endResetModel();
}

bool SongListModel::takeRows(Rows rows)
{
    Difference difference = Difference::none;
    if (rows.size() != m_rows.size()) {
        // A different count is enough to need a reset. With an equal count, rows over the same
        // buffer with the same places are known to be equal, and the songs are not compared.
        difference = Difference::ids;
    } else if (!(sharesData(rows.source, m_rows.source) && rows.whole == m_rows.whole && rows.places == m_rows.places)) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Song& a = m_rows.at(i);
            const Song& b = rows.at(i);
            if (a.isSameObject(b))
                continue;
            if (a.id() != b.id()) {
                difference = Difference::ids;
                break;
            }
            // The loop goes on after a new record, because a later row may still have another id,
            // and that outranks it.
            difference = Difference::records;
        }
    }
    switch (difference) {
    case Difference::none:
        // Even equal rows are taken, so that the model holds the new source and places and lets go
        // of the old ones.
        setRows(std::move(rows));
        return false;
    case Difference::records:
        setRows(std::move(rows));
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
        return false;
    case Difference::ids:
        beginResetModel();
        setRows(std::move(rows));
        endResetModel();
        return true;
    }
    return false;
}

SongListModel::RowSteps SongListModel::changeRows(Rows rows, const std::vector<int>& removed,
                                                  const std::vector<int>& inserted)
{
    RowSteps steps;
    // The numbers must add up: 10 rows with 2 taken out and 1 put in have to give 9. If they
    // don't, the steps can't describe the change and the rows are reset.
    if (m_rows.size() - qsizetype(removed.size()) + qsizetype(inserted.size()) != rows.size()) {
        steps.reset = true;
    } else {
        // A row taken out and one put in at the same place among the rows that stay, for the
        // same song, is a new record of the song in its row.
        size_t i = 0, j = 0;
        while (i < removed.size() && j < inserted.size()) {
            // Taking away the entries already passed leaves the count of other rows before this
            // one, which makes old and new numbers comparable. With removed 2, 5 and inserted 2,
            // 4: both first entries are at place 2 and, for the same song, become a replacement;
            // then 5 - 1 = 4 against 4 - 1 = 3, so row 4 is an insertion and old row 5 a removal.
            const int placeOut = removed[i] - int(i);
            const int placeIn = inserted[j] - int(j);
            if (placeOut < placeIn)
                steps.removed.push_back(removed[i++]);
            else if (placeIn < placeOut)
                steps.inserted.push_back(inserted[j++]);
            else if (m_rows.at(removed[i]).id() == rows.at(inserted[j]).id()) {
                steps.replaced.push_back(inserted[j]);
                ++i;
                ++j;
            } else {
                // Only the removal moves on, so the inserted row can still match the next one. If
                // A and B leave rows 0 and 1 and B returns at row 0, A is removed and B is then
                // matched at place 0 as a replacement.
                steps.removed.push_back(removed[i++]);
            }
        }
        steps.removed.insert(steps.removed.end(), removed.begin() + qsizetype(i), removed.end());
        steps.inserted.insert(steps.inserted.end(), inserted.begin() + qsizetype(j), inserted.end());
    }
    const auto removedRuns = runsOf(steps.removed);
    const auto insertedRuns = runsOf(steps.inserted);
    if (steps.reset || removedRuns.size() + insertedRuns.size() > mostRuns) {
        steps.reset = true;
        beginResetModel();
        setRows(std::move(rows));
        endResetModel();
        return steps;
    }
    // Between the signals the rows are those of each step: first the runs taken out, last
    // first, then the runs put in, first first. After the last step they are the new rows.
    const auto asPlaces = [](Rows& r) {
        // A run can be erased from places but not from a shared source, so whole rows first become
        // the places 0, 1, 2 and so on.
        if (!r.whole)
            return;
        r.places.resize(size_t(r.source.size()));
        for (size_t k = 0; k < r.places.size(); ++k)
            r.places[k] = quint32(k);
        r.whole = false;
    };
    // Going from the last run to the first keeps the numbers of the runs still to come valid:
    // taking out 8 to 9 leaves 2 to 3 where they were.
    for (auto run = removedRuns.rbegin(); run != removedRuns.rend(); ++run) {
        beginRemoveRows({}, run->first, run->second);
        if (insertedRuns.empty() && std::next(run) == removedRuns.rend()) {
            setRows(rows);
        } else {
            asPlaces(m_rows);
            m_rows.places.erase(m_rows.places.begin() + run->first, m_rows.places.begin() + run->second + 1);
        }
        endRemoveRows();
    }
    if (!insertedRuns.empty()) {
        // The rows that stay, as places in the new list: the same songs in the same rows.
        Rows staying{rows.source, {}, false};
        staying.places.reserve(size_t(rows.size()) - steps.inserted.size());
        size_t next = 0;
        for (qsizetype row = 0; row < rows.size(); ++row) {
            if (next < steps.inserted.size() && steps.inserted[next] == row)
                ++next;
            else
                staying.places.push_back(rows.placeOf(row));
        }
        // No signal is needed here, as the count and the ids match what the views already have.
        // From now on the places point into the new source, so the inserted places can be mixed
        // with them.
        setRows(std::move(staying));
        for (auto run = insertedRuns.begin(); run != insertedRuns.end(); ++run) {
            const auto [first, last] = *run;
            // The numbers are those of the final rows, which is right only in ascending order:
            // when row 6 goes in, the earlier run 2 to 3 is already there and counted.
            beginInsertRows({}, first, last);
            if (std::next(run) == insertedRuns.end()) {
                setRows(rows);
            } else {
                std::vector<quint32> put;
                for (int row = first; row <= last; ++row)
                    put.push_back(rows.placeOf(row));
                m_rows.places.insert(m_rows.places.begin() + first, put.begin(), put.end());
            }
            endInsertRows();
        }
    }
    // This also covers a change made only of replacements, where neither loop ran and the rows are
    // still the old ones.
    setRows(std::move(rows));
    // The replaced rows are ascending, so one signal from first to last covers them, along with
    // any unchanged rows between.
    if (!steps.replaced.empty())
        emit dataChanged(index(steps.replaced.front()), index(steps.replaced.back()));
    return steps;
}

QString SongListModel::playsKey(SongOrder order) const
{
    // Play counts and times change only when a song starts, and then for the current song.
    if (order != SongOrder::plays && order != SongOrder::lastPlayed)
        return {};
    // The key changes when another song becomes current or its count rises, and a changed key
    // makes arrange() sort again. With no current song it is a dash, which differs from the empty
    // key of the other orders.
    const std::optional<Song> current = m_music.queue().current();
    if (!current)
        return QStringLiteral("-");
    return current->id() + u'\n' + QString::number(m_music.library().timesPlayed(*current));
}

void SongListModel::noteSongsChange(const SongsChange& change)
{
    Arrangement& a = m_arranged;
    if (!a.valid || !a.changeKept)
        return;
    // Changes add up until the next arrange(), so the limit applies to their sum. Once it is
    // passed, later changes are ignored until a fresh arranging sets changeKept again.
    if (a.change.size() + change.size() > LibraryViews::largestFollowedChange) {
        a.change = {};
        a.changeKept = false;
        return;
    }
    a.change.removed += change.removed;
    a.change.added += change.added;
}

bool SongListModel::follow(const QList<Song>& source, SongOrder order, const QString& key, const QString& query,
                           Arranged& done)
{
    Arrangement& a = m_arranged;
    if (!a.valid || !a.changeKept || a.change.size() == 0 || a.order != order || a.playsKey != key
        || a.query != query)
        return false;
    const LibraryViews& views = m_music.views();
    // Both the sorted places and the query's rows are worked out from the old source before
    // anything in m_arranged is altered, so a failure here or below leaves it intact for
    // arrange().
    std::optional<RowsChange> sorted = views.rearrangedPlaces(a.sorted, a.source, source, order, QString(), a.change);
    if (!sorted)
        return false;
    std::optional<RowsChange> rows;
    if (!query.isEmpty()) {
        rows = views.rearrangedPlaces(a.rows, a.source, source, order, query, a.change);
        if (!rows)
            return false;
    }
    // The list before goes on a worker: letting go of it visits every song.
    dropInBackground(std::exchange(a.source, source));
    a.sorted = std::move(sorted->rows.at);
    a.change = {};
    // The places inside are moved out around this line; after that only the removed and inserted
    // numbers of shown are read.
    const RowsChange& shown = query.isEmpty() ? *sorted : *rows;
    a.rows = query.isEmpty() ? a.sorted : std::move(rows->rows.at);
    Rows next{source, a.rows, false};
    // The change may not touch any row of the query, but the source is a new list, so takeRows()
    // still compares the records.
    if (shown.removed.empty() && shown.inserted.empty())
        done.reset = takeRows(std::move(next));
    else
        done.steps = changeRows(std::move(next), shown.removed, shown.inserted);
    return true;
}

SongListModel::Arranged SongListModel::arrange(const QList<Song>& source, SongOrder order, const QString& query)
{
    if (!m_following) {
        m_following = true;
        // The change comes before the notification that has the lists arranged again.
        connect(&m_music, &MusicPlayer::songsChanged, this, &SongListModel::noteSongsChange);
    }
    Arranged done;
    Arrangement& a = m_arranged;
    const QString key = playsKey(order);
    const QString q = searchQuery(query);
    if (sharesData(a.source, source))
        a.change = {}; // nothing it changed shows here
    else if (follow(source, order, key, q, done))
        return done;
    const LibraryViews& views = m_music.views();
    bool changed = false;
    if (!a.valid || !sharesData(a.source, source) || a.order != order || a.playsKey != key) {
        dropInBackground(std::exchange(a.source, QList<Song>()));
        // The arrangement starts with an empty query, whose rows are all the sorted places, and
        // with changes being kept again.
        a = Arrangement{source, order, key, true, views.arrangedPlaces(source, order, QString()), QString(), {}, {}, true};
        a.rows = a.sorted;
        changed = true;
    }
    if (changed || q != a.query) {
        // Filtering keeps the order (songs that tie keep their order in the source), so the
        // rows are those of arranged() for the query.
        const bool narrows = !changed && !a.query.isEmpty() && q.contains(a.query);
        if (q.isEmpty()) {
            a.rows = a.sorted;
        } else {
            const std::vector<quint32>& from = narrows ? a.rows : a.sorted;
            if (std::optional<std::vector<quint32>> searched = views.searchedPlaces(source, from, q)) {
                a.rows = std::move(*searched);
            } else {
                // Not a view of the library: its songs are asked one by one.
                std::vector<quint32> kept;
                for (const quint32 at : from) {
                    const Song& song = source[qsizetype(at)];
                    if (!song.isNull() && titleArtistAlbumHold(*song.data(), q))
                        kept.push_back(at);
                }
                a.rows = std::move(kept);
            }
        }
        a.query = q;
        changed = true;
    }
    // With the same source, order, key and query the model is left alone, and the result reports
    // neither a reset nor steps.
    if (changed)
        done.reset = takeRows(Rows{source, a.rows, false});
    return done;
}

} // namespace zedaz
