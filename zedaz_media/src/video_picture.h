#pragma once
// Draws a video player's current picture, painted by this widget itself (no native video
// window), so screen grabs, hit tests and shapes drawn over it all see the video. The picture
// fills the widget's rectangle, which its owner sizes to the video's shape; the top corners
// can be rounded, and a paused picture can carry the play symbol.

#include <QPointer>
#include <QWidget>

namespace zedaz {

class VideoPlayer;

class VideoPicture : public QWidget {
    Q_OBJECT
public:
    explicit VideoPicture(VideoPlayer* player, QWidget* parent = nullptr);

    void setTopRadius(qreal radius);
    // The white play-circle symbol in the middle, at 70 % opacity.
    void setPlaySymbol(bool shown);
    bool playSymbol() const { return m_playSymbol; }
    // How many distinct pictures this widget has painted.
    quint64 picturesPainted() const { return m_painted; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<VideoPlayer> m_player;
    qreal m_radius = 0;
    bool m_playSymbol = false;
    quint64 m_painted = 0;
    quint64 m_lastPicture = 0;
};

} // namespace zedaz
