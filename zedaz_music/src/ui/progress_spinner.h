#pragma once
// A turning progress arc: three quarters of a circle of the given diameter and stroke, centred
// in the widget, turned a step every 16 ms while it is shown (and only then). The colour is read
// at each paint, so a theme's colour follows a change of theme.

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace zedaz {

class ProgressSpinner : public QWidget {
public:
    struct Look {
        qreal diameter = 40;           // of the arc's centre line
        qreal stroke = 4;
        int stepDegrees = 6;           // turned each 16 ms
        std::function<QColor()> color; // read at each paint
    };

    explicit ProgressSpinner(Look look, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
    QTimer m_timer;
    int m_angle = 0;
};

} // namespace zedaz
