#pragma once
// The plus button of a song: a pop-up menu that adds the song to the queue or to a playlist
// or, on a playlist's page, takes it out of that playlist, and the banner that reports it.

#include "icon_button.h"
#include "library/song.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace zedaz {

class MusicPlayer;

class AddMenu : public IconButton {
    Q_OBJECT
public:
    AddMenu(MusicPlayer& music, const Song& song, std::optional<QString> playlist = std::nullopt,
            QWidget* parent = nullptr);

    void setSong(const Song& song) { m_song = song; }
    const Song& song() const { return m_song; }

    // Opens the menu next to `control` and carries out the choice. Banners show only while
    // `control` still exists.
    static QCoro::Task<void> open(QWidget* control, MusicPlayer& music, Song song, std::optional<QString> playlist);

private:
    MusicPlayer& m_music;
    Song m_song;
    std::optional<QString> m_playlist;
};

} // namespace zedaz
