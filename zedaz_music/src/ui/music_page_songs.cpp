// The Songs tab of the music page: the order chips, the permission bar, and what lies under
// them (spinner, permission state, the list or an empty state); and adding files.
#include "music_page.h"

#include "empty_state.h"
#include "music_button.h"
#include "music_colors.h"
#include "music_player.h"
#include "notification_bar.h"
#include "order_chips.h"
#include "progress_spinner.h"
#include "queue_list.h"
#include "rounded_surface.h"
#include "song_details_line.h"
#include "song_list.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zedaz {

namespace {

// A centred orange progress spinner; it turns only while it is shown.
QWidget* loadingSpinner()
{
    auto* spinner = new ProgressSpinner({40, 4, 6, [] { return QColor(MusicColors::orange); }});
    spinner->setObjectName(QStringLiteral("songsSpinner"));
    spinner->setAccessibleName(QStringLiteral("Loading"));
    return spinner;
}

} // namespace

// Builds the tab with all its possible contents at once; the stacked layout shows one of them at a
// time, and refreshSongsTab() picks which. The spinner is added first and is therefore current
// until the first refresh. build() must call this before anything refreshes the tab, since the
// members set here are used without a null check.
QWidget* MusicPage::buildSongsTab()
{
    auto* tab = new QWidget;
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_chips = new OrderChips(tab);
    // Set before the signal is connected, so this first value cannot come back through
    // MusicPage::setOrder().
    m_chips->setOrder(m_order);
    connect(m_chips, &OrderChips::chosen, this, &MusicPage::setOrder);
    column->addWidget(m_chips);
    m_detailsLine = new SongDetailsLine(tab);
    column->addWidget(m_detailsLine);

    m_allowBar = buildAllowBar();
    m_allowBar->setParent(tab);
    // An explicit hide() keeps the bar from appearing along with its parent; refreshSongsTab()
    // decides when it shows.
    m_allowBar->hide();
    column->addWidget(m_allowBar);

    auto* body = new QWidget(tab);
    m_songsBody = new QStackedLayout(body);
    m_spinner = loadingSpinner();
    m_songsBody->addWidget(m_spinner);

    m_permission = new EmptyState(QStringLiteral("lock"),
                                  QStringLiteral("Devov Ezezo needs your permission to play the music on this phone."));
    auto* allow = new MusicButton(MusicButton::Kind::filled, QStringLiteral("check"), QStringLiteral("Allow"));
    allow->setMinimumHeightHint(44);
    // Nothing is refreshed here: the page hears of the outcome through the player's signals and
    // then chooses the content again.
    connect(allow, &QAbstractButton::clicked, this, [this] { m_music.load(); });
    m_permission->setAction(allow);
    m_songsBody->addWidget(m_permission);

    m_songs = new SongList(m_music);
    m_songsBody->addWidget(m_songs);

    // The text is left empty because it names the query, which refreshSongsTab() fills in.
    m_noMatch = new EmptyState(QStringLiteral("library_music"), QString());
    m_songsBody->addWidget(m_noMatch);

    m_noMusic = new EmptyState(
        QStringLiteral("library_music"),
        QStringLiteral("No music found yet. Choose your music folders in the settings, or add music files."));
    auto* addFiles = new MusicButton(MusicButton::Kind::outlined, QStringLiteral("library_add"),
                                     QStringLiteral("Add music files"));
    connect(addFiles, &QAbstractButton::clicked, this, [this] { add(); });
    m_noMusic->setAction(addFiles);
    m_songsBody->addWidget(m_noMusic);

    column->addWidget(body, 1);
    return tab;
}

