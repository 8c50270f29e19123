#pragma once
// The scrub bar under a video: shows the position and seeks while the user drags the thumb,
// at most once per 150 ms during the drag and once where it ends. A video of unknown length
// gets a running bar instead (standing still while paused) that cannot be dragged.

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;

namespace zedaz {

class VideoPlayer;

class VideoScrubber : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr int stripHeight = 36;
    // At most one seek per this time while dragging.
    static constexpr std::chrono::milliseconds seekInterval{150};

    explicit VideoScrubber(VideoPlayer* player, QWidget* parent = nullptr);

    // Replaces the clock that spaces the seeks (tests).
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // The length is not known: the running bar.
    bool endless() const;
    // The slider can be dragged.
    bool draggable() const;
    // The slider's range (0 … maximum) and the value it shows, in milliseconds.
    double maximum() const;
    double shownValue() const;
    std::optional<double> drag() const { return m_drag; }

    // The drag of the thumb, in milliseconds; the mouse drives these.
    void dragStart(double value);
    void dragUpdate(double value);
    void dragEnd(double value);
    // The value under an x position of this widget.
    double valueAt(qreal x) const;

    QSize sizeHint() const override { return {360, stripHeight}; }
    QSize minimumSizeHint() const override { return {0, stripHeight}; }

Q_SIGNALS:
    // The player was told to seek there.
    void seeked(qint64 milliseconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void seek(double value);
    void refresh();
    QRectF track() const;

    QPointer<VideoPlayer> m_player;
    std::optional<double> m_drag;
    // None: long ago, so the first update of a drag seeks at once.
    std::optional<std::chrono::steady_clock::time_point> m_lastSeek;
    Clock m_clock = [] { return std::chrono::steady_clock::now(); };
    QTimer* m_running = nullptr;
    qreal m_phase = 0;
};

} // namespace zedaz
