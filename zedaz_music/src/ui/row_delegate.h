#pragma once
// What the painted rows of the music lists (songs, queue, videos) have in common: they read
// what they paint from their model's roles, never from the service; they are 72 pixels tall
// and as wide as their list; round buttons sit at their end; the hovered row and part get a
// light layer; a press on a part acts on release (RowTaps); a part's tooltip shows over it;
// and a row paints its art tile, its title over its subtitle and the keyboard's focus alike.

#include "row_art.h"
#include "row_taps.h"

#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>

#include <optional>

class QListView;

namespace zedaz {

class RowFocus;
class Song;

// What a painted row reads from its model besides Qt::DisplayRole, the title as shown.
namespace RowRole {
enum : int {
    id = Qt::UserRole + 1, // the song's id (QString)
    song,                  // the song's record (Song): its art, its search
    subtitle,              // the line under the title (QString)
    favourite,             // whether the song is a favourite (bool)
};
} // namespace RowRole

// The buttons of a song row, from left to right at its end.
enum class SongButton { star, minus, plus };

// Sets a list view up for painted rows of equal height: no selection, no editing, scrolling by
// pixels (half a row per step), no horizontal scroll bar, no frame, the pointer followed for
// hover layers, and no background of its own.
void setUpPaintedList(QListView* view, QAbstractItemModel* model, QAbstractItemDelegate* delegate);

class RowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int rowHeight = 72;
    static constexpr int buttonEdge = 40;

    // A row's title is painted in `titleFont`, its subtitle in the body text's font.
    explicit RowDelegate(const QFont& titleFont, QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The round button `fromEnd` places before the end of a row (0: the last one).
    static QRect buttonRect(const QRect& row, int fromEnd);

    // The part of a row at a point (a button, numbered by the delegate), and where a part is.
    virtual std::optional<int> partAt(const QRect& row, const QPoint& point) const = 0;
    virtual QRect partRect(const QRect& row, int part) const = 0;
    // The tooltip of a part of the row at `index`.
    virtual QString partTooltip(const QModelIndex& index, int part) const = 0;

    // The hovered row and part, for their hover layers.
    void setHover(int row, std::optional<int> part);
    int hoverRow() const { return m_hoverRow; }
    std::optional<int> hoverPart() const { return m_hoverPart; }
    // The keyboard's place in the list, drawn over the rows.
    void setRowFocus(const RowFocus* focus) { m_focus = focus; }

signals:
    // A press and release on the same row outside its parts.
    void rowTapped(int row);
    // A press and release on the same part of the same row.
    void partClicked(int row, int part);

protected:
    // What a press on a point of a row takes: a part (0 and up), RowTaps::body or RowTaps::inert.
    virtual int tapPart(const QRect& row, const QPoint& point) const;

    // The light layer over a row whose body (not a button) the pointer is over.
    void paintHover(QPainter& painter, const QRect& box, int row, const QColor& onSurface) const;
    // The art tile of `edge` pixels at the row's start, with the playing mark; its rectangle.
    QRectF paintArt(QPainter& painter, const QRect& box, int row, const Song& song, int edge, bool playing) const;
    // The title over the subtitle (none when it is empty), both elided to [left, right) and
    // centred together in the row's height.
    void paintTexts(QPainter& painter, const QRect& box, int left, int right, const QString& title,
                    const QString& subtitle, const QColor& titleInk, const QColor& subtitleInk) const;
    // A round button: its hover layer while the pointer is over it (darker while it is held),
    // then its icon of 24 pixels around `iconCentre`.
    void paintButton(QPainter& painter, const QRectF& box, const QPointF& iconCentre, const QString& glyph,
                     const QColor& ink, bool hovered, bool held) const;
    // The keyboard's focus on the row, when the list has one.
    void paintFocus(QPainter& painter, const QRect& box, int row, bool current) const;

    // Where the text starts after an art tile or avatar.
    static int textLeftOf(const QRectF& art) { return int(art.right()) + gap; }

    static constexpr int startPadding = 16;
    static constexpr int endPadding = 8;
    static constexpr int gap = 16;
    static constexpr int artRadius = 12;
    static constexpr int artSize = 256;
    static constexpr qreal iconSize = 24;

    RowTaps m_taps;

private:
    QFont m_titleFont;
    QFont m_subtitleFont;
    int m_hoverRow = -1;
    std::optional<int> m_hoverPart;
    const RowFocus* m_focus = nullptr;
    mutable RowArt m_rowArt;
};

// The look last painted per row: a notification repaints only the rows whose look differs.
template <class Look>
class PaintedLooks {
public:
    void remember(int row, const Look& look) const { m_painted.insert(row, look); }
    bool differs(int row, const Look& look) const
    {
        const auto painted = m_painted.constFind(row);
        return painted == m_painted.cend() || *painted != look;
    }
    void forget() { m_painted.clear(); }

private:
    mutable QHash<int, Look> m_painted;
};

} // namespace zedaz