// The slim version of the permission request, for when access is denied but there are still songs
// to list. With an empty list the full permission state takes its place. The widget is returned
// without a parent, and the caller gives it one.
QWidget* MusicPage::buildAllowBar()
{
    auto* outer = new QWidget;
    auto* margins = new QVBoxLayout(outer);
    margins->setContentsMargins(16, 4, 16, 4);
    // The bar's rounded orange strip.
    auto* strip = new RoundedSurface(12, [] { return AppTheme::withAlpha(QColor(MusicColors::orange), 0.14); }, outer);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(12, 6, 6, 6);
    row->setSpacing(12);
    auto* lock = new QLabel(QStringLiteral("lock"), strip);
    lock->setFont(AppTheme::iconFont(22));
    lock->setFixedSize(22, 22);
    row->addWidget(lock);
    auto* text = new QLabel(QStringLiteral("Allow access to play the music and videos on this phone."), strip);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    auto* allow = new MusicButton(MusicButton::Kind::text, QString(), QStringLiteral("Allow"), strip);
    connect(allow, &QAbstractButton::clicked, this, [this] { m_music.load(); });
    row->addWidget(allow);
    margins->addWidget(strip);
    return outer;
}

void MusicPage::setOrder(SongOrder order)
{
    // Done before the early return, so the chips agree with the order even when it is asked for
    // again.
    m_chips->setOrder(order);
    if (order == m_order)
        return;
    // Stored before the refresh, because refreshSongsTab() reads m_order and not the argument.
    m_order = order;
    if (currentTab() == songsTab)
        refreshSongsTab(m_search->text());
    else
        m_stale[songsTab] = true;
}

// The list is arranged first, because the choice of content depends on whether it came out empty.
// Any song to show wins over the other states: a reload with 5 songs listed keeps the list in
// place, while one with none shows the spinner.
void MusicPage::refreshSongsTab(const QString& query)
{
    // Cleared here as well as in refreshTab(), since setOrder() calls this method directly.
    m_stale[songsTab] = false;
    m_detailsLine->setProgress(m_music.follower().progress());
    // The list gets no empty text of its own, because this tab shows its separate empty states
    // instead.
    m_songs->arrange(m_music.views().musicSongs(), m_order, query, QString());
    const bool empty = m_songs->isEmpty();
    m_allowBar->setVisible(m_music.accessDenied() && !empty);

    QWidget* shown = m_songs;
    if (empty) {
        // The order of the tests matters. While loading or without access, an empty result says
        // nothing about the query, so "no match" is considered only after both; what remains is an
        // empty library with no search.
        if (m_music.loading()) {
            shown = m_spinner;
        } else if (m_music.accessDenied()) {
            shown = m_permission;
        } else if (!query.isEmpty()) {
            m_noMatch->setText(QStringLiteral("No songs match \"") + query + QStringLiteral("\"."));
            shown = m_noMatch;
        } else {
            shown = m_noMusic;
        }
    }
    if (m_songsBody->currentWidget() != shown)
        m_songsBody->setCurrentWidget(shown);
}

EmptyState* MusicPage::shownEmptyState(Tab tab) const
{
    // Songs is handled before the general list case because its empty states lie beside the list,
    // not inside it. The cast gives nullptr when the spinner or the list is current.
    if (tab == songsTab)
        return qobject_cast<EmptyState*>(m_songsBody->currentWidget());
    if (SongList* list = songList(tab))
        return list->isEmpty() ? list->emptyState() : nullptr;
    // isVisibleTo() asks whether the state would show if the queue did, so the answer holds even
    // while another tab is in front.
    if (tab == queueTab)
        return m_queue->emptyState()->isVisibleTo(m_queue) ? m_queue->emptyState() : nullptr;
    return qobject_cast<EmptyState*>(m_pages->widget(tab));
}

QCoro::Task<void> MusicPage::add()
{
    // The page may be destroyed while the user is picking files, so it is checked through this
    // pointer after the wait. The files are added either way; only the banner is dropped. A count
    // of 0 shows no banner.
    QPointer<MusicPage> self(this);
    MusicPlayer* music = &m_music;
    const int count = co_await music->addFiles();
    if (!self || count == 0)
        co_return;
    NotificationBar::show(self, count == 1 ? QStringLiteral("1 song added.")
                                           : QString::number(count) + QStringLiteral(" songs added."));
}

} // namespace zedaz
