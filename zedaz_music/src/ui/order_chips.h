#pragma once
// The horizontally scrolling row of the ten order chips of the Songs tab: an 18-pixel icon
// and the order's label, the order's hint as tooltip; the chip of the order in force is
// selected (orange at 0.2). Tapping a chip chooses its order, the selected one included.

#include "song.h"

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

signals:
    void chosen(SongOrder order);

private:
    QList<OrderChip*> m_chips;
};

} // namespace zedaz
