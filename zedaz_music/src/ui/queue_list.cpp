/*
 * Shows the play queue with its header, its sort, shuffle and clear buttons, and an empty state in
 * place of all these when nothing is queued. User actions from the delegate, the view and the
 * keyboard go to MusicPlayer and do not edit the rows here; the player's library, queue and
 * playback signals lead back to refresh(). That method updates the model first, then the
 * delegate's idea of what is current, and last repaints the rows whose look differs from what was
 * painted. The geometry methods at the end describe painted rows and buttons, which are not
 * widgets.
 */
#include "queue_list.h"

#include "art_images.h"
#include "empty_state.h"
#include "kit_text.h"
#include "music_button.h"
#include "music_colors.h"
#include "music_player.h"
#include "queue_list_model.h"
#include "queue_row_delegate.h"
#include "queue_sort_sheet.h"
#include "queue_view.h"
#include "row_focus.h"
#include "shuffle_queue_button.h"
#include "views/song_search.h"
#include "visible_rows.h"
#include "wrap_layout.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedLayout>

namespace zedaz {

namespace {

// The header's queue icon, in orange.
class QueueGlyph : public QWidget {
public:
    explicit QueueGlyph(QWidget* parent) : QWidget(parent) { setFixedSize(24, 24); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        AppTheme::drawIcon(painter, QRectF(rect()), QStringLiteral("queue_music"), QColor(MusicColors::orange));
    }
};

} // namespace

QueueList::QueueList(MusicPlayer& music, bool inSheet, QWidget* parent)
    : QWidget(parent), m_music(music), m_inSheet(inSheet)
{
    setObjectName(QStringLiteral("queueList"));
    m_model = new QueueListModel(music, this);
    m_delegate = new QueueRowDelegate(this);

    m_view = new QueueView(*m_delegate);
    m_view->setObjectName(QStringLiteral("queueRows"));
    setUpPaintedList(m_view, m_model, m_delegate);
    // In a sheet the view is only as tall as its rows and may not grow beyond that, and a stretch
    // below takes the rest. On a page the view itself takes the free height.
    m_view->setFitRows(inSheet);
    if (inSheet)
        m_view->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    // Must exist before buildHeader() and buildButtons() run, since both use it as the parent of
    // what they make.
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(buildButtons());
    column->addWidget(m_view, inSheet ? 0 : 1);
    if (inSheet)
        column->addStretch(1);

    m_empty = new EmptyState(QStringLiteral("queue_music"),
                             QStringLiteral("Nothing is queued. Tap a song in Songs to play it, or use + on a song "
                                            "and \"Add to queue\"."),
                             this);
    if (!inSheet) {
        auto* goToSongs = new MusicButton(MusicButton::Kind::filled, QStringLiteral("library_music"),
                                          QStringLiteral("Go to Songs"));
        goToSongs->setMinimumHeightHint(44);
        connect(goToSongs, &QAbstractButton::clicked, this, &QueueList::goToSongs);
        m_empty->setAction(goToSongs);
    }

    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_content);

    RowFocus::Buttons buttons;
    buttons.count = 2; // the remove button, then the handle
    // Row and part index come from RowFocus; the rectangle is in viewport coordinates, as
    // visualRect() gives it. The part numbers must match the order of QueueRowDelegate::Part.
    buttons.rect = [this](int row, int part) {
        return QueueRowDelegate::partRect(m_view->visualRect(m_model->index(row)), QueueRowDelegate::Part(part));
    };
    buttons.tooltip = [](int, int part) { return QueueRowDelegate::tooltip(QueueRowDelegate::Part(part)); };
    // Only the remove button acts on a press; for the handle nothing happens here.
    buttons.press = [this](int row, int part) {
        if (QueueRowDelegate::Part(part) == QueueRowDelegate::Part::remove)
            remove(row);
    };
    m_focus = std::make_unique<RowFocus>(m_view, std::move(buttons));
    // Both receive a bare pointer while m_focus owns the object, which is why the destructor takes
    // the pointer back.
    m_delegate->setRowFocus(m_focus.get());
    m_view->setRowFocus(m_focus.get());
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { m_focus->rowChanged(); });

    connect(m_delegate, &QueueRowDelegate::rowTapped, this, &QueueList::jump);
    connect(m_delegate, &QueueRowDelegate::partClicked, this, [this](int row, int part) {
        if (QueueRowDelegate::Part(part) == QueueRowDelegate::Part::remove)
            remove(row);
    });
    connect(m_view, &QueueView::moved, this, [this](int from, int to) { m_music.moveInQueue(from, to); });
    connect(m_view, &QueueView::playRequested, this, &QueueList::jump);
    connect(m_view, &QueueView::removeRequested, this, &QueueList::remove);
    // A drag refers to rows by position, and a reset makes those positions meaningless, so it is
    // cancelled before the model changes.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, m_view, &QueueView::cancelDrag);
    for (const auto changed : {&MusicPlayer::libraryChanged, &MusicPlayer::queueChanged, &MusicPlayer::playbackChanged})
        connect(&music, changed, this, &QueueList::refresh);
    connect(&ArtImages::instance(), &ArtImages::ready, this, &QueueList::repaintSong);
    connect(&AppTheme::instance(), &AppTheme::changed, m_view->viewport(), qOverload<>(&QWidget::update));
    // Comes last, when the model, the views, the labels and the buttons it touches all exist.
    refresh();
}

