#pragma once
// A plain surface with rounded corners: cards, strips and pop-up frames that hold other
// controls. Its colour is asked for at each paint, so it follows the theme in force.

#include <QColor>
#include <QWidget>

#include <functional>

namespace zedaz {

class RoundedSurface : public QWidget {
    Q_OBJECT
public:
    RoundedSurface(qreal radius, std::function<QColor()> fill, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
    std::function<QColor()> m_fill;
};

} // namespace zedaz
