#pragma once
// The kit's horizontal slider (Material 3): a 4-pixel track, primary on the active side, a
// 20-pixel thumb, tick dots at each division, and while the thumb is held a value bubble
// above it with the caller's label. Values snap to the divisions. moved() reports only
// what the user does (drag, tap, keys, wheel), never a value set from code, so a screen can
// rebuild from its service without echoing its own changes.

#include <QAbstractSlider>
#include <QPointer>

#include <functional>

namespace zedaz {

class ZedazSlider : public QAbstractSlider {
    Q_OBJECT
public:
    explicit ZedazSlider(QWidget* parent = nullptr);
    ~ZedazSlider() override;

    // The range is split into this many equal steps (at least 1).
    void setDivisions(int divisions);
    int divisions() const { return m_divisions; }
    // The text of the value bubble for a value; no bubble without one.
    void setLabel(std::function<QString(int)> label) { m_label = std::move(label); }
    QString labelFor(int value) const { return m_label ? m_label(value) : QString(); }

    // The nearest division to `value`, within the range.
    int snapped(double value) const;
    // Where the thumb's centre sits for a value, in the slider's coordinates.
    qreal thumbX(int value) const;

    QSize sizeHint() const override { return {200, 48}; }
    QSize minimumSizeHint() const override { return {64, 48}; }

    // The bubble on screen while the thumb is held, or nullptr.
    QWidget* bubble() const { return m_bubble; }

signals:
    // The user moved the thumb to `value`.
    void moved(int value);
    // The user let go of the thumb (the end of a drag or a tap; keys and the wheel move the
    // thumb without holding it).
    void released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void sliderChange(SliderChange change) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    qreal step() const;
    int valueAt(qreal x) const;
    // A change of value made by the user: applied, announced with moved().
    void userMove(int value);
    void placeBubble();
    void hideBubble();

    int m_divisions = 1;
    std::function<QString(int)> m_label;
    QPointer<QWidget> m_bubble;
};

} // namespace zedaz
