#pragma once
// The video player control: a rounded black panel with a start button until the user taps
// it, then the video through the platform video player, with a scrub bar and a row of
// controls under the picture. It owns its player and releases it when it goes away; its
// full-screen button hands the same player to a full-screen screen and takes it back as it is.
// Only one video plays at a time (OnePlaying).

#include <QColor>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QTimer;

namespace zedaz {

class VideoControls;
class VideoPicture;
class VideoPlayer;
class VideoScrubber;
struct VideoValue;

class InlineVideo : public QWidget {
    Q_OBJECT
public:
    // Where the video is (a file path, an "http…" or "blob:" address, or a "content:"
    // address); none when there is nothing to play.
    using Source = std::function<QCoro::Task<std::optional<QString>>()>;

    static constexpr int radius = 12;
    static constexpr int labelGap = 4;

    InlineVideo(Source source, const QString& label, QWidget* parent = nullptr);
    ~InlineVideo() override;

    // Taps the start button: loads the video and plays it.
    QCoro::Task<void> start();
    // Play or pause.
    QCoro::Task<void> toggle();
    // Opens the full-screen screen on this player; finishes when it is closed.
    QCoro::Task<void> fullScreen();

    VideoPlayer* controller() const { return m_controller.get(); }
    bool starting() const { return m_starting; }
    std::optional<QString> error() const { return m_error; }
    bool settled() const { return m_settled; }
    QString label() const { return m_label; }
    // The colour of the error text; the theme's error colour unless set (a screen with a dark
    // background of its own sets a lighter one).
    QColor errorColor() const;
    void setErrorColor(const QColor& color);

    // The parts shown once the player is initialised; nullptr before.
    VideoPicture* picture() const { return m_picture; }
    VideoScrubber* scrubber() const { return m_scrubber; }
    VideoControls* controls() const { return m_controls; }
    // The text under the panel before the video runs (the label or the error).
    QLabel* caption() const { return m_caption; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QCoro::Task<void> play();
    QCoro::Task<void> seekBy(double seconds);
    void changed();
    void settleAtEnd(const VideoValue& value);
    void buildPlayerParts();
    void rebuild();
    void arrange();
    QRect panelRect() const;
    double ratio() const;

    Source m_source;
    QString m_label;
    std::unique_ptr<VideoPlayer> m_controller;
    bool m_starting = false;
    std::optional<QString> m_error;
    bool m_settled = false;
    std::optional<QColor> m_errorColor;
    int m_wantedHeight = -1;

    QLabel* m_caption = nullptr;
    QTimer* m_spin = nullptr;
    int m_spinAngle = 0;
    VideoPicture* m_picture = nullptr;
    QWidget* m_tapLayer = nullptr;
    VideoScrubber* m_scrubber = nullptr;
    VideoControls* m_controls = nullptr;
};

// A transparent layer over the whole picture that runs `onTap` when it is tapped.
QWidget* tapLayer(std::function<void()> onTap, QWidget* parent);

} // namespace zedaz
