#pragma once
// The Playlists tab of the music page: a "New playlist" row, then the user's playlists by name
// (filtered by the page's search text), each with the number of its songs found in the
// library and a button that deletes it after asking. Tapping a playlist opens its page.
// Playlist files are imported from the music page's menu.
// Rows are rebuilt only when the playlists, the library or the search changed, so position
// ticks cost nothing here.

#include "library/song.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace zedaz {

class MusicPlayer;

class PlaylistsTab : public QWidget {
    Q_OBJECT
public:
    explicit PlaylistsTab(MusicPlayer& music, QWidget* parent = nullptr);

    // Shows what the service holds now, filtered by `query`.
    void refresh(const QString& query);

    // The names shown, in order; the text shown when none are, or empty.
    QStringList names() const;
    QString emptyText() const;
    // The row of a playlist shown, and the "New playlist" row; for tests and the hints overlay.
    QWidget* row(const QString& name) const;
    QWidget* newRow() const { return m_newRow; }

    // Asks for a name and makes the playlist (nothing when the name is taken).
    QCoro::Task<void> createNew();
    // Asks, then deletes the playlist; its songs stay.
    QCoro::Task<void> remove(QString name);
    // "Import playlist…": asks for playlist files and makes a playlist of each; a banner says
    // what was made and what was not found.
    QCoro::Task<void> importFiles();

signals:
    // The user tapped a playlist.
    void opened(const QString& name);

private:
    MusicPlayer& m_music;
    QWidget* m_newRow = nullptr;
    QLabel* m_empty = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QList<QWidget*> m_shown;

    // What the rows were built from. The lists are kept (shallow copies) and compared by their
    // shared data, so a buffer cannot be reused by another list while they are compared.
    struct Built {
        bool valid = false;
        QList<Playlist> playlists;
        QList<Song> songs;
        QString query;
    } m_built;
};

} // namespace zedaz
