/*
 * Lays out white icon buttons and a time text to suit the width. layoutFor() alone decides between
 * one row and two and which buttons fit; heightForWidth() and arrange() both ask it, so the height
 * reported matches the placement. State comes in through setState() and clicks go out through the
 * Actions callbacks, so this widget never deals with a player. arrange() also leaves m_timesRect
 * behind, which setState() repaints and paintEvent() draws in.
 */
#include "video_controls.h"

#include "icon_button.h"
#include "theme.h"

#include <QPainter>

namespace zedaz {

namespace {

constexpr int rowPadding = 4;
constexpr int timesPadding = 8;
constexpr int fadeWidth = 24;

// The order of the buttons on the one row and on the row under the time line.
constexpr VideoControls::Button rowOrder[] = {VideoControls::Button::back, VideoControls::Button::playPause,
                                              VideoControls::Button::forward, VideoControls::Button::sound,
                                              VideoControls::Button::fullScreen};
// What a narrow row keeps first.
constexpr VideoControls::Button priority[] = {VideoControls::Button::playPause, VideoControls::Button::fullScreen,
                                              VideoControls::Button::sound, VideoControls::Button::back,
                                              VideoControls::Button::forward};

QFont timesFont()
{
    QFont font = AppTheme::font(TextStyle::bodySmall);
    font.setPixelSize(12);
    return font;
}

} // namespace

VideoControls::Layout VideoControls::layoutFor(int width, bool withFullScreen)
{
    const int count = withFullScreen ? 5 : 4;
    Layout layout;
    // After the buttons, 96 px remain; two row paddings of 4 and two text paddings of 8 take 24 of
    // them, so the time text has at least 72 px on a single row.
    if (width >= count * buttonEdge + 96) {
        for (Button b : rowOrder) {
            if (b != Button::fullScreen || withFullScreen)
                layout.shown.append(b);
        }
        return layout;
    }
    layout.oneRow = false;
    // Whole buttons only: a width of three and a half buttons gives 3, and a negative width counts
    // as 0. Below one button's width none is shown.
    const int room = std::max(0, width) / buttonEdge;
    QList<Button> kept;
    for (Button b : priority) {
        if (b == Button::fullScreen && !withFullScreen)
            continue;
        if (kept.size() < room)
            kept.append(b);
    }
    // Puts the kept buttons back into display order. With room for 3, priority keeps play/pause,
    // full screen and sound, and they appear as play/pause, sound, full screen.
    for (Button b : rowOrder) {
        if (kept.contains(b))
            layout.shown.append(b);
    }
    return layout;
}

VideoControls::VideoControls(Actions actions, QWidget* parent)
    : QWidget(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("videoControls"));
    struct Spec { Button which; const char* icon; const char* tip; std::function<void()>* action; };
    // button() uses the enum value as an index into m_buttons, so these entries have to follow the
    // order of the Button enum.
    const Spec specs[] = {
        {Button::back, "replay_5", "Back 5 seconds", &m_actions.onBack},
        {Button::playPause, "play_arrow", "Play", &m_actions.onToggle},
        {Button::forward, "forward_5", "Forward 5 seconds", &m_actions.onForward},
        {Button::sound, "volume_up", "Mute", &m_actions.onMute},
        {Button::fullScreen, "fullscreen", "Full screen", &m_actions.onFullScreen},
    };
    for (const Spec& spec : specs) {
        auto* button = new IconButton(QString::fromLatin1(spec.icon), QString::fromLatin1(spec.tip), this, buttonEdge);
        button->setColor(QColor(Qt::white));
        // Taken from the first icon and not changed later: the play button keeps the name
        // video_play_arrow while it shows the pause icon.
        button->setObjectName(QStringLiteral("video_") + QString::fromLatin1(spec.icon));
        // Points into m_actions, which lives as long as this widget; the specs table itself is
        // gone when the constructor returns, so the lambda must not refer to it.
        std::function<void()>* action = spec.action;
        connect(button, &QAbstractButton::clicked, this, [action] {
            if (*action)
                (*action)();
        });
        m_buttons.append(button);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    arrange();
}

IconButton* VideoControls::button(Button which) const
{
    return m_buttons.at(int(which));
}

void VideoControls::setState(bool playing, bool muted, const QString& times)
{
    IconButton* play = button(Button::playPause);
    play->setIcon(playing ? QStringLiteral("pause") : QStringLiteral("play_arrow"));
    play->setTip(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    IconButton* sound = button(Button::sound);
    sound->setIcon(muted ? QStringLiteral("volume_off") : QStringLiteral("volume_up"));
    sound->setTip(muted ? QStringLiteral("Sound on") : QStringLiteral("Mute"));
    // The state is pushed on every player change, while the text changes only once a second or so
    // in normal playback; an equal text causes no repaint.
    if (times != m_times) {
        m_times = times;
        update(m_timesRect);
    }
}

// An empty onFullScreen callback means the button does not exist, which also lowers the width
// needed for a single row.
int VideoControls::heightForWidth(int width) const
{
    return layoutFor(width, bool(m_actions.onFullScreen)).oneRow ? rowHeight : timesLineHeight + rowHeight;
}

QSize VideoControls::sizeHint() const
{
    return {360, rowHeight};
}

QSize VideoControls::minimumSizeHint() const
{
    return {0, rowHeight};
}

void VideoControls::resizeEvent(QResizeEvent*)
{
    arrange();
}

void VideoControls::arrange()
{
    const Layout layout = layoutFor(width(), bool(m_actions.onFullScreen));
    // Compared before m_layout is overwritten. Only a switch between one row and two alters the
    // height, so only then is the parent layout asked to measure again.
    const bool heightChanges = layout.oneRow != m_layout.oneRow;
    m_layout = layout;
    // Hides everything first, so buttons that no longer fit do not stay at their old places.
    for (IconButton* b : m_buttons)
        b->hide();
    const int edge = buttonEdge;
    if (layout.oneRow) {
        const int top = (rowHeight - edge) / 2;
        int left = rowPadding;
        int right = width() - rowPadding;
        // back, play/pause, forward from the left; sound and full screen from the right.
        for (Button b : layout.shown) {
            if (b == Button::sound || b == Button::fullScreen)
                continue;
            button(b)->setGeometry(left, top, edge, edge);
            left += edge;
        }
        // Walks backwards because places are handed out from the right edge inwards: full screen
        // gets the outermost one and sound the one to its left.
        for (auto it = layout.shown.crbegin(); it != layout.shown.crend(); ++it) {
            if (*it != Button::sound && *it != Button::fullScreen)
                continue;
            right -= edge;
            button(*it)->setGeometry(right, top, edge, edge);
        }
        m_timesRect = QRect(left + timesPadding, 0, std::max(0, right - left - 2 * timesPadding), rowHeight);
    } else {
        m_timesRect = QRect(timesPadding, 0, std::max(0, width() - 2 * timesPadding), timesLineHeight);
        const int n = int(layout.shown.size());
        // The free width is split into equal gaps before, between and after the buttons: 3 buttons
        // with 40 px to spare get 4 gaps of 10. If nothing is left over, the gap is 0.
        const int gap = n > 0 ? std::max(0, width() - n * edge) / (n + 1) : 0;
        int left = gap;
        const int top = timesLineHeight + (rowHeight - edge) / 2;
        for (Button b : layout.shown) {
            button(b)->setGeometry(left, top, edge, edge);
            left += edge + gap;
        }
    }
    for (Button b : layout.shown)
        button(b)->show();
    if (heightChanges)
        updateGeometry();
    update();
}

void VideoControls::paintEvent(QPaintEvent*)
{
    // The rectangle is empty when the width leaves no room for text.
    if (m_timesRect.isEmpty() || m_times.isEmpty())
        return;
    QPainter painter(this);
    const QFont font = timesFont();
    painter.setFont(font);
    const int textWidth = QFontMetrics(font).horizontalAdvance(m_times);
    if (textWidth <= m_timesRect.width()) {
        painter.setPen(Qt::white);
    } else {
        // Too long for its place: the text fades out at the end instead of being cut hard.
        QLinearGradient fade(m_timesRect.right() - fadeWidth, 0, m_timesRect.right(), 0);
        fade.setColorAt(0, Qt::white);
        fade.setColorAt(1, Qt::transparent);
        // Drawing text with a gradient pen colours the glyphs by position: white up to 24 px
        // before the right end, then fading to nothing.
        painter.setPen(QPen(QBrush(fade), 1));
    }
    // Holds the text inside its own rectangle, clear of the buttons beside it.
    painter.setClipRect(m_timesRect);
    painter.drawText(m_timesRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_times);
}

} // namespace zedaz
