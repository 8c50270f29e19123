#pragma once
// The seek bar: position, slider and length. The slider works in milliseconds and seeks on
// every move of the thumb, while dragging too; with a length of zero it shows 0 and is
// disabled. A position tick moves the thumb and the labels and nothing else.

#include "zedaz_sheets.h"

#include <QWidget>

class QLabel;

namespace zedaz {

class MusicPlayer;
class SeekSlider;

class Seek : public QWidget {
    Q_OBJECT
public:
    explicit Seek(MusicPlayer& music, QWidget* parent = nullptr);

    SeekSlider* slider() const { return m_slider; }
    QLabel* positionLabel() const { return m_position; }
    QLabel* lengthLabel() const { return m_length; }

private:
    void refresh();
    void seekTo(int ms);

    MusicPlayer& m_music;
    SeekSlider* m_slider = nullptr;
    QLabel* m_position = nullptr;
    QLabel* m_length = nullptr;
};

// The slider of the seek bar: a 4-pixel white track, white on the played side and white at
// 0.3 on the rest, and a white thumb of radius 9. A press anywhere on it moves the thumb there;
// a sheet that holds it leaves its drags to it.
class SeekSlider : public QWidget, public ZedazOwnDrags {
    Q_OBJECT
public:
    explicit SeekSlider(QWidget* parent = nullptr);

    bool ownsDragAt(const QPoint&) const override { return isEnabled(); }

    int maximum() const { return m_maximum; }
    int value() const { return m_value; }
    bool isDragging() const { return m_dragging; }
    // Sets the range and the value (clamped) without emitting moved().
    void setRange(int maximum);
    void setValue(int value);

    QSize sizeHint() const override { return {200, 28}; }

signals:
    // The user moved the thumb to `value`.
    void moved(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QRectF track() const;
    qreal thumbX(int value) const;
    int valueAt(qreal x) const;
    void moveTo(int value);

    int m_maximum = 1;
    int m_value = 0;
    bool m_dragging = false;
    bool m_keyboardFocus = false;
};

} // namespace zedaz
