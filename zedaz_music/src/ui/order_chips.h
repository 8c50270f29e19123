#pragma once
// The horizontally scrolling row of the ten order chips of the Songs tab: an 18-pixel icon
// and the order's label, the order's hint as tooltip; the chip of the order in force is
// selected (orange at 0.2). Tapping a chip chooses its order, the selected one included.
// From the keyboard the row is one Tab stop: Left and Right move between the chips, Space or
// Enter chooses the focused one.

#include "library/song.h"

#include "hover_button.h"
#include <QScrollArea>

namespace zedaz {

class OrderChip : public HoverButton {
    Q_OBJECT
public:
    OrderChip(SongOrder order, QWidget* parent = nullptr);

    SongOrder order() const { return m_order; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    qreal focusRingRadius() const override { return 8; }

private:
    SongOrder m_order;
};

class OrderChips : public QScrollArea {
    Q_OBJECT
public:
    explicit OrderChips(QWidget* parent = nullptr);

    static QString iconOf(SongOrder order);

    void setOrder(SongOrder order);
    OrderChip* chip(SongOrder order) const;

    // The chip that Tab reaches: the focused one, else the selected one.
    OrderChip* tabStop() const;

signals:
    void chosen(SongOrder order);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void setTabStop(OrderChip* stop);

    QList<OrderChip*> m_chips;
};

} // namespace zedaz
