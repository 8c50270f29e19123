#include "video_list.h"

#include "minus_button.h"
#include "music_player.h"
#include "row_taps.h"
#include "song_list_model.h"
#include "theme.h"
#include "tooltip_placement.h"
#include "video_screen.h"
#include "visible_rows.h"

#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

namespace zedaz {

namespace {

constexpr int sidePadding = 16;
constexpr int avatarEdge = 40;
constexpr int gap = 16;
constexpr int buttonEdge = 40;
constexpr int endPadding = 8;
const QString minusTip = QStringLiteral("Move, remove or delete");

QRect minusIn(const QRect& row)
{
    return {row.right() + 1 - endPadding - buttonEdge, row.top() + (row.height() - buttonEdge) / 2, buttonEdge,
            buttonEdge};
}

// Runs the minus button's work, then takes away the stand-in that started it.
QCoro::Task<void> runFrom(QPointer<QWidget> anchor, QCoro::Task<void> work)
{
    co_await std::move(work);
    if (anchor)
        anchor->deleteLater();
}

} // namespace

QString videoLength(std::chrono::milliseconds duration)
{
    const qint64 total = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    if (duration.count() == 0)
        return {};
    const qint64 h = total / 3600, m = total / 60 % 60, s = total % 60;
    if (h == 0)
        return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

QString videoSubtitle(std::chrono::milliseconds duration, const std::optional<QString>& folder)
{
    QStringList parts;
    const QString length = videoLength(duration);
    if (!length.isEmpty())
        parts.append(length);
    if (folder) {
        const QStringList segments = folder->split(QRegularExpression(QStringLiteral("[\\\\/]")));
        if (!segments.isEmpty())
            parts.append(segments.last());
    }
    return parts.join(QStringLiteral(" · "));
}

// Paints the rows and tells row taps from minus-button clicks (acting on release).
class VideoRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    VideoRowDelegate(MusicPlayer& music, const SongListModel& model, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_music(music)
        , m_model(model)
        , m_titleFont(AppTheme::font(TextStyle::bodyLarge))
        , m_subtitleFont(AppTheme::font(TextStyle::bodyMedium))
    {
    }

    int hoverRow = -1;
    bool hoverMinus = false;

    // No width of its own: the list makes each row as wide as its viewport (a width from the
    // option would be the list's earlier one, kept after a narrowing, minus button and all).
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {0, VideoList::rowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!index.isValid() || index.row() >= m_model.rowCount())
            return;
        const Song& video = m_model.songAt(index.row());
        const ColorScheme& scheme = AppTheme::scheme();
        const QRect row = option.rect;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (index.row() == hoverRow && !hoverMinus)
            painter->fillRect(row, AppTheme::withAlpha(scheme.onSurface, 0.04));

        const QRectF avatar(row.left() + sidePadding, row.top() + (row.height() - avatarEdge) / 2.0, avatarEdge,
                            avatarEdge);
        painter->setPen(Qt::NoPen);
        painter->setBrush(scheme.primaryContainer);
        painter->drawEllipse(avatar);
        AppTheme::drawIcon(*painter, avatar.adjusted(8, 8, -8, -8), QStringLiteral("movie"), scheme.onPrimaryContainer);

        const QRect minus = minusIn(row);
        const int textLeft = int(avatar.right()) + gap;
        const int textWidth = std::max(0, minus.left() - 8 - textLeft);
        const QString subtitle = videoSubtitle(video.duration(), video.folder());
        const QFontMetrics titleMetrics(m_titleFont);
        const QFontMetrics subtitleMetrics(m_subtitleFont);
        const int textHeight = titleMetrics.height() + (subtitle.isEmpty() ? 0 : 2 + subtitleMetrics.height());
        const int top = row.top() + (row.height() - textHeight) / 2;
        painter->setFont(m_titleFont);
        painter->setPen(scheme.onSurface);
        painter->drawText(QRect(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          titleMetrics.elidedText(m_music.titleOf(video), Qt::ElideRight, textWidth));
        if (!subtitle.isEmpty()) {
            painter->setFont(m_subtitleFont);
            painter->setPen(scheme.onSurfaceVariant);
            painter->drawText(QRect(textLeft, top + titleMetrics.height() + 2, textWidth, subtitleMetrics.height()),
                              Qt::AlignLeft | Qt::AlignVCenter,
                              subtitleMetrics.elidedText(subtitle, Qt::ElideRight, textWidth));
        }

        if (index.row() == hoverRow && hoverMinus) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(AppTheme::withAlpha(scheme.onSurfaceVariant, m_taps.holding(index.row(), 0) ? 0.12 : 0.08));
            painter->drawEllipse(QRectF(minus));
        }
        const QRectF icon(QPointF(minus.center()) - QPointF(12, 12), QSizeF(24, 24));
        AppTheme::drawIcon(*painter, icon, QStringLiteral("remove_circle_outline"), scheme.onSurfaceVariant);
        painter->restore();
    }

    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        const QMouseEvent* mouse = RowTaps::leftButton(event);
        if (!mouse)
            return false;
        const int part = minusIn(option.rect).contains(mouse->position().toPoint()) ? 0 : RowTaps::body;
        if (event->type() == QEvent::MouseButtonPress)
            return m_taps.press(index.row(), part);
        if (event->type() == QEvent::MouseButtonDblClick)
            return m_taps.doubleClick();
        const RowTaps::Outcome outcome = m_taps.release(index.row(), part);
        if (outcome.tappedRow >= 0)
            emit rowTapped(outcome.tappedRow);
        if (outcome.clickedRow >= 0)
            emit minusClicked(outcome.clickedRow);
        return outcome.handled;
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (event->type() == QEvent::ToolTip && index.isValid()) {
            if (minusIn(option.rect).contains(event->pos())) {
                TooltipPlacement::showFor(view->viewport(), minusIn(option.rect), minusTip);
                return true;
            }
            QToolTip::hideText();
            event->ignore();
            return false;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

signals:
    void rowTapped(int row);
    void minusClicked(int row);

private:
    MusicPlayer& m_music;
    const SongListModel& m_model;
    QFont m_titleFont;
    QFont m_subtitleFont;
    RowTaps m_taps;
};

VideoList::VideoList(MusicPlayer& music, QWidget* parent)
    : QWidget(parent), m_music(music)
{
    setObjectName(QStringLiteral("videoList"));
    m_model = new SongListModel(music, this);
    m_delegate = new VideoRowDelegate(music, *m_model, this);

    m_view = new QListView(this);
    m_view->setObjectName(QStringLiteral("videoRows"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    m_view->setUniformItemSizes(true);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setMouseTracking(true);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setAutoFillBackground(false);
    m_view->viewport()->installEventFilter(this);
    m_view->verticalScrollBar()->setSingleStep(rowHeight / 2);

    // The empty text: centred, with 32 pixels of space around it.
    auto* emptyPage = new QWidget(this);
    auto* emptyLayout = new QVBoxLayout(emptyPage);
    emptyLayout->setContentsMargins(32, 32, 32, 32);
    m_empty = new QLabel(emptyPage);
    m_empty->setObjectName(QStringLiteral("videoListEmpty"));
    m_empty->setWordWrap(true);
    m_empty->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(m_empty);

    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(emptyPage);
    m_stack->addWidget(m_view);

    connect(m_delegate, &VideoRowDelegate::rowTapped, this, &VideoList::open);
    connect(m_delegate, &VideoRowDelegate::minusClicked, this, &VideoList::pressMinus);
    // Titles the user gives videos show on the next notification.
    connect(&music, &MusicPlayer::changed, m_view->viewport(), qOverload<>(&QWidget::update));
    connect(&AppTheme::instance(), &AppTheme::changed, m_view->viewport(), qOverload<>(&QWidget::update));
}

VideoList::~VideoList() = default;

void VideoList::setVideos(const QList<Song>& videos, const QString& emptyText)
{
    m_emptyText = emptyText;
    m_empty->setText(emptyText);
    m_model->setSongs(videos);
    m_stack->setCurrentIndex(videos.isEmpty() ? 0 : 1);
}

const QList<Song>& VideoList::videos() const
{
    return m_model->songs();
}

QString VideoList::shownEmptyText() const
{
    return m_stack->currentIndex() == 0 ? m_emptyText : QString();
}

void VideoList::open(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    playVideoFullScreen(this, m_music, m_model->songAt(row));
}

void VideoList::pressMinus(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // An invisible stand-in over the button for as long as its work runs: the sheet opens
    // next to it, and its banners show only while it (and so this list) still exists.
    auto* anchor = new QWidget(m_view->viewport());
    anchor->setObjectName(QStringLiteral("rowButton"));
    anchor->setAttribute(Qt::WA_TransparentForMouseEvents);
    anchor->setToolTip(minusTip);
    anchor->setGeometry(minusIn(m_view->visualRect(m_model->index(row))));
    anchor->show();
    runFrom(anchor, MinusButton::open(anchor, m_music, m_model->songAt(row)));
}

QRect VideoList::rowRect(int row) const
{
    if (row < 0 || row >= m_model->rowCount() || m_stack->currentIndex() != 1)
        return {};
    const QRect rect = m_view->visualRect(m_model->index(row)).intersected(m_view->viewport()->rect());
    return rect.isEmpty() ? QRect() : rect.translated(m_view->viewport()->mapTo(this, QPoint()));
}

QRect VideoList::minusRect(int row) const
{
    if (rowRect(row).isEmpty())
        return {};
    const QRect rect = minusIn(m_view->visualRect(m_model->index(row))).intersected(m_view->viewport()->rect());
    return rect.isEmpty() ? QRect() : rect.translated(m_view->viewport()->mapTo(this, QPoint()));
}

QWidget* VideoList::paintedSurface() const
{
    return m_view->viewport();
}

QList<PaintedControls::Control> VideoList::paintedControls() const
{
    QList<PaintedControls::Control> controls;
    if (m_stack->currentIndex() != 1)
        return controls;
    const auto [first, last] = visibleRows(m_view);
    for (int row = first; row <= last; ++row) {
        const QRect rect = minusIn(m_view->visualRect(m_model->index(row))).intersected(m_view->viewport()->rect());
        if (!rect.isEmpty())
            controls.append({rect, minusTip});
    }
    return controls;
}

bool VideoList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && (event->type() == QEvent::MouseMove || event->type() == QEvent::Leave)) {
        int row = -1;
        bool minus = false;
        if (event->type() == QEvent::MouseMove) {
            const QPoint point = static_cast<QMouseEvent*>(event)->position().toPoint();
            const QModelIndex index = m_view->indexAt(point);
            if (index.isValid()) {
                row = index.row();
                minus = minusIn(m_view->visualRect(index)).contains(point);
            }
        }
        if (row != m_delegate->hoverRow || minus != m_delegate->hoverMinus) {
            const int before = m_delegate->hoverRow;
            m_delegate->hoverRow = row;
            m_delegate->hoverMinus = minus;
            m_view->viewport()->setCursor(minus ? Qt::PointingHandCursor : Qt::ArrowCursor);
            if (before >= 0 && before < m_model->rowCount())
                m_view->update(m_model->index(before));
            if (row >= 0)
                m_view->update(m_model->index(row));
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zedaz

#include "video_list.moc"
