/*
 * Stacks the handle, seek bar, transport row and song row over the brand gradient. A tap or flick
 * on the handle, a tap on the cover or a text line and the expand button end in openPlayer(),
 * which announces itself with a signal before it opens the full player. Song data flows one way:
 * three change signals of MusicPlayer lead to refresh(), which reads the queue's current song,
 * hides the bar without one and otherwise updates the cover and texts. m_songId holds the song
 * whose cover was set last, so the cover is set again only for another id.
 */
#include "now_playing_bar.h"

#include "art_tile.h"
#include "full_player.h"
#include "icon_button.h"
#include "mode_button.h"
#include "music_colors.h"
#include "music_player.h"
#include "queue_sheet.h"
#include "seek_bar.h"
#include "share_song.h"
#include "theme.h"
#include "transport_controls.h"

#include <QHBoxLayout>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace zedaz {

namespace {

// The bar's elevation: a shadow over the strip of surface above it.
constexpr int shadowHeight = 6;

// The strip across the top of the bar. A tap opens the player, and so does a vertical drag
// that ends moving upwards faster than 200 pixels per second.
class HandleStrip : public QWidget {
public:
    HandleStrip(std::function<void()> open, QWidget* parent)
        : QWidget(parent), m_open(std::move(open))
    {
        setFixedHeight(30);
        setToolTip(QStringLiteral("Open the player"));
        setAccessibleName(toolTip());
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The 32-pixel box is centred in a strip 30 pixels high, so it starts at y = -1 and
        // overhangs by one pixel above and below.
        const QRectF box(width() / 2.0 - 16, (height() - 32) / 2.0, 32, 32);
        AppTheme::drawIcon(painter, box, QStringLiteral("keyboard_double_arrow_up"), Qt::white);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_pressed = true;
        m_pressMs = event->timestamp();
        // Screen coordinates keep the distances right even if the strip itself moves during the
        // gesture.
        m_pressY = event->globalPosition().y();
        m_dragging = false;
        m_samples.clear();
        m_samples.append({m_pressY, 0});
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!m_pressed)
            return;
        const qreal y = event->globalPosition().y();
        // Once set, this stays set until the next press: moving 12 pixels up and back to the start
        // still counts as a drag, not as a tap.
        if (qAbs(y - m_pressY) >= dragStart)
            m_dragging = true;
        m_samples.append({y, sincePress(event)});
        // Only the newest 20 positions are kept, in time order, which the search on release relies
        // on.
        if (m_samples.size() > 20)
            m_samples.removeFirst();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !m_pressed)
            return;
        const qreal y = event->globalPosition().y();
        const qint64 now = sincePress(event);
        m_pressed = false;
        // The distance is checked again here because the release may be further away than the last
        // move event told. A tap must also end inside the strip.
        if (!m_dragging && qAbs(y - m_pressY) < dragStart) {
            if (rect().contains(event->position().toPoint()))
                m_open();
            return;
        }
        // The speed over the last 100 ms of the drag; upwards is negative.
        Sample first{y, now};
        // The first match is the oldest position in the window. If the pointer rested for longer
        // than that before the release, nothing matches, `first` stays the release itself and the
        // speed is 0, so the player stays closed.
        for (const Sample& sample : std::as_const(m_samples)) {
            if (now - sample.ms <= 100) {
                first = sample;
                break;
            }
        }
        // At least 1 ms, so the division below never meets zero. Moving 30 pixels up in 100 ms
        // gives -300 and opens the player; 15 pixels give -150 and do not.
        const qint64 span = qMax<qint64>(1, now - first.ms);
        const qreal velocity = (y - first.y) * 1000.0 / span;
        if (velocity < -200)
            m_open();
    }

private:
    // The events' own times, so that a flick is judged by when the pointer moved, not by when
    // a busy moment let the events through.
    qint64 sincePress(const QInputEvent* event) const
    {
        // The subtraction is unsigned and the result is read as signed, so an event stamped just
        // before the press gives a small negative time, not a huge one.
        return static_cast<qint64>(static_cast<quint64>(event->timestamp()) - m_pressMs);
    }

    // A pointer position on the screen, with its time in milliseconds since the press.
    struct Sample {
        qreal y;
        qint64 ms;
    };
    static constexpr qreal dragStart = 8;

    std::function<void()> m_open;
    bool m_pressed = false;
    quint64 m_pressMs = 0;
    qreal m_pressY = 0;
    bool m_dragging = false;
    QList<Sample> m_samples;
};

} // namespace