QueueList::~QueueList()
{
    // m_focus is destroyed with the members, before the QWidget base deletes the view and the
    // delegate as children. Without these calls both would hold a dangling pointer for that time.
    m_delegate->setRowFocus(nullptr);
    m_view->setRowFocus(nullptr);
}

QWidget* QueueList::buildHeader()
{
    auto* header = new QWidget(m_content);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 8, 24, 8);
    row->setSpacing(16);
    row->addWidget(new QueueGlyph(header), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = kitElidedLabel(QString(), TextStyle::bodyLarge, QFont::DemiBold, &ColorScheme::onSurface, header);
    m_subtitle = kitElidedLabel(QString(), TextStyle::bodyMedium, -1, &ColorScheme::onSurfaceVariant, header);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    return header;
}

QWidget* QueueList::buildButtons()
{
    m_buttons = new QWidget(m_content);
    auto* wrap = new WrapLayout(4, m_buttons);
    wrap->setContentsMargins(12, 0, 12, 4);
    m_sort = new MusicButton(MusicButton::Kind::text, QStringLiteral("sort"), QStringLiteral("Sort"), m_buttons);
    m_shuffle = new MusicButton(MusicButton::Kind::text, QStringLiteral("shuffle"), QStringLiteral("Shuffle"), m_buttons);
    m_clear = new MusicButton(MusicButton::Kind::text, QStringLiteral("clear_all"), QStringLiteral("Clear up next"),
                              m_buttons);
    for (MusicButton* button : {m_sort, m_shuffle, m_clear})
        wrap->addWidget(button);
    connect(m_sort, &QAbstractButton::clicked, this, [this] { sortQueue(m_sort, m_music); });
    connect(m_shuffle, &QAbstractButton::clicked, this, [this] { shuffleQueue(m_shuffle, m_music); });
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_music.clearUpNext(); });
    return m_buttons;
}

QString QueueList::countText(int count)
{
    return QString::number(count) + QStringLiteral(" in the queue");
}

QString QueueList::upNextText(int count, int index)
{
    // The songs after the current one: with 10 queued and index 3, 6 are up next. An index of -1
    // counts the whole queue, and the last song gives 0.
    const int upNext = count - index - 1;
    return upNext == 1 ? QStringLiteral("1 up next") : QString::number(upNext) + QStringLiteral(" up next");
}

void QueueList::setQuery(const QString& query)
{
    const QString q = searchQuery(query);
    // Compares the prepared query, so typing that leaves it the same costs no refresh. The query
    // goes to the delegate's look of the rows; it does not take rows out of the model.
    if (q == m_query)
        return;
    m_query = q;
    refresh();
}

QListView* QueueList::view() const
{
    return m_view;
}

void QueueList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    repaintRows();
}

void QueueList::refresh()
{
    // True means that the rows changed. The delegate's record of what was painted is kept by row,
    // so it must be dropped before repaintRows() compares against it.
    if (m_model->refresh()) {
        m_delegate->forgetPainted();
        if (m_inSheet)
            m_view->updateGeometry(); // the sheet's list is as tall as its rows
    }
    const int count = m_model->rowCount();
    const int index = m_music.queue().index();
    // Must come before repaintRows(), whose comparison uses the looks that follow from these
    // values.
    m_delegate->setNow(index, m_music.playback().playing(), m_query);

    if (count == 0) {
        m_stack->setCurrentWidget(m_empty);
        // The header and buttons keep their old content here, unseen, until a later refresh finds
        // songs again.
        return;
    }
    const QString title = countText(count);
    // Refreshes also come from playback changes, so the labels are touched only when their text
    // differs.
    if (m_title->text() != title)
        m_title->setText(title);
    const QString subtitle = upNextText(count, index);
    if (m_subtitle->text() != subtitle)
        m_subtitle->setText(subtitle);
    const int upNext = count - index - 1;
    // Sorting and shuffling need at least two songs, clearing needs one after the current. At the
    // last of 5 songs, only the clear button is hidden; with a single current song, the whole bar
    // goes.
    m_sort->setVisible(count > 1);
    m_shuffle->setVisible(count > 1);
    m_clear->setVisible(upNext > 0);
    m_buttons->setVisible(count > 1 || upNext > 0);
    m_stack->setCurrentWidget(m_content);
    repaintRows();
}

