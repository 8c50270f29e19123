#include "song_list.h"

#include "add_menu.h"
#include "art_images.h"
#include "empty_state.h"
#include "minus_button.h"
#include "music_player.h"
#include "row_focus.h"
#include "row_taps.h"
#include "song_list_model.h"
#include "song_row_delegate.h"
#include "theme.h"
#include "visible_rows.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QStackedLayout>

namespace zedaz {

namespace {

// Rows laid out at a time in a long list (a batch takes about a millisecond).
constexpr int layoutBatch = 20000;

// The list view with room after the last row.
class SongListView : public QListView {
public:
    explicit SongListView(QWidget* parent) : QListView(parent) { setViewportMargins(0, 0, 0, 8); }
};

} // namespace

SongList::SongList(QWidget* parent)
    : SongList(MusicPlayer::instance(), parent)
{
}

SongList::SongList(MusicPlayer& music, QWidget* parent)
    : QWidget(parent), m_music(music)
{
    m_model = new SongListModel(music, songSubtitle, this);
    m_delegate = new SongRowDelegate(this);

    m_view = new SongListView(this);
    m_view->setObjectName(QStringLiteral("songList"));
    setUpPaintedList(m_view, m_model, m_delegate);
    // A list of a million rows is laid out a batch at a time between events: the first rows
    // show at once and typing goes on while the rest is laid out. A shorter list is laid out
    // in one go, as before.
    m_view->setLayoutMode(QListView::Batched);
    m_view->setBatchSize(layoutBatch);
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);

    RowFocus::Buttons buttons;
    buttons.count = 3;
    buttons.rect = [this](int row, int button) {
        return SongRowDelegate::buttonRect(m_view->visualRect(m_model->index(row)), SongButton(button));
    };
    buttons.tooltip = [this](int row, int button) {
        return row < m_model->rowCount() ? SongRowDelegate::tooltip(m_model->index(row), SongButton(button)) : QString();
    };
    buttons.press = [this](int row, int button) { press(row, SongButton(button)); };
    m_focus = std::make_unique<RowFocus>(m_view, std::move(buttons));
    m_delegate->setRowFocus(m_focus.get());
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { m_focus->rowChanged(); });

    m_empty = new EmptyState(QStringLiteral("library_music"), QString(), this);

    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_empty);
    m_stack->addWidget(m_view);
    m_stack->setCurrentWidget(m_empty);

    connect(m_delegate, &SongRowDelegate::rowTapped, this, &SongList::play);
    connect(m_delegate, &SongRowDelegate::partClicked, this, [this](int row, int part) { press(row, SongButton(part)); });
    for (const auto changed : {&MusicPlayer::libraryChanged, &MusicPlayer::queueChanged, &MusicPlayer::playbackChanged})
        connect(&music, changed, this, &SongList::refresh);
    connect(&ArtImages::instance(), &ArtImages::ready, this, &SongList::repaintSong);
    connect(&AppTheme::instance(), &AppTheme::changed, m_view->viewport(), qOverload<>(&QWidget::update));
    refresh();
}

SongList::~SongList()
{
    m_delegate->setRowFocus(nullptr);
}

void SongList::setEmptyText(const QString& text)
{
    if (text != m_emptyText) {
        m_emptyText = text;
        m_empty->setText(text);
    }
}

void SongList::setSongs(const QList<Song>& songs, const QString& emptyText, std::optional<QString> playlistName)
{
    m_playlist = std::move(playlistName);
    setEmptyText(emptyText);
    if (m_model->setSongs(songs))
        m_delegate->forgetPainted();
    m_stack->setCurrentWidget(songs.isEmpty() ? static_cast<QWidget*>(m_empty) : m_view);
}

void SongList::arrange(const QList<Song>& source, SongOrder order, const QString& query, const QString& emptyText)
{
    setEmptyText(emptyText);
    const Place before = place();
    const SongListModel::Arranged done = m_model->arrange(source, order, query);
    if (done.steps) {
        m_delegate->forgetPainted();
        keepPlace(before, *done.steps);
    } else if (done.reset) {
        m_delegate->forgetPainted();
    }
    m_stack->setCurrentWidget(m_model->isEmpty() ? static_cast<QWidget*>(m_empty) : m_view);
}

