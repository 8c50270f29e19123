#pragma once
// Paints the rows of a song list from their model's roles (the title, the subtitle, the
// favourite mark and the song for its art) and handles their three buttons: a press or
// double-click on a button is swallowed and the button acts on release, so the row under it
// neither plays nor changes. A tooltip event over a button shows the button's tooltip.

#include "row_delegate.h"

#include <QString>

namespace zedaz {

class SongRowDelegate : public RowDelegate {
    Q_OBJECT
public:
    using Button = SongButton;

    static constexpr int artEdge = 48;

    explicit SongRowDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where a button sits in a row, and which button is at a point of the row.
    static QRect buttonRect(const QRect& row, Button button);
    static std::optional<Button> buttonAt(const QRect& row, const QPoint& point);
    // A button's tooltip for the row at `index`.
    static QString tooltip(const QModelIndex& index, Button button);

    std::optional<int> partAt(const QRect& row, const QPoint& point) const override;
    QRect partRect(const QRect& row, int part) const override;
    QString partTooltip(const QModelIndex& index, int part) const override;

    // The current song and whether it plays, read once per notification.
    void setNow(const QString& currentId, bool playing);
    std::optional<Button> hoverButton() const;

    // What a row shows that the service can change; a notification repaints only the rows
    // whose look differs from the one last painted.
    struct Look {
        QString title;
        bool favourite = false;
        bool current = false;
        bool playing = false;
        bool operator==(const Look&) const = default;
    };
    Look lookOf(const QModelIndex& index) const;
    bool paintedDiffers(int row, const Look& look) const { return m_painted.differs(row, look); }
    void forgetPainted() { m_painted.forget(); }

private:
    QString m_currentId;
    bool m_playing = false;
    PaintedLooks<Look> m_painted;
};

} // namespace zedaz
