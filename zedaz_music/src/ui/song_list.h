#pragma once
// A list of songs, one painted row per song: the art tile, the title, "artist · album · length",
// and the star, minus and plus buttons. Tapping a row plays the whole list from that row. Rows
// are painted by a delegate (no widget per row) with uniform heights, so only visible rows cost
// anything and the list stays fast with 100,000 songs. A notification of the service repaints
// only the visible rows whose look changed. The rows come from its model (song_list_model.h),
// which arranges a view of the library; the model is reset only when the rows change, and a
// small change of the library (files the folders' follower found) puts rows in and takes them
// out in place, the list keeping its current row and the rows on screen.
//
// From the keyboard: Up and Down move the current row, Enter or Space plays it, Left and Right
// move onto its star, minus and plus, Enter or Space presses the focused one, and the Menu key
// or Shift+F10 opens the row's minus sheet.

#include "library/song.h"
#include "painted_controls.h"
#include "row_delegate.h"
#include "song_list_model.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QKeyEvent;
class QListView;
class QStackedLayout;

namespace zedaz {

class EmptyState;
class MusicPlayer;
class RowFocus;
class SongRowDelegate;

class SongList : public QWidget, public PaintedControls {
    Q_OBJECT
    Q_INTERFACES(zedaz::PaintedControls)
public:
    // A list over MusicPlayer::instance().
    explicit SongList(QWidget* parent = nullptr);
    explicit SongList(MusicPlayer& music, QWidget* parent = nullptr);
    ~SongList() override;

    // The rows in the order shown (already filtered and ordered), the text shown when there are
    // none, and the playlist whose page shows the list (none elsewhere). Resets the rows only
    // when their ids differ from those shown.
    void setSongs(const QList<Song>& songs, const QString& emptyText,
                  std::optional<QString> playlistName = std::nullopt);

    // The rows are the songs of `source` that hold the query, in `order`, and follow the
    // library's changes (SongListModel::arrange()); `emptyText` shows when there are none.
    // When the rows follow a small change in place, the current row and the rows on screen
    // stay where they are.
    void arrange(const QList<Song>& source, SongOrder order, const QString& query, const QString& emptyText);

    // Every row's song (made when asked for: a long list keeps its rows as places).
    const QList<Song>& songs() const;
    bool isEmpty() const;
    QString emptyText() const;
    std::optional<QString> playlist() const;
    MusicPlayer& music() const { return m_music; }

    // One button of a visible row, in this widget's coordinates, with its tooltip; the hints
    // overlay labels them.
    struct RowControl {
        int row = -1;
        SongButton button = SongButton::star;
        QRect rect;
        QString tooltip;
    };
    QList<RowControl> visibleControls() const;

    // The rectangle of a row's button in this widget's coordinates; empty when the row is not
    // shown.
    QRect buttonRect(int row, SongButton button) const;
    // The rectangle of a row in this widget's coordinates; empty when it is not shown.
    QRect rowRect(int row) const;

    QListView* view() const { return m_view; }
    // The keyboard's place in the rows.
    RowFocus* rowFocus() const { return m_focus.get(); }
    EmptyState* emptyState() const { return m_empty; }

    // The row buttons for the hints overlay, on the list's viewport.
    QWidget* paintedSurface() const override;
    QList<PaintedControls::Control> paintedControls() const override;

private:
    // Where the list stood before its rows changed in place.
    struct Place {
        int scrolled = 0;
        int top = -1; // the first row on screen, when the list is not at its top
        int current = -1;
        QString currentId;
    };

    bool eventFilter(QObject* watched, QEvent* event) override;
    void setEmptyText(const QString& text);
    Place place() const;
    // After the rows changed by `steps`: the first row on screen keeps its place on screen,
    // and the current song stays current, also when its row moved.
    void keepPlace(const Place& before, const SongListModel::RowSteps& steps);
    bool keyPress(const QKeyEvent* key);

    void refresh();
    void play(int row);
    void press(int row, SongButton button);
    // Repaints the visible rows of the song.
    void repaintSong(const QString& id);
    // The rows on screen, first to last; empty when none.
    std::pair<int, int> visibleRows() const;
    // An invisible stand-in for a row button, over that button, for as long as the button's
    // work runs: menus open next to it, and its banners show only while it (and so this list)
    // still exists.
    QWidget* anchorFor(int row, SongButton button);

    MusicPlayer& m_music;
    SongListModel* m_model = nullptr;
    SongRowDelegate* m_delegate = nullptr;
    QListView* m_view = nullptr;
    EmptyState* m_empty = nullptr;
    QStackedLayout* m_stack = nullptr;
    QString m_emptyText;
    std::optional<QString> m_playlist;
    std::unique_ptr<RowFocus> m_focus;
};

} // namespace zedaz
