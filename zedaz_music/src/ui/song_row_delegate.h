#pragma once
// Paints the rows of a song list and handles their three buttons: a press or double-click on a
// button is swallowed and the button acts on release, so the row under it neither plays nor
// changes. A tooltip event over a button shows the button's tooltip.

#include "row_art.h"
#include "row_taps.h"
#include "song_list.h"

#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>

#include <optional>

namespace zedaz {

class MusicPlayer;
class RowFocus;
class SongListModel;

class SongRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using Button = SongList::Button;

    static constexpr int rowHeight = 72;
    static constexpr int artEdge = 48;
    static constexpr int artRadius = 12;
    static constexpr int artSize = 256;
    static constexpr int buttonEdge = 40;

    SongRowDelegate(MusicPlayer& music, const SongListModel& model, QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Where a button sits in a row, and which button is at a point of the row.
    static QRect buttonRect(const QRect& row, Button button);
    static std::optional<Button> buttonAt(const QRect& row, const QPoint& point);
    QString tooltip(const Song& song, Button button) const;

    // The current song and whether it plays, read once per notification.
    void setNow(const QString& currentId, bool playing);
    // The hovered row and button, for their hover layers.
    void setHover(int row, std::optional<Button> button);
    // The keyboard's place in the list, drawn over the rows.
    void setRowFocus(const RowFocus* focus) { m_focus = focus; }
    int hoverRow() const { return m_hoverRow; }
    std::optional<Button> hoverButton() const { return m_hoverButton; }

    // What a row shows that the service can change; a notification repaints only the rows
    // whose look differs from the one last painted.
    struct Look {
        QString title;
        bool favourite = false;
        bool current = false;
        bool playing = false;
        bool operator==(const Look&) const = default;
    };
    Look lookOf(const Song& song) const;
    bool paintedDiffers(int row, const Look& look) const;
    void forgetPainted() { m_painted.clear(); }

signals:
    void buttonClicked(int row, SongList::Button button);
    // A press and release on the same row outside its buttons.
    void rowTapped(int row);

private:
    MusicPlayer& m_music;
    const SongListModel& m_model;
    QFont m_titleFont;
    QFont m_subtitleFont;
    QString m_currentId;
    bool m_playing = false;
    int m_hoverRow = -1;
    std::optional<Button> m_hoverButton;
    RowTaps m_taps;
    const RowFocus* m_focus = nullptr;
    mutable QHash<int, Look> m_painted;
    mutable RowArt m_rowArt;
};

} // namespace zedaz
