#pragma once
// Paints the rows of the queue list and handles a tap on a row and on its "Take out of the
// queue" button: a press on the button is swallowed and the button acts on release, so the
// row under it does not jump. The drag handle is painted here; the view runs its drags. While
// a row is dragged, the other rows are painted in the order the drop would give, with a gap
// where it would land.

#include "row_art.h"
#include "row_taps.h"

#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>

#include <optional>

namespace zedaz {

class MusicPlayer;
class QueueListModel;
class RowFocus;
class Song;

class QueueRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Part { remove, handle };

    static constexpr int rowHeight = 72;
    static constexpr int artEdge = 44;
    static constexpr int artRadius = 12;
    static constexpr int artSize = 256;
    static constexpr int buttonEdge = 40;

    QueueRowDelegate(MusicPlayer& music, const QueueListModel& model, QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Paints the dragged row, lifted, into option.rect.
    void paintLifted(QPainter* painter, const QStyleOptionViewItem& option) const;

    static QRect partRect(const QRect& row, Part part);
    static std::optional<Part> partAt(const QRect& row, const QPoint& point);
    static QString tooltip(Part part);

    // The current position, whether it plays and the search (from searchQuery()), read once
    // per notification.
    void setNow(int index, bool playing, const QString& query);
    // The dragged row and where it would land, or none.
    void setDrag(std::optional<std::pair<int, int>> drag);
    // The entry painted at a row: another one while a row is dragged.
    int entryAt(int row) const;
    void setHover(int row, std::optional<Part> part);
    // The keyboard's place in the list, drawn over the rows.
    void setRowFocus(const RowFocus* focus) { m_focus = focus; }
    int hoverRow() const { return m_hoverRow; }
    std::optional<Part> hoverPart() const { return m_hoverPart; }

    // What a row shows that a notification can change; a notification repaints only the rows
    // whose look differs from the one last painted.
    struct Look {
        QString title;
        bool current = false;
        bool playing = false;
        bool dimmed = false;
        bool operator==(const Look&) const = default;
    };
    Look lookOf(int entry) const;
    bool paintedDiffers(int row, const Look& look) const;
    void forgetPainted() { m_painted.clear(); }

signals:
    // A press and release on the same row outside its button.
    void rowTapped(int row);
    void removeClicked(int row);

private:
    void paintRow(QPainter* painter, const QStyleOptionViewItem& option, int row, bool lifted) const;
    void paintBadge(QPainter& painter, const QRectF& art, int number, bool current) const;

    MusicPlayer& m_music;
    const QueueListModel& m_model;
    QFont m_titleFont;
    QFont m_subtitleFont;
    QFont m_badgeFont;
    int m_index = -1;
    bool m_playing = false;
    QString m_query;
    std::optional<std::pair<int, int>> m_drag;
    int m_hoverRow = -1;
    std::optional<Part> m_hoverPart;
    RowTaps m_taps;
    const RowFocus* m_focus = nullptr;
    mutable QHash<int, Look> m_painted;
    mutable RowArt m_rowArt;
};

} // namespace zedaz