std::pair<int, int> QueueList::visibleRows() const
{
    // Qualified because the member function hides the free function of the same name.
    return zedaz::visibleRows(m_view);
}

void QueueList::repaintRows()
{
    // A position tick changes no row; only rows whose look changed are painted again.
    const auto [first, last] = visibleRows();
    for (int row = first; row <= last; ++row) {
        // The look is taken from the entry that entryAt() gives for this place, while the record
        // and the update go by the place itself.
        if (m_delegate->paintedDiffers(row, m_delegate->lookOf(m_model->index(m_delegate->entryAt(row)))))
            m_view->update(m_model->index(row));
    }
}

void QueueList::repaintSong(const QString& id)
{
    const auto [first, last] = visibleRows();
    for (int row = first; row <= last; ++row) {
        // Does not stop at the first match, because the same song may be queued more than once.
        // Rows out of view need nothing, as they are painted when scrolled in.
        if (m_model->songAt(m_delegate->entryAt(row)).id() == id)
            m_view->update(m_model->index(row));
    }
}

void QueueList::jump(int row)
{
    // Positions that no longer exist are ignored by the service.
    m_music.jumpTo(row);
}

void QueueList::remove(int row)
{
    m_music.removeFromQueue(row);
}

QRect QueueList::rowRect(int row) const
{
    // Also empty while the empty state is shown, when the rows are not on screen.
    if (row < 0 || row >= m_model->rowCount() || m_stack->currentWidget() != m_content)
        return {};
    // Clipped to the viewport, so a row scrolled out gives an empty rectangle and a partly visible
    // one its visible part, moved into this widget's coordinates.
    const QRect rect = m_view->visualRect(m_model->index(row)).intersected(m_view->viewport()->rect());
    if (rect.isEmpty())
        return {};
    return rect.translated(m_view->viewport()->mapTo(this, QPoint()));
}

QueueList::RowLook QueueList::rowLook(int row) const
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    const QueueRowDelegate::Look look = m_delegate->lookOf(m_model->index(m_delegate->entryAt(row)));
    // The first value is the row's number counted from 1, so row 0 reports 1.
    return {row + 1, look.title, look.current, look.playing, look.dimmed};
}

QRect QueueList::removeRect(int row) const
{
    // rowRect() serves only as the test for visibility. The button is placed from the unclipped
    // row, because clipping a partly scrolled row would shift it; the result may therefore reach
    // beyond the viewport.
    if (rowRect(row).isEmpty())
        return {};
    const QRect rect = QueueRowDelegate::partRect(m_view->visualRect(m_model->index(row)), QueueRowDelegate::Part::remove);
    return rect.translated(m_view->viewport()->mapTo(this, QPoint()));
}

QRect QueueList::handleRect(int row) const
{
    if (rowRect(row).isEmpty())
        return {};
    const QRect rect = QueueRowDelegate::partRect(m_view->visualRect(m_model->index(row)), QueueRowDelegate::Part::handle);
    return rect.translated(m_view->viewport()->mapTo(this, QPoint()));
}

QWidget* QueueList::paintedSurface() const
{
    return m_view->viewport();
}

QList<PaintedControls::Control> QueueList::paintedControls() const
{
    QList<PaintedControls::Control> controls;
    // removeRect() and handleRect() answer in this widget's coordinates, but the controls belong
    // to paintedSurface(), the viewport, so its offset is taken off again. With the viewport at y
    // = 100, a button at 120 is reported at 20.
    const QPoint offset = m_view->viewport()->mapTo(this, QPoint());
    const auto [first, last] = visibleRows();
    for (int row = first; row <= last; ++row) {
        const QRect remove = removeRect(row);
        if (!remove.isEmpty())
            controls.append({remove.translated(-offset), QueueRowDelegate::tooltip(QueueRowDelegate::Part::remove)});
        const QRect handle = handleRect(row);
        if (!handle.isEmpty())
            controls.append({handle.translated(-offset), QueueRowDelegate::tooltip(QueueRowDelegate::Part::handle)});
    }
    return controls;
}

} // namespace zedaz
