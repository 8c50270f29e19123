#pragma once
// Paints the rows of the queue list from their model's roles and handles a tap on a row and on
// its "Take out of the queue" button: a press on the button is swallowed and the button acts on
// release, so the row under it does not jump. The drag handle is painted here; the view runs
// its drags. While a row is dragged, the other rows are painted in the order the drop would
// give, with a gap where it would land.

#include "row_delegate.h"

#include <QString>

#include <utility>

namespace zedaz {

class QueueRowDelegate : public RowDelegate {
    Q_OBJECT
public:
    enum class Part { remove, handle };

    static constexpr int artEdge = 44;

    explicit QueueRowDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Paints the dragged row of `model`, lifted, into option.rect.
    void paintLifted(QPainter* painter, const QStyleOptionViewItem& option, const QAbstractItemModel& model) const;

    static QRect partRect(const QRect& row, Part part);
    static std::optional<Part> partUnder(const QRect& row, const QPoint& point);
    static QString tooltip(Part part);

    std::optional<int> partAt(const QRect& row, const QPoint& point) const override;
    QRect partRect(const QRect& row, int part) const override;
    QString partTooltip(const QModelIndex& index, int part) const override;

    // The current position, whether it plays and the search (from searchQuery()), read once
    // per notification.
    void setNow(int index, bool playing, const QString& query);
    // The dragged row and where it would land, or none.
    void setDrag(std::optional<std::pair<int, int>> drag);
    // The entry painted at a row: another one while a row is dragged.
    int entryAt(int row) const;
    std::optional<Part> hoverPart() const;

    // What a row shows that a notification can change; a notification repaints only the rows
    // whose look differs from the one last painted.
    struct Look {
        QString title;
        bool current = false;
        bool playing = false;
        bool dimmed = false;
        bool operator==(const Look&) const = default;
    };
    // The look of the entry at `entry` (an index of the model, see entryAt()).
    Look lookOf(const QModelIndex& entry) const;
    bool paintedDiffers(int row, const Look& look) const { return m_painted.differs(row, look); }
    void forgetPainted() { m_painted.forget(); }

protected:
    int tapPart(const QRect& row, const QPoint& point) const override;

private:
    void paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QAbstractItemModel& model, int row,
                  bool lifted) const;
    void paintBadge(QPainter& painter, const QRectF& art, int number, bool current) const;

    QFont m_badgeFont;
    int m_index = -1;
    bool m_playing = false;
    QString m_query;
    std::optional<std::pair<int, int>> m_drag;
    PaintedLooks<Look> m_painted;
};

} // namespace zedaz
