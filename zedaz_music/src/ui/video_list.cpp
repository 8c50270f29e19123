/*
 * Shows videos as painted rows, or a centred text when there are none. The model holds the songs
 * and their subtitles, VideoRowDelegate paints them and reports taps on a row or its minus button,
 * and VideoList answers by playing the video or opening the minus sheet. Hover comes another way:
 * an event filter on the view's viewport finds the row under the mouse and passes it to the
 * delegate. Since a row has no widgets of its own, minusIn() gives the button's place for
 * painting, hit testing and the sheet's anchor alike.
 */
#include "video_list.h"

#include "minus_button.h"
#include "music_player.h"
#include "row_delegate.h"
#include "row_taps.h"
#include "song_list_model.h"
#include "theme.h"
#include "video_screen.h"
#include "visible_rows.h"

#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace zedaz {

namespace {

constexpr int rowSidePadding = 16;
constexpr int avatarEdge = 40;
const QString minusTip = QStringLiteral("Move, remove or delete");

QRect minusIn(const QRect& row)
{
    return RowDelegate::buttonRect(row, 0);
}

// Handed to the model, which uses it to make each row's second line.
QString videoRowSubtitle(const Song& video)
{
    return videoSubtitle(video.duration(), video.folder());
}

} // namespace

QString videoLength(std::chrono::milliseconds duration)
{
    // Part seconds are cut off, not rounded. The test for zero looks at the milliseconds, so 400
    // ms still shows as 0:00 and only a duration of exactly zero gives no text.
    const qint64 total = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    if (duration.count() == 0)
        return {};
    // 3725 seconds give h = 1, m = 62 % 60 = 2 and s = 5, shown as 1:02:05. Under an hour the
    // minutes are not padded: 65 seconds show as 1:05.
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
        // Splits at both kinds of slash, so Windows and Unix paths work alike: C:\Videos\Trips and
        // /videos/Trips both show Trips.
        const QStringList segments = folder->split(QRegularExpression(QStringLiteral("[\\\\/]")));
        if (!segments.isEmpty())
            parts.append(segments.last());
    }
    // The separator appears only between two parts, so a video without a length shows just its
    // folder.
    return parts.join(QStringLiteral(" · "));
}

// Paints the rows from their model's roles and tells row taps from minus-button clicks
// (acting on release).
class VideoRowDelegate : public RowDelegate {
    Q_OBJECT
public:
    explicit VideoRowDelegate(QObject* parent) : RowDelegate(AppTheme::font(TextStyle::bodyLarge), parent) {}

    std::optional<int> partAt(const QRect& row, const QPoint& point) const override
    {
        // The minus button is the row's only part, number 0; no part means that the point belongs
        // to the row itself.
        return minusIn(row).contains(point) ? std::optional<int>(0) : std::nullopt;
    }
    QRect partRect(const QRect& row, int) const override { return minusIn(row); }
    QString partTooltip(const QModelIndex&, int) const override { return minusTip; }
    bool hoverMinus() const { return hoverPart().has_value(); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!index.isValid())
            return;
        const ColorScheme& scheme = AppTheme::scheme();
        const QRect row = option.rect;
        // The view paints many rows with one painter, so the pen, brush and hints set here must
        // not carry over to the next row.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        paintHover(*painter, row, index.row(), scheme.onSurface);

        // The circle is centred in the row's height: a row of 56 leaves (56 - 40) / 2 = 8 pixels
        // above it.
        const QRectF avatar(row.left() + rowSidePadding, row.top() + (row.height() - avatarEdge) / 2.0, avatarEdge,
                            avatarEdge);
        painter->setPen(Qt::NoPen);
        painter->setBrush(scheme.primaryContainer);
        painter->drawEllipse(avatar);
        AppTheme::drawIcon(*painter, avatar.adjusted(8, 8, -8, -8), QStringLiteral("movie"), scheme.onPrimaryContainer);

        const QRect minus = minusIn(row);
        // The texts get the space between the avatar and 8 pixels before the minus button.
        paintTexts(*painter, row, textLeftOf(avatar), minus.left() - 8, index.data(Qt::DisplayRole).toString(),
                   index.data(RowRole::subtitle).toString(), scheme.onSurface, scheme.onSurfaceVariant);
        // The icon sits around the button's whole-pixel centre.
        paintButton(*painter, QRectF(minus), QPointF(minus.center()), QStringLiteral("remove_circle_outline"),
                    scheme.onSurfaceVariant, index.row() == hoverRow() && hoverMinus(),
                    m_taps.holding(index.row(), 0));
        painter->restore();
    }
};