SongList::Place SongList::place() const
{
    Place place;
    place.scrolled = m_view->verticalScrollBar()->value();
    place.top = place.scrolled > 0 ? visibleRows().first : -1;
    place.current = m_view->currentIndex().row();
    if (place.current >= 0 && place.current < m_model->rowCount())
        place.currentId = m_model->songAt(place.current).id();
    return place;
}

void SongList::keepPlace(const Place& before, const SongListModel::RowSteps& steps)
{
    const int current = before.current;
    const int top = before.top;
    // Where an old row that stayed is now.
    const auto rowAfter = [&](int row) {
        row -= int(std::lower_bound(steps.removed.begin(), steps.removed.end(), row) - steps.removed.begin());
        for (const int put : steps.inserted) {
            if (put > row)
                break;
            ++row;
        }
        return row;
    };
    const bool currentOut = current >= 0 && std::binary_search(steps.removed.begin(), steps.removed.end(), current);
    if (current >= 0 && (steps.reset || currentOut)) {
        int now = -1;
        if (currentOut) {
            for (const int put : steps.inserted) {
                if (m_model->songAt(put).id() == before.currentId)
                    now = put;
            }
        } else {
            now = rowAfter(current);
        }
        if (now >= 0 && now < m_model->rowCount() && m_model->songAt(now).id() == before.currentId)
            m_view->selectionModel()->setCurrentIndex(m_model->index(now), QItemSelectionModel::NoUpdate);
    }
    if (top >= 0) {
        QScrollBar* bar = m_view->verticalScrollBar();
        const int topAfter = rowAfter(top);
        if (steps.reset || topAfter != top || bar->value() != before.scrolled) {
            // The whole list, so that the scroll bar reaches the place kept.
            m_view->setLayoutMode(QListView::SinglePass);
            m_view->doItemsLayout();
            m_view->setLayoutMode(QListView::Batched);
            bar->setValue(before.scrolled + (topAfter - top) * RowDelegate::rowHeight);
        }
    }
}

const QList<Song>& SongList::songs() const
{
    return m_model->songs();
}

bool SongList::isEmpty() const
{
    return m_model->isEmpty();
}

QString SongList::emptyText() const
{
    return m_emptyText;
}

std::optional<QString> SongList::playlist() const
{
    return m_playlist;
}

std::pair<int, int> SongList::visibleRows() const
{
    return zedaz::visibleRows(m_view);
}

void SongList::refresh()
{
    const std::optional<Song> current = m_music.queue().current();
    m_delegate->setNow(current ? current->id() : QString(), m_music.playback().playing());
    // A position tick changes no row; only rows whose look changed are painted again.
    const auto [first, last] = visibleRows();
    for (int row = first; row <= last; ++row) {
        if (m_delegate->paintedDiffers(row, m_delegate->lookOf(m_model->index(row)))) {
            m_view->update(m_model->index(row));
            // A focused star shows its new tooltip ("Remove from favorites").
            if (row == m_view->currentIndex().row() && m_focus->button() >= 0)
                m_focus->rowChanged();
        }
    }
}

void SongList::repaintSong(const QString& id)
{
    const auto [first, last] = visibleRows();
    for (int row = first; row <= last; ++row) {
        if (m_model->songAt(row).id() == id)
            m_view->update(m_model->index(row));
    }
}

void SongList::play(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_music.playQueue(m_model->songs(), row);
}

void SongList::press(int row, SongButton button)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const Song song = m_model->songAt(row);
    switch (button) {
    case SongButton::star:
        m_music.toggleFavourite(song);
        break;
    case SongButton::minus: {
        QWidget* anchor = anchorFor(row, button);
        runFrom(anchor, MinusButton::open(anchor, m_music, song));
        break;
    }
    case SongButton::plus: {
        QWidget* anchor = anchorFor(row, button);
        runFrom(anchor, AddMenu::open(anchor, m_music, song, m_playlist));
        break;
    }
    }
}

QWidget* SongList::anchorFor(int row, SongButton button)
{
    auto* anchor = new QWidget(m_view->viewport());
    anchor->setObjectName(QStringLiteral("rowButton"));
    anchor->setAttribute(Qt::WA_TransparentForMouseEvents);
    anchor->setToolTip(SongRowDelegate::tooltip(m_model->index(row), button));
    anchor->setGeometry(SongRowDelegate::buttonRect(m_view->visualRect(m_model->index(row)), button));
    anchor->show();
    return anchor;
}

