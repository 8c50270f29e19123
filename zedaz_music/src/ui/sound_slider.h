#pragma once
// The sliders of the song sound panel: an orange track below (or left of) a white thumb and
// white at 0.24 beyond it. The band sliders stand upright with their high end at the top. A
// press anywhere on the track moves the thumb there; while the thumb is held, an optional drag
// label floats above it. The wheel moves the thumb only while the slider has the focus, so
// scrolling the panel never changes a level by accident.

#include <QAbstractSlider>
#include <QPointer>

#include <functional>

namespace zedaz {

class SoundSlider : public QAbstractSlider {
    Q_OBJECT
public:
    // `trackPx` is the thickness of the track.
    SoundSlider(Qt::Orientation orientation, qreal trackPx, QWidget* parent = nullptr);
    ~SoundSlider() override;

    // The text of the floating label for a value; none when not set.
    void setDragLabel(std::function<QString(int)> label) { m_dragLabel = std::move(label); }
    // The drag label shown now, or empty.
    QString shownDragLabel() const;

    // Where the thumb's centre is for `value`, and the value at a point, in widget coordinates.
    QPointF thumbCentre(int value) const;
    int valueAt(const QPointF& point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr qreal thumbRadius = 9;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void sliderChange(SliderChange change) override;

private:
    QRectF track() const;
    void placeBubble();

    qreal m_trackPx;
    std::function<QString(int)> m_dragLabel;
    QPointer<QWidget> m_bubble;
};

} // namespace zedaz
