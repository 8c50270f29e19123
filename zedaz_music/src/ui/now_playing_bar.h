#pragma once
// The now-playing bar at the foot of the music screens, on the brand gradient: a handle strip
// (tap or flick upwards to open the player), the seek bar, the transport row and the current
// song. It shows itself only while a song is current. A position tick repaints the seek bar
// and its labels; the rest changes only when what it shows changes.

#include "library/song.h"

#include <QWidget>

#include <functional>

namespace zedaz {

class MusicPlayer;
class ArtTile;
class BarText;
class Seek;
class TransportControls;

class NowPlayingBar : public QWidget {
    Q_OBJECT
public:
    explicit NowPlayingBar(MusicPlayer& music, QWidget* parent = nullptr);

    // Opens the full player in a sheet; the bar does not wait for it.
    void openPlayer();

    MusicPlayer& music() const { return m_music; }
    Seek* seek() const { return m_seek; }
    TransportControls* controls() const { return m_controls; }
    QWidget* handle() const { return m_handle; }
    QString shownTitle() const;
    QString shownSubtitle() const;
    ArtTile* art() const { return m_art; }

signals:
    void playerRequested();
    // "Show queue" in the full player this bar opened. The screen that shows the queue itself
    // (the music page's Queue tab) answers it; with nobody listening the bar opens the queue
    // sheet.
    void queueAsked();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void share();

    MusicPlayer& m_music;
    QWidget* m_handle = nullptr;
    Seek* m_seek = nullptr;
    TransportControls* m_controls = nullptr;
    ArtTile* m_art = nullptr;
    BarText* m_title = nullptr;
    BarText* m_subtitle = nullptr;
    QString m_songId;
};

} // namespace zedaz
