#pragma once
// The screen of one playlist: an app bar with back and forward and the playlist's name, its
// songs in the playlist's order (rows offer "Remove from this playlist"), and the now-playing
// bar while a song is current. Tapping a song plays the playlist from it. The list is handed
// new rows only when the playlists or the library changed. "Export playlist…" in the bar's
// menu writes the playlist to a file.

#include "library/song.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

namespace zedaz {

class MusicPlayer;
class NowPlayingBar;
class SongList;

class PlaylistPage : public QWidget {
    Q_OBJECT
public:
    PlaylistPage(MusicPlayer& music, const QString& name, QWidget* parent = nullptr);

    QString name() const { return m_name; }
    SongList* songList() const { return m_list; }
    NowPlayingBar* nowPlayingBar() const { return m_bar; }

    // Pushes the page of `name` on the navigation stack that holds `context`.
    static void open(QWidget* context, MusicPlayer& music, const QString& name);

    // "Export playlist…": asks where, writes the playlist there and says what was written.
    QCoro::Task<void> exportFile();

    // The page's Tab stops in reading order: the app bar, the list, the now-playing bar.
    QList<QWidget*> tabStops() const;

protected:
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    MusicPlayer& m_music;
    QString m_name;
    QWidget* m_appBar = nullptr;
    SongList* m_list = nullptr;
    NowPlayingBar* m_bar = nullptr;
    QList<Playlist> m_builtPlaylists;
    QList<Song> m_builtSongs;
    bool m_built = false;
};

} // namespace zedaz