QRect SongList::rowRect(int row) const
{
    if (row < 0 || row >= m_model->rowCount() || m_stack->currentWidget() != m_view)
        return {};
    const QRect rect = m_view->visualRect(m_model->index(row)).intersected(m_view->viewport()->rect());
    if (rect.isEmpty())
        return {};
    return rect.translated(m_view->viewport()->mapTo(this, QPoint()));
}

QRect SongList::buttonRect(int row, SongButton button) const
{
    if (rowRect(row).isEmpty())
        return {};
    const QRect rect = SongRowDelegate::buttonRect(m_view->visualRect(m_model->index(row)), button)
                           .intersected(m_view->viewport()->rect());
    if (rect.isEmpty())
        return {};
    return rect.translated(m_view->viewport()->mapTo(this, QPoint()));
}

QList<SongList::RowControl> SongList::visibleControls() const
{
    QList<RowControl> controls;
    const auto [first, last] = visibleRows();
    for (int row = first; row <= last; ++row) {
        for (SongButton button : {SongButton::star, SongButton::minus, SongButton::plus}) {
            const QRect rect = buttonRect(row, button);
            if (!rect.isEmpty())
                controls.append({row, button, rect, SongRowDelegate::tooltip(m_model->index(row), button)});
        }
    }
    return controls;
}

QWidget* SongList::paintedSurface() const
{
    return m_view->viewport();
}

QList<PaintedControls::Control> SongList::paintedControls() const
{
    QList<PaintedControls::Control> controls;
    const QPoint offset = m_view->viewport()->mapTo(this, QPoint());
    for (const RowControl& control : visibleControls())
        controls.append({control.rect.translated(-offset), control.tooltip});
    return controls;
}

bool SongList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view) {
        if (event->type() == QEvent::KeyPress && keyPress(static_cast<QKeyEvent*>(event)))
            return true;
        // The keys of the rows are the list's while it has the focus, before any shortcut.
        if (event->type() == QEvent::ShortcutOverride
            && RowFocus::keyOf(static_cast<QKeyEvent*>(event)) != RowFocus::Key::none)
            event->accept();
        if (event->type() == QEvent::FocusIn)
            m_focus->focusIn(static_cast<QFocusEvent*>(event)->reason());
        else if (event->type() == QEvent::FocusOut)
            m_focus->focusOut();
    }
    if (watched == m_view->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_focus->setShown(false);
            m_focus->setButton(-1);
        }
        const int before = m_delegate->hoverRow();
        int row = -1;
        std::optional<SongButton> button;
        if (event->type() == QEvent::MouseMove) {
            const QPoint point = static_cast<QMouseEvent*>(event)->position().toPoint();
            const QModelIndex index = m_view->indexAt(point);
            if (index.isValid()) {
                row = index.row();
                button = SongRowDelegate::buttonAt(m_view->visualRect(index), point);
            }
        } else if (event->type() != QEvent::Leave) {
            return QWidget::eventFilter(watched, event);
        }
        if (row == before && button == m_delegate->hoverButton())
            return QWidget::eventFilter(watched, event);
        m_delegate->setHover(row, button ? std::optional<int>(int(*button)) : std::nullopt);
        m_view->viewport()->setCursor(button ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (before >= 0 && before < m_model->rowCount())
            m_view->update(m_model->index(before));
        if (row >= 0)
            m_view->update(m_model->index(row));
    }
    return QWidget::eventFilter(watched, event);
}

bool SongList::keyPress(const QKeyEvent* key)
{
    m_focus->setShown(true);
    const QModelIndex current = m_view->currentIndex();
    if (!current.isValid())
        return false;
    const int row = current.row();
    switch (RowFocus::keyOf(key)) {
    case RowFocus::Key::activate:
        if (m_focus->button() >= 0)
            press(row, SongButton(m_focus->button()));
        else
            play(row);
        return true;
    case RowFocus::Key::menu:
        press(row, SongButton::minus);
        return true;
    case RowFocus::Key::previous:
        m_focus->step(-1);
        return true;
    case RowFocus::Key::next:
        m_focus->step(1);
        return true;
    case RowFocus::Key::moveUp:
    case RowFocus::Key::moveDown:
    case RowFocus::Key::none:
        break;
    }
    return false;
}

} // namespace zedaz
