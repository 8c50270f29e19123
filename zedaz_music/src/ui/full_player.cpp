/*
 * Shows the current song on a sheet whose height follows its content. The service's signals lead
 * to refresh(), which compares the song with the one shown and updates art, texts and sound panel.
 * The backdrop comes later: a loaded cover or a finished decode calls refreshBackdrop(), which
 * drops m_background, and the next paintEvent() paints that pixmap anew. buildColumn() has to run
 * before the first refresh(), which writes to the widgets it creates.
 */
#include "full_player.h"

#include "always_scrollbar.h"
#include "art_images.h"
#include "art_tile.h"
#include "blurred_cover.h"
#include "icon_button.h"
#include "library/shared_list.h"
#include "mode_button.h"
#include "music_button.h"
#include "music_colors.h"
#include "music_player.h"
#include "seek_bar.h"
#include "share_song.h"
#include "shuffle_queue_button.h"
#include "soft_shadow.h"
#include "song_sound_panel.h"
#include "theme.h"
#include "transport_controls.h"
#include "volume_row.h"
#include "zedaz_modal_route.h"
#include "zedaz_sheets.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace zedaz {

namespace {

constexpr int artEdge = 240;
constexpr int artRadius = 24;
// Given both to the art tile and to BlurredCover, which looks for a cached picture of just this
// size; with two different values the backdrop could stay empty.
constexpr int artSize = 640;
constexpr int shadowBlur = 30;
constexpr int shadowDrop = 12;
constexpr qreal backdropOpacity = 0.45;

// The grab bar at the top of the sheet: 40 by 4 pixels, white at 0.54.
class GrabBar : public QWidget {
public:
    explicit GrabBar(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(40, 4);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::withAlpha(Qt::white, 0.54));
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
    }
};

// The art tile on its shadow (black at 0.45, 12 pixels down, blur 30).
class ArtFrame : public QWidget {
public:
    ArtFrame(ArtTile* tile, QWidget* parent) : QWidget(parent), m_tile(tile)
    {
        // Room for the blur on every side and for the drop below: 300 by 312 for a tile of 240. A
        // smaller frame would cut the shadow off, as painting is clipped to the widget.
        setFixedSize(artEdge + 2 * shadowBlur, artEdge + 2 * shadowBlur + shadowDrop);
        tile->setParent(this);
        tile->move(shadowBlur, shadowBlur);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintSoftShadow(painter, QRectF(m_tile->geometry()), artRadius, QColor(0, 0, 0, qRound(0.45 * 255)),
                        shadowBlur, QPointF(0, shadowDrop));
    }

private:
    ArtTile* m_tile;
};

} // namespace

