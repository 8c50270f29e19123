#pragma once
// The control row under a video, shared by the inline player and the full-screen screen:
// back 5 s, play/pause, forward 5 s, the time text, sound and (when given) full screen. When
// the width cannot hold them all on one row, the time gets a line of its own and the row
// keeps as many buttons as fit, by priority. It keeps no state: its owner sets what it shows.

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace zedaz {

class IconButton;

class VideoControls : public QWidget {
    Q_OBJECT
public:
    enum class Button { back, playPause, forward, sound, fullScreen };

    struct Actions {
        std::function<void()> onToggle;
        std::function<void()> onMute;
        std::function<void()> onBack;
        std::function<void()> onForward;
        // Empty: no full-screen button.
        std::function<void()> onFullScreen;
    };

    // Which buttons a width shows, in the order shown, and whether all sit on one row.
    struct Layout {
        bool oneRow = true;
        QList<Button> shown;
        bool operator==(const Layout&) const = default;
    };
    static Layout layoutFor(int width, bool withFullScreen);

    static constexpr int buttonEdge = 40;
    static constexpr int rowHeight = 44;
    static constexpr int timesLineHeight = 20;

    explicit VideoControls(Actions actions, QWidget* parent = nullptr);

    void setState(bool playing, bool muted, const QString& times);

    IconButton* button(Button which) const;
    QString times() const { return m_times; }
    Layout currentLayout() const { return m_layout; }
    // The rectangle of the time text, in this widget's coordinates.
    QRect timesRect() const { return m_timesRect; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void arrange();

    Actions m_actions;
    QList<IconButton*> m_buttons; // by Button
    QString m_times;
    Layout m_layout;
    QRect m_timesRect;
};

} // namespace zedaz