// One line of text, cut with an ellipsis; a tap on it opens the player.
class BarText : public QWidget {
public:
    BarText(const QFont& font, const QColor& color, std::function<void()> tap, QWidget* parent)
        : QWidget(parent), m_font(font), m_color(color), m_tap(std::move(tap))
    {
        setFixedHeight(QFontMetrics(m_font).height());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

    QString text() const { return m_text; }
    void setText(const QString& text)
    {
        // refresh() sets the texts on every change of the player; equal text costs no repaint.
        if (text == m_text)
            return;
        m_text = text;
        setAccessibleName(text);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(m_font);
        painter.setPen(m_color);
        // The cut is worked out for the current width at each paint, so m_text stays whole and a
        // wider bar shows more of it.
        const QString shown = QFontMetrics(m_font).elidedText(m_text, Qt::ElideRight, width());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Releasing outside the line cancels the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_tap();
    }

private:
    QFont m_font;
    QColor m_color;
    QString m_text;
    std::function<void()> m_tap;
};

NowPlayingBar::NowPlayingBar(MusicPlayer& music, QWidget* parent)
    : QWidget(parent), m_music(music)
{
    // Qt no longer clears the background first, so paintEvent() has to cover every pixel it is
    // asked to repaint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    const auto open = [this] { openPlayer(); };

    auto* column = new QVBoxLayout(this);
    // The bottom margin keeps the row clear of the window's lower edge.
    column->setContentsMargins(0, shadowHeight, 0, 10);
    column->setSpacing(0);

    m_handle = new HandleStrip(open, this);
    column->addWidget(m_handle);
    m_seek = new Seek(m_music, this);
    column->addWidget(m_seek);
    m_controls = new TransportControls(m_music, false, nullptr, new ModeButton(m_music), this);
    column->addWidget(m_controls);
    column->addSpacing(6);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 0, 8, 0);
    row->setSpacing(12);
    m_art = new ArtTile(44, 8, 256, this);
    // Tiles let clicks through to what holds them; this one is a way into the player.
    m_art->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    m_art->setCursor(Qt::PointingHandCursor);
    // The tile's clicks are handled in this bar's eventFilter().
    m_art->installEventFilter(this);
    row->addWidget(m_art);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new BarText(AppTheme::font(TextStyle::titleSmall, 700), Qt::white, open, this);
    m_subtitle = new BarText(AppTheme::font(TextStyle::bodySmall), AppTheme::withAlpha(Qt::white, 0.75), open, this);
    texts->addStretch(1);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    texts->addStretch(1);
    // The stretch factor hands the texts all the spare width, which keeps the two buttons at the
    // right edge.
    row->addLayout(texts, 1);

    auto* shareButton = new IconButton(QStringLiteral("share"), QStringLiteral("Share"), this, 40);
    shareButton->setColor(QColor(Qt::white));
    connect(shareButton, &QAbstractButton::clicked, this, &NowPlayingBar::share);
    row->addWidget(shareButton);
    auto* expand = new IconButton(QStringLiteral("expand_less"), QStringLiteral("Open the player"), this, 40);
    expand->setColor(QColor(Qt::white));
    connect(expand, &QAbstractButton::clicked, this, open);
    row->addWidget(expand);
    column->addLayout(row);

    // The signals below report later changes only, so the first song and the first visibility are
    // set here.
    refresh();
    for (const auto changed : {&MusicPlayer::libraryChanged, &MusicPlayer::queueChanged, &MusicPlayer::playbackChanged})
        connect(&m_music, changed, this, &NowPlayingBar::refresh);
}

QString NowPlayingBar::shownTitle() const
{
    return m_title->text();
}

QString NowPlayingBar::shownSubtitle() const
{
    return m_subtitle->text();
}

void NowPlayingBar::openPlayer()
{
    emit playerRequested();
    openFullPlayer(this, m_music, [this] {
        // Asked when the queue is wanted, not when the player opens, so a listener connected in
        // between still counts.
        if (isSignalConnected(QMetaMethod::fromSignal(&NowPlayingBar::queueAsked)))
            emit queueAsked();
        else
            showQueue(this, m_music);
    });
}

void NowPlayingBar::share()
{
    if (const std::optional<Song> current = m_music.queue().current())
        shareSong(this, *current);
}

bool NowPlayingBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_art && event->type() == QEvent::MouseButtonPress)
        return true; // the release that follows comes here
    if (watched == m_art && event->type() == QEvent::MouseButtonRelease) {
        const auto* release = static_cast<QMouseEvent*>(event);
        if (release->button() == Qt::LeftButton && m_art->rect().contains(release->position().toPoint()))
            openPlayer();
        // Releases of other buttons, or outside the tile, are swallowed too, without opening
        // anything.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void NowPlayingBar::refresh()
{
    const std::optional<Song> current = m_music.queue().current();
    setVisible(current.has_value());
    if (!current) {
        // Forgetting the id makes the next song set its cover again, even if it is the same song
        // as before.
        m_songId.clear();
        return;
    }
    if (current->id() != m_songId) {
        m_songId = current->id();
        m_art->setSong(*current);
    }
    // Texts are set even for an unchanged song, because the library may now give another title for
    // it.
    m_title->setText(m_music.library().titleOf(*current));
    m_subtitle->setText(current->artistOrUnknown() + QStringLiteral(" · ") + current->albumOrUnknown());
}

void NowPlayingBar::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect shadow(0, 0, width(), shadowHeight);
    const QRect body = rect().adjusted(0, shadowHeight, 0, 0);
    // A repaint further down, such as one for the seek bar, skips the strip. The surface colour
    // goes in first because the fade over it is translucent, from clear at the top to its darkest
    // at the bar's edge.
    if (event->rect().intersects(shadow)) {
        painter.fillRect(shadow, AppTheme::scheme().surface);
        QLinearGradient fade(0, 0, 0, shadowHeight);
        fade.setColorAt(0, QColor(0, 0, 0, 0));
        fade.setColorAt(1, QColor(0, 0, 0, AppTheme::isDark() ? 110 : 50));
        painter.fillRect(shadow, fade);
    }
    // The gradient spans the whole body although only the damaged part is filled; spanning just
    // that part would leave visible seams after a partial repaint.
    painter.fillRect(event->rect() & body, MusicColors::brand(QRectF(body)));
}

} // namespace zedaz
