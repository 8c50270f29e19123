#pragma once
// The minus button of a song: a sheet to move the song to another tab, rename it, remove it
// from the library or delete its file, and the banner that reports the result.

#include "icon_button.h"
#include "library/song.h"

#include <QCoro/QCoroTask>

namespace zedaz {

class MusicPlayer;

class MinusButton : public IconButton {
    Q_OBJECT
public:
    MinusButton(MusicPlayer& music, const Song& song, QWidget* parent = nullptr);

    void setSong(const Song& song) { m_song = song; }
    const Song& song() const { return m_song; }

    // Shows the sheet for the song next to `control` and carries out the choice. Banners show
    // only while `control` still exists.
    static QCoro::Task<void> open(QWidget* control, MusicPlayer& music, Song song);

private:
    MusicPlayer& m_music;
    Song m_song;
};

} // namespace zedaz
