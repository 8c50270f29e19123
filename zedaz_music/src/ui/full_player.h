#pragma once
// The full player: the sheet that the now-playing bar opens. Over the brand gradient and a
// blurred copy of the cover it shows the current song large, the seek bar, the big transport
// row with shuffle and mode, the player's volume, what plays next with "Show queue", and the
// song's own sound panel. It follows the service by itself: the song, texts and up-next line are set again only
// when they change, so a position tick repaints the seek bar and its labels and nothing else.
// With no current song it is an empty area 120 pixels high.

#include "library/song.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace zedaz {

class ArtTile;
class FullPlayerText;
class MusicButton;
class MusicPlayer;
class Seek;
class SongSoundPanel;
class TransportControls;
class VolumeRow;

class FullPlayer : public QWidget {
    Q_OBJECT
public:
    // `onShowQueue` runs after "Show queue" has closed the sheet.
    FullPlayer(MusicPlayer& music, std::function<void()> onShowQueue, QWidget* parent = nullptr);

    static constexpr int emptyHeight = 120;

    // "Nothing up next", "Up next: T", "Up next: T and N more" for `count` songs up next.
    static QString upNextText(qsizetype count, const QString& nextTitle);

    bool isEmpty() const { return m_empty; }
    QString shownTitle() const;
    QString shownSubtitle() const;
    QString upNextLine() const;
    ArtTile* art() const { return m_art; }
    Seek* seek() const { return m_seek; }
    TransportControls* controls() const { return m_controls; }
    VolumeRow* volumeRow() const { return m_volume; }
    MusicButton* showQueueButton() const { return m_showQueue; }
    SongSoundPanel* soundPanel() const { return m_panel; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // Whether the blurred cover is drawn behind the content.
    bool backdropShown() const { return !m_backdrop.isNull(); }

    // "Show queue": closes the sheet, then runs the show-queue action.
    void showQueue();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildColumn();
    void refresh();
    void refreshUpNext();
    void refreshBackdrop();
    void share();

    MusicPlayer& m_music;
    std::function<void()> m_onShowQueue;
    Song m_song;
    bool m_empty = false;

    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    ArtTile* m_art = nullptr;
    FullPlayerText* m_title = nullptr;
    FullPlayerText* m_subtitle = nullptr;
    Seek* m_seek = nullptr;
    TransportControls* m_controls = nullptr;
    VolumeRow* m_volume = nullptr;
    FullPlayerText* m_upNext = nullptr;
    MusicButton* m_showQueue = nullptr;
    SongSoundPanel* m_panel = nullptr;

    // What the up-next line was worked out from.
    QList<int> m_keptOrder;
    QList<Song> m_keptQueue;
    int m_keptIndex = -2;

    // The blurred cover for the current size, and the background painted with it.
    QImage m_backdrop;
    QPixmap m_background;
};

// Opens the full player in a sheet over `context` (the now-playing bar); does not wait for it.
// "Show queue" closes the sheet and calls `showQueue` while `context` is still there.
void openFullPlayer(QWidget* context, MusicPlayer& music, std::function<void()> showQueue);

} // namespace zedaz
