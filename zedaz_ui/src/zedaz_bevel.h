#pragma once
// A raised card: a 1-pixel rim of the soft gradient around a face lit from above, over a soft
// drop shadow. The widget keeps room for the shadow around the card (shadowRoom) and lays its
// child over the face.

#include <QMargins>
#include <QWidget>

namespace zedaz {

class ZedazBevel : public QWidget {
    Q_OBJECT
public:
    static constexpr QMargins shadowRoom{6, 2, 6, 10};

    explicit ZedazBevel(QWidget* child, qreal radius = 16, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }
    qreal radius() const { return m_radius; }
    // The card itself, without the shadow room, in widget coordinates.
    QRectF cardRect() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* m_child;
    qreal m_radius;
};

} // namespace zedaz
