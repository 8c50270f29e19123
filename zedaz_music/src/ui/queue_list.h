#pragma once
// The queue, shown in the music page's Queue tab and in the queue sheet: a header with the
// number of songs queued and coming up, the Sort, Shuffle and "Clear up next" buttons, and one
// painted row per entry of the play order, the current one highlighted. Tapping a row plays
// it; its button takes it out; its handle drags it to another place. In the tab the page's
// search dims the rows that do not match; an empty queue shows the empty state, with a
// "Go to Songs" button in the tab only.
//
// The list follows the service by itself. A notification resets the rows only when the play
// order changed; otherwise it repaints the visible rows whose look changed, so position ticks
// cost next to nothing even with a long queue.

#include "painted_controls.h"

#include <QWidget>

#include <memory>

class QLabel;
class QListView;
class QStackedLayout;

namespace zedaz {

class EmptyState;
class MusicButton;
class MusicPlayer;
class QueueListModel;
class QueueRowDelegate;
class QueueView;
class RowFocus;

class QueueList : public QWidget, public PaintedControls {
    Q_OBJECT
    Q_INTERFACES(zedaz::PaintedControls)
public:
    QueueList(MusicPlayer& music, bool inSheet, QWidget* parent = nullptr);
    ~QueueList() override;

    // The search text of the music page, unchanged; always empty in the sheet.
    void setQuery(const QString& query);
    bool inSheet() const { return m_inSheet; }

    // The header's texts: "N in the queue" and "N up next".
    static QString countText(int count);
    static QString upNextText(int count, int index);

    // The controls, for the tools that render and test the list.
    QListView* view() const;
    QueueListModel* model() const { return m_model; }
    EmptyState* emptyState() const { return m_empty; }
    QLabel* title() const { return m_title; }
    QLabel* subtitle() const { return m_subtitle; }
    MusicButton* sortButton() const { return m_sort; }
    MusicButton* shuffleButton() const { return m_shuffle; }
    MusicButton* clearButton() const { return m_clear; }
    // The rectangle of a row, of its "Take out of the queue" button and of its drag handle,
    // in this widget's coordinates; empty when the row is not shown.
    QRect rowRect(int row) const;
    // What a row shows: its number, title and marks.
    struct RowLook {
        int number = 0;
        QString title;
        bool current = false;
        bool playing = false;
        bool dimmed = false;
    };
    RowLook rowLook(int row) const;
    QRect removeRect(int row) const;
    QRect handleRect(int row) const;
    // The keyboard's place in the rows.
    RowFocus* rowFocus() const { return m_focus.get(); }

    // The rows' remove buttons and drag handles for the hints overlay, on the list's viewport.
    QWidget* paintedSurface() const override;
    QList<PaintedControls::Control> paintedControls() const override;

signals:
    // "Go to Songs" in the tab's empty state.
    void goToSongs();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildButtons();
    void refresh();
    void repaintRows();
    void repaintSong(const QString& id);
    std::pair<int, int> visibleRows() const;
    void jump(int row);
    void remove(int row);

    MusicPlayer& m_music;
    bool m_inSheet;
    QString m_query; // trimmed and lower-cased
    QueueListModel* m_model = nullptr;
    QueueRowDelegate* m_delegate = nullptr;
    QueueView* m_view = nullptr;
    QWidget* m_content = nullptr;
    EmptyState* m_empty = nullptr;
    QStackedLayout* m_stack = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QWidget* m_buttons = nullptr;
    MusicButton* m_sort = nullptr;
    MusicButton* m_shuffle = nullptr;
    MusicButton* m_clear = nullptr;
    std::unique_ptr<RowFocus> m_focus;
};

} // namespace zedaz
