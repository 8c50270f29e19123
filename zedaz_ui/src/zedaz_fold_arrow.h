#pragma once
// The round chevron of fold cards: points down while closed and turns half a turn (up) while
// open; the turn takes 200 ms.

#include <QVariantAnimation>
#include <QWidget>

namespace zedaz {

class ZedazFoldArrow : public QWidget {
    Q_OBJECT
public:
    ZedazFoldArrow(bool open, qreal size, QWidget* parent = nullptr);

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    // 0 closed, 1 open; in between while turning.
    qreal turn() const { return m_turn; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool m_open;
    qreal m_size;
    qreal m_turn;
    QVariantAnimation m_animation;
};

} // namespace zedaz