VideoList::VideoList(MusicPlayer& music, QWidget* parent)
    : QWidget(parent), m_music(music)
{
    setObjectName(QStringLiteral("videoList"));
    m_model = new SongListModel(music, videoRowSubtitle, this);
    m_delegate = new VideoRowDelegate(this);

    m_view = new QListView(this);
    m_view->setObjectName(QStringLiteral("videoRows"));
    setUpPaintedList(m_view, m_model, m_delegate);
    // Mouse events of an item view arrive at its viewport, so the filter for hover belongs there
    // and not on the view.
    m_view->viewport()->installEventFilter(this);

    // The empty text: centred, with 32 pixels of space around it.
    auto* emptyPage = new QWidget(this);
    auto* emptyLayout = new QVBoxLayout(emptyPage);
    emptyLayout->setContentsMargins(32, 32, 32, 32);
    m_empty = new QLabel(emptyPage);
    m_empty->setObjectName(QStringLiteral("videoListEmpty"));
    m_empty->setWordWrap(true);
    m_empty->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(m_empty);

    // The order of the pages matters: index 0 is the empty text and index 1 the list, and the
    // other methods test for these numbers.
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(emptyPage);
    m_stack->addWidget(m_view);

    connect(m_delegate, &VideoRowDelegate::rowTapped, this, &VideoList::open);
    connect(m_delegate, &VideoRowDelegate::partClicked, this, &VideoList::pressMinus);
    // Titles the user gives videos show on the next notification.
    for (const auto changed : {&MusicPlayer::libraryChanged, &MusicPlayer::queueChanged, &MusicPlayer::playbackChanged})
        connect(&music, changed, m_view->viewport(), qOverload<>(&QWidget::update));
    // paint() reads the colours afresh each time, so a repaint is enough after a theme change.
    connect(&AppTheme::instance(), &AppTheme::changed, m_view->viewport(), qOverload<>(&QWidget::update));
}

VideoList::~VideoList() = default;

void VideoList::setVideos(const QList<Song>& videos, const QString& emptyText)
{
    m_emptyText = emptyText;
    m_empty->setText(emptyText);
    // The videos are taken in the order given, without sorting or filtering.
    m_model->setSongs(videos);
    m_stack->setCurrentIndex(videos.isEmpty() ? 0 : 1);
}

void VideoList::arrange(const QList<Song>& source, SongOrder order, const QString& query, const QString& emptyText)
{
    m_emptyText = emptyText;
    m_empty->setText(emptyText);
    m_model->arrange(source, order, query);
    // The model is asked, not the source, because the query may leave no row of a source that has
    // songs.
    m_stack->setCurrentIndex(m_model->isEmpty() ? 0 : 1);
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
    // A row number that the model no longer has is ignored.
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
    // visualRect() is in viewport coordinates, which fit because the anchor is a child of the
    // viewport.
    anchor->setGeometry(minusIn(m_view->visualRect(m_model->index(row))));
    // A child added to a parent that is already visible stays hidden until it is shown.
    anchor->show();
    runFrom(anchor, MinusButton::open(anchor, m_music, m_model->songAt(row)));
}

QRect VideoList::rowRect(int row) const
{
    if (row < 0 || row >= m_model->rowCount() || m_stack->currentIndex() != 1)
        return {};
    // Only the part on screen counts: a row 56 pixels high and half scrolled away gives 28. A row
    // wholly out of sight gives an empty rectangle, and the result is moved into this widget's
    // coordinates.
    const QRect rect = m_view->visualRect(m_model->index(row)).intersected(m_view->viewport()->rect());
    return rect.isEmpty() ? QRect() : rect.translated(m_view->viewport()->mapTo(this, QPoint()));
}

QRect VideoList::minusRect(int row) const
{
    // rowRect() also covers a bad row number and the shown empty page, so those need no test here.
    if (rowRect(row).isEmpty())
        return {};
    // Clipped separately from the row, since a row can be partly in view while its button is not.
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
        // These rectangles stay in the coordinates of the viewport, which paintedSurface()
        // returns, unlike those of minusRect().
        const QRect rect = minusIn(m_view->visualRect(m_model->index(row))).intersected(m_view->viewport()->rect());
        if (!rect.isEmpty())
            controls.append({rect, minusTip});
    }
    return controls;
}

bool VideoList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport() && (event->type() == QEvent::MouseMove || event->type() == QEvent::Leave)) {
        // These values stand for no hover. They remain when the mouse leaves or is below the last
        // row, so the old highlight is cleared.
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
        // Mouse moves that stay on the same part of the same row cause no repaint.
        if (row != m_delegate->hoverRow() || minus != m_delegate->hoverMinus()) {
            const int before = m_delegate->hoverRow();
            m_delegate->setHover(row, minus ? std::optional<int>(0) : std::nullopt);
            m_view->viewport()->setCursor(minus ? Qt::PointingHandCursor : Qt::ArrowCursor);
            // The row hovered before may be gone if the list has become shorter since; the new row
            // was just found in the view and needs no such test.
            if (before >= 0 && before < m_model->rowCount())
                m_view->update(m_model->index(before));
            if (row >= 0)
                m_view->update(m_model->index(row));
        }
    }
    // The event is only watched, never consumed, so the view still receives it.
    return QWidget::eventFilter(watched, event);
}

} // namespace zedaz

#include "video_list.moc"