// White text of the full player: one line cut with an ellipsis, or up to `maxLines` lines of
// which the last is cut.
class FullPlayerText : public QWidget {
public:
    FullPlayerText(const QFont& font, qreal alpha, Qt::Alignment alignment, int maxLines, QWidget* parent)
        : QWidget(parent), m_font(font), m_color(AppTheme::withAlpha(Qt::white, alpha)), m_alignment(alignment),
          m_maxLines(maxLines)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Only wrapped text changes its height with the width; the one-line form has a fixed
        // height.
        policy.setHeightForWidth(maxLines > 1);
        setSizePolicy(policy);
        if (maxLines == 1)
            setFixedHeight(lineHeight());
    }

    QString text() const { return m_text; }
    void setText(const QString& text)
    {
        // refresh() sets the title each time it runs with a song, so an unchanged text must not
        // cost a layout or a repaint.
        if (text == m_text)
            return;
        m_text = text;
        setAccessibleName(text);
        // The new text may wrap to another number of lines, so the layout has to ask for the
        // height again.
        if (m_maxLines > 1)
            updateGeometry();
        update();
    }

    int lineHeight() const { return QFontMetrics(m_font).lineSpacing(); }
    bool hasHeightForWidth() const override { return m_maxLines > 1; }
    int heightForWidth(int width) const override { return int(qMax<qsizetype>(1, lines(width).size())) * lineHeight(); }
    QSize sizeHint() const override { return {200, lineHeight()}; }
    QSize minimumSizeHint() const override { return {40, lineHeight()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(m_font);
        painter.setPen(m_color);
        const QStringList shown = lines(width());
        int y = 0;
        for (const QString& line : shown) {
            painter.drawText(QRect(0, y, width(), lineHeight()), int(m_alignment | Qt::AlignVCenter), line);
            y += lineHeight();
        }
    }

private:
    // Used by both heightForWidth() and paintEvent(), so the height asked for matches the lines
    // drawn at the same width.
    QStringList lines(int width) const
    {
        const QFontMetrics metrics(m_font);
        if (m_maxLines <= 1 || width <= 0)
            return {metrics.elidedText(m_text, Qt::ElideRight, qMax(0, width))};
        QStringList result;
        QTextLayout layout(m_text, m_font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width decides where the line breaks, so it is set before the line's length is
            // read or the next line is created.
            line.setLineWidth(width);
            // With two lines allowed, the first wraps as usual; at the second, one line is already
            // in the result, and everything from its start onwards is cut to the width.
            if (result.size() == m_maxLines - 1) {
                // The last line takes the rest of the text, cut to fit.
                result.append(metrics.elidedText(m_text.mid(line.textStart()).trimmed(), Qt::ElideRight, width));
                break;
            }
            // The space at the break belongs to the line before it and would push centred text off
            // the middle.
            result.append(m_text.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        return result;
    }

    QFont m_font;
    QColor m_color;
    Qt::Alignment m_alignment;
    int m_maxLines;
    QString m_text;
};

FullPlayer::FullPlayer(MusicPlayer& music, std::function<void()> onShowQueue, QWidget* parent)
    : QWidget(parent), m_music(music), m_onShowQueue(std::move(onShowQueue))
{
    setObjectName(QStringLiteral("fullPlayer"));
    // paintEvent() leaves the rounded top corners transparent, so nothing opaque may be filled
    // behind them.
    setAttribute(Qt::WA_TranslucentBackground);
    m_column = buildColumn();
    m_scroll = fillWithVerticalScroll(this, m_column);
    // QScrollArea::setWidget() fills the column's background again; the gradient shows through.
    m_column->setAutoFillBackground(false);
    m_column->installEventFilter(this);

    // blurred() can't start a decode before the cover is cached, so it is asked again when one
    // arrives. A backdrop already there needs no second try.
    connect(&ArtImages::instance(), &ArtImages::ready, this, [this](const QString& id) {
        if (!m_empty && id == m_song.id() && m_backdrop.isNull())
            refreshBackdrop();
    });
    // The decode that blurred() started has ended, so the same call can now return the picture; it
    // stays null if the cover could not be decoded.
    connect(&BlurredCover::instance(), &BlurredCover::ready, this, [this](const QString& id) {
        if (!m_empty && id == m_song.id())
            refreshBackdrop();
    });
    refresh();
    for (const auto changed : {&MusicPlayer::libraryChanged, &MusicPlayer::queueChanged, &MusicPlayer::playbackChanged})
        connect(&m_music, changed, this, &FullPlayer::refresh);
}

QWidget* FullPlayer::buildColumn()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(20, 10, 20, 20);
    layout->setSpacing(0);

    layout->addWidget(new GrabBar(column), 0, Qt::AlignHCenter);
    layout->addSpacing(4);

    m_art = new ArtTile(artEdge, artRadius, artSize);
    layout->addWidget(new ArtFrame(m_art, column), 0, Qt::AlignHCenter);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(0);
    // Balances the 44 pixels of the share button on the other side, so that the title is centred
    // on the sheet and not in the space the button leaves.
    titleRow->addSpacing(44);
    m_title = new FullPlayerText(AppTheme::font(TextStyle::titleLarge, 700), 1.0, Qt::AlignHCenter, 2, column);
    titleRow->addWidget(m_title, 1);
    auto* shareButton = new IconButton(QStringLiteral("share"), QStringLiteral("Share"), column, 44);
    shareButton->setColor(QColor(Qt::white));
    connect(shareButton, &QAbstractButton::clicked, this, &FullPlayer::share);
    titleRow->addWidget(shareButton, 0, Qt::AlignVCenter);
    layout->addLayout(titleRow);
    layout->addSpacing(4);

    m_subtitle = new FullPlayerText(AppTheme::font(TextStyle::bodyLarge), 0.75, Qt::AlignHCenter, 1, column);
    layout->addWidget(m_subtitle);
    layout->addSpacing(12);

    m_seek = new Seek(m_music, column);
    layout->addWidget(m_seek);
    layout->addSpacing(4);

    m_controls = new TransportControls(m_music, true, new ShuffleQueueButton(m_music), new ModeButton(m_music), column);
    layout->addWidget(m_controls);
    layout->addSpacing(4);

    m_volume = new VolumeRow(m_music, column);
    layout->addWidget(m_volume);
    layout->addSpacing(8);

    auto* upNextRow = new QHBoxLayout;
    upNextRow->setSpacing(8);
    m_upNext = new FullPlayerText(AppTheme::font(TextStyle::bodyMedium, 500), 1.0, Qt::AlignLeft, 1, column);
    upNextRow->addWidget(m_upNext, 1, Qt::AlignVCenter);
    m_showQueue = new MusicButton(MusicButton::Kind::text, QStringLiteral("queue_music"), QStringLiteral("Show queue"), column);
    m_showQueue->setInk(Qt::white);
    connect(m_showQueue, &QAbstractButton::clicked, this, &FullPlayer::showQueue);
    upNextRow->addWidget(m_showQueue);
    layout->addLayout(upNextRow);
    layout->addSpacing(12);

    const std::optional<Song> current = m_music.queue().current();
    // Starts with a blank song when nothing is current; refresh() hands over the real one once
    // there is one.
    m_panel = new SongSoundPanel(m_music, current.value_or(Song()), column);
    layout->addWidget(m_panel);
    connect(m_panel, &SongSoundPanel::unfoldedChanged, this, [this](bool unfolded) {
        if (!unfolded)
            return;
        // Once the sheet and the column have taken the new height, bring the panel into view.
        QTimer::singleShot(0, this, [this] {
            // Delivers the layout requests still waiting, so that the scroll area measures the
            // unfolded panel and not its old height.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            m_scroll->ensureWidgetVisible(m_panel, 0, 0);
        });
    });
    return column;
}

// A count of 0 gives "Nothing up next", 1 gives "Up next: A" and 3 gives "Up next: A and 2 more",
// as the named song is itself part of the count.
QString FullPlayer::upNextText(qsizetype count, const QString& nextTitle)
{
    if (count <= 0)
        return QStringLiteral("Nothing up next");
    QString text = QStringLiteral("Up next: ") + nextTitle;
    if (count > 1)
        text += QStringLiteral(" and ") + QString::number(count - 1) + QStringLiteral(" more");
    return text;
}

QString FullPlayer::shownTitle() const
{
    return m_title->text();
}

QString FullPlayer::shownSubtitle() const
{
    return m_subtitle->text();
}

QString FullPlayer::upNextLine() const
{
    return m_upNext->text();
}

void FullPlayer::showQueue()
{
    // The sheet starts to close before the queue is shown. The callback is a member read
    // afterwards, which relies on this widget outliving the call to closeFrom().
    ZedazModalRoute::closeFrom(this);
    if (m_onShowQueue)
        m_onShowQueue();
}

void FullPlayer::share()
{
    if (const std::optional<Song> current = m_music.queue().current())
        shareSong(this, *current);
}

void FullPlayer::refresh()
{
    const std::optional<Song> current = m_music.queue().current();
    if (!current) {
        // Clears once, on the change to no song; further signals without a song return right away.
        if (!m_empty) {
            m_empty = true;
            m_song = Song();
            m_scroll->hide();
            m_backdrop = QImage();
            m_background = QPixmap();
            updateGeometry();
            update();
        }
        return;
    }
    if (m_empty) {
        m_empty = false;
        m_scroll->show();
        updateGeometry();
    }
    // The object and the id are compared apart. Another object with the same id sets the texts,
    // art and panel again but keeps the backdrop, since BlurredCover stores its pictures by id.
    if (!current->isSameObject(m_song)) {
        const bool newSong = current->id() != m_song.id();
        m_song = *current;
        m_art->setSong(m_song);
        m_panel->setSong(m_song);
        m_subtitle->setText(m_song.artistOrUnknown() + QStringLiteral(" · ") + m_song.albumOrUnknown());
        if (newSong) {
            m_backdrop = QImage();
            m_background = QPixmap();
            update();
        }
    }
    // Outside the check above, because the title comes from the library and may change while the
    // song object stays the same.
    m_title->setText(m_music.library().titleOf(m_song));
    refreshUpNext();
    // While the decode runs this asks again on each refresh; BlurredCover remembers the songs
    // being decoded and doesn't start a second one.
    if (m_backdrop.isNull())
        refreshBackdrop();
}

void FullPlayer::refreshUpNext()
{
    // The line depends on the play order, the position in it and the queue's songs; lists
    // that share a buffer are unchanged, so a tick costs three comparisons.
    const QList<int>& order = m_music.queue().order();
    const QList<Song>& queue = m_music.queue().songs();
    const int index = m_music.queue().index();
    if (sharesData(order, m_keptOrder) && sharesData(queue, m_keptQueue) && index == m_keptIndex)
        return;
    // Holding copies keeps the buffers shared, so a later write to the queue's lists moves them to
    // a new buffer, and the comparison above notices.
    m_keptOrder = order;
    m_keptQueue = queue;
    m_keptIndex = index;
    // At index 2 in an order of 5, `first` is 3 and two songs follow. An index of -1 gives 0, so
    // the whole order counts as up next.
    const qsizetype first = qMax(index + 1, 0);
    const qsizetype count = qMax<qsizetype>(0, order.size() - first);
    QString next;
    // The order holds positions in the song list, so its entry is checked as well; one outside the
    // list leaves the title empty.
    if (count > 0 && order[first] >= 0 && order[first] < queue.size())
        next = queue[order[first]].title(); // the title read from the file, not a given one
    m_upNext->setText(upNextText(count, next));
}

void FullPlayer::refreshBackdrop()
{
    // Without a size there is nothing to blur for; resizeEvent() calls again when there is one.
    if (m_empty || m_song.isNull() || size().isEmpty())
        return;
    const QImage backdrop = BlurredCover::instance().blurred(m_song, artSize, size());
    // Copies of one image share a cacheKey(), so getting the same cached result again causes no
    // repaint. Two null images also match, which covers the time a decode is running.
    if (backdrop.cacheKey() == m_backdrop.cacheKey() && !m_background.isNull())
        return;
    m_backdrop = backdrop;
    m_background = QPixmap();
    update();
}

int FullPlayer::heightForWidth(int width) const
{
    // The column is hidden then, so its layout has no say in the height.
    if (m_empty)
        return emptyHeight;
    // The column's width is the area's, less the scrollbar beside it.
    const int bar = m_scroll->isVisible() ? m_scroll->width() - m_scroll->viewport()->width() : 0;
    // A width of 480 with a 12 pixel scrollbar asks for the height at 468, where the title may
    // wrap earlier. The difference is never taken as negative, and at least one pixel remains.
    const int inner = qMax(1, width - qMax(0, bar));
    QLayout* layout = m_column->layout();
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(inner) : layout->totalSizeHint().height();
}

QSize FullPlayer::sizeHint() const
{
    const int width = 480;
    return {width, heightForWidth(width)};
}

bool FullPlayer::eventFilter(QObject* watched, QEvent* event)
{
    // The column grew or shrank (the panel folded, the title took another line): the sheet
    // takes the new height.
    if (watched == m_column && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    // The request is only observed here; the column still gets it.
    return QWidget::eventFilter(watched, event);
}

void FullPlayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Dropped before the call, because a missing background takes refreshBackdrop() past its check
    // for the same picture, so a repaint is asked for even when the backdrop stays null.
    m_background = QPixmap();
    refreshBackdrop();
}

void FullPlayer::paintEvent(QPaintEvent* event)
{
    const qreal ratio = devicePixelRatioF();
    // The pixmap is kept in device pixels: 480 by 900 at a ratio of 1.5 takes 720 by 1350. A move
    // to a screen with another ratio fails this comparison and paints it again.
    if (m_background.isNull() || m_background.size() != size() * ratio) {
        // The brand gradient with the blurred cover over it, clipped to the rounded top
        // corners, painted once per size and cover; paints copy the part they need.
        m_background = QPixmap(size() * ratio);
        m_background.setDevicePixelRatio(ratio);
        m_background.fill(Qt::transparent);
        QPainter painter(&m_background);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        QPainterPath shape;
        // The shape reaches 24 pixels below the box, so its lower rounded corners fall outside and
        // the bottom edge stays straight.
        shape.addRoundedRect(box.adjusted(0, 0, 0, 24), 24, 24);
        painter.setClipRect(box);
        painter.setClipPath(shape, Qt::IntersectClip);
        painter.fillRect(box, MusicColors::brand(box));
        if (!m_backdrop.isNull() && !m_empty) {
            // The backdrop has about one pixel for each 8 by 8 of the area and would show as
            // blocks without smooth scaling.
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.setOpacity(backdropOpacity);
            painter.drawImage(box, m_backdrop);
        }
    }
    QPainter painter(this);
    const QRect area = event->rect();
    // The source rectangle counts in the pixmap's own pixels, so the exposed area is multiplied by
    // the ratio: x = 10 at a ratio of 2 reads from 20.
    painter.drawPixmap(area, m_background, QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio).toRect());
}

void openFullPlayer(QWidget* context, MusicPlayer& music, std::function<void()> showQueue)
{
    // The opener may be destroyed while the sheet is open. The pointer then turns null and the
    // callback is skipped.
    QPointer<QWidget> opener(context);
    MusicPlayer* service = &music;
    auto onShowQueue = [opener, showQueue = std::move(showQueue)] {
        if (opener && showQueue)
            showQueue();
    };
    // The player is created inside the callback from a plain pointer to the service, which
    // therefore has to outlive the sheet.
    zedazSheetValue(context, [service, onShowQueue] { return new FullPlayer(*service, onShowQueue); },
                    {.backgroundColor = QColor(Qt::transparent), .dragHandle = false});
}

} // namespace zedaz
