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

Difference compare(const QList<Song>& shown, const QList<Song>& next)
{
    if (shown.size() != next.size())
        return Difference::ids;
    if (shown.constData() == next.constData())
        return Difference::none;
    Difference found = Difference::none;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const Song& a = shown.at(i);
        const Song& b = next.at(i);
        if (a.isSameObject(b))
            continue;
        if (a.id() != b.id())
            return Difference::ids;
        found = Difference::records;
    }
    return found;
}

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
    return parent.isValid() ? 0 : int(m_songs.size());
}

QVariant SongListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_songs.size())
        return {};
    const Song& song = m_songs.at(index.row());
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

bool SongListModel::setSongs(const QList<Song>& songs)
{
    m_arranged = Arrangement(); // rows of its own: nothing of the library to follow
    return takeSongs(songs);
}

void SongListModel::resetSongs(QList<Song> songs)
{
    beginResetModel();
    dropInBackground(std::exchange(m_songs, std::move(songs)));
    endResetModel();
}

bool SongListModel::takeSongs(const QList<Song>& songs)
{
    switch (compare(m_songs, songs)) {
    case Difference::none:
        m_songs = songs;
        return false;
    case Difference::records:
        m_songs = songs;
        emit dataChanged(index(0), index(int(m_songs.size()) - 1));
        return false;
    case Difference::ids:
        beginResetModel();
        m_songs = songs;
        endResetModel();
        return true;
    }
    return false;
}

SongListModel::RowSteps SongListModel::changeRows(const QList<Song>& songs, const std::vector<int>& removed,
                                                  const std::vector<int>& inserted)
{
    RowSteps steps;
    if (m_songs.size() - qsizetype(removed.size()) + qsizetype(inserted.size()) != songs.size()) {
        steps.reset = true;
    } else {
        // A row taken out and one put in at the same place among the rows that stay, for the
        // same song, is a new record of the song in its row.
        size_t i = 0, j = 0;
        while (i < removed.size() && j < inserted.size()) {
            const int placeOut = removed[i] - int(i);
            const int placeIn = inserted[j] - int(j);
            if (placeOut < placeIn)
                steps.removed.push_back(removed[i++]);
            else if (placeIn < placeOut)
                steps.inserted.push_back(inserted[j++]);
            else if (m_songs[removed[i]].id() == songs[inserted[j]].id()) {
                steps.replaced.push_back(inserted[j]);
                ++i;
                ++j;
            } else {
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
        m_songs = songs;
        endResetModel();
        return steps;
    }
    // Between the signals the rows are those of each step: first the runs taken out, last
    // first, then the runs put in, first first. After the last step they are the new songs.
    for (auto run = removedRuns.rbegin(); run != removedRuns.rend(); ++run) {
        beginRemoveRows({}, run->first, run->second);
        if (insertedRuns.empty() && std::next(run) == removedRuns.rend())
            dropInBackground(std::exchange(m_songs, songs));
        else
            m_songs.remove(run->first, run->second - run->first + 1);
        endRemoveRows();
    }
    for (auto run = insertedRuns.begin(); run != insertedRuns.end(); ++run) {
        const auto [first, last] = *run;
        beginInsertRows({}, first, last);
        if (std::next(run) == insertedRuns.end()) {
            dropInBackground(std::exchange(m_songs, songs));
        } else {
            m_songs.insert(first, last - first + 1, Song());
            for (int row = first; row <= last; ++row)
                m_songs[row] = songs[row];
        }
        endInsertRows();
    }
    dropInBackground(std::exchange(m_songs, songs));
    if (!steps.replaced.empty())
        emit dataChanged(index(steps.replaced.front()), index(steps.replaced.back()));
    return steps;
}

QString SongListModel::playsKey(SongOrder order) const
{
    // Play counts and times change only when a song starts, and then for the current song.
    if (order != SongOrder::plays && order != SongOrder::lastPlayed)
        return {};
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
    std::optional<RowsChange> sorted = m_music.views().rearranged(a.sorted, a.source, source, order, QString(), a.change);
    if (!sorted)
        return false;
    std::optional<RowsChange> rows;
    if (!query.isEmpty()) {
        rows = m_music.views().rearranged(a.rows, a.source, source, order, query, a.change);
        if (!rows)
            return false;
    }
    // The lists before go on a worker: letting go of them visits every song.
    dropInBackground(std::exchange(a.source, source));
    dropInBackground(std::exchange(a.sorted, std::move(sorted->rows)).rows);
    a.change = {};
    const RowsChange& shown = query.isEmpty() ? *sorted : *rows;
    dropInBackground(std::exchange(a.rows, query.isEmpty() ? a.sorted : std::move(rows->rows)).rows);
    if (shown.removed.empty() && shown.inserted.empty())
        done.reset = takeSongs(a.rows.rows);
    else
        done.steps = changeRows(a.rows.rows, shown.removed, shown.inserted);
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
    bool changed = false;
    if (!a.valid || !sharesData(a.source, source) || a.order != order || a.playsKey != key) {
        a = Arrangement{source, order, key, true, m_music.views().arrangedRows(source, order, QString()), QString(), {}, {}, true};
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
            const ArrangedRows& from = narrows ? a.rows : a.sorted;
            // The query is not empty here, so the loop asks the library's fields directly.
            ArrangedRows rows;
            rows.at.reserve(from.at.size());
            for (qsizetype i = 0; i < from.rows.size(); ++i) {
                const Song& song = from.rows[i];
                if (!song.isNull() && titleArtistAlbumHold(*song.data(), q)) {
                    rows.rows.append(song);
                    rows.at.push_back(from.at[size_t(i)]);
                }
            }
            a.rows = std::move(rows);
        }
        a.query = q;
        changed = true;
    }
    if (changed)
        done.reset = takeSongs(a.rows.rows);
    return done;
}

} // namespace zedaz
