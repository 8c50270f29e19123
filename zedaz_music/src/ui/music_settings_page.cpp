/*
 * Assembles the settings page from cards that each work on the shared MusicPlayer, and runs the
 * two jobs that belong to the page as a whole: asking for the equalizer's data on first show, and
 * refreshing the library with a banner at the end. Both are coroutines that can outlast the page,
 * so after each wait they check that it still exists and has not been left. Two further cards can
 * be supplied from outside through hooks, which have to be set before a page is built. The
 * accessors only pass on what the cards hold.
 */
#include "music_settings_page.h"

#include "always_scrollbar.h"
#include "amplify_card.h"
#include "collapsible_card.h"
#include "equalizer_card.h"
#include "folders_card.h"
#include "library_card.h"
#include "loudness_card.h"
#include "music_player.h"
#include "nav_stack.h"
#include "notification_bar.h"
#include "restore_card.h"
#include "setting_card_parts.h"
#include "tab_stops.h"
#include "zedaz_app_bar.h"
#include "zedaz_fold_card.h"

#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace zedaz {

namespace {

// The hook is a static inside a function, so it is created on first use and can be set at any
// point of start-up. The returned reference serves for both reading and replacing it.
MusicSettingsPage::PermissionsCard& permissionsHook()
{
    static MusicSettingsPage::PermissionsCard hook;
    return hook;
}

MusicSettingsPage::PermissionsCard& desktopHook()
{
    static MusicSettingsPage::PermissionsCard hook;
    return hook;
}

} // namespace

MusicSettingsPage::MusicSettingsPage(MusicPlayer& music, QWidget* parent)
    : QWidget(parent), m_music(music)
{
    setObjectName(QStringLiteral("musicSettingsPage"));
    build();
}

MusicSettingsPage::~MusicSettingsPage() = default;

NavRoute* MusicSettingsPage::open(QWidget* context, MusicPlayer& music)
{
    NavStack* stack = NavStack::of(context);
    // A context outside any navigation stack has nowhere to push the page, so the caller gets
    // nullptr and nothing opens.
    if (!stack)
        return nullptr;
    MusicPlayer* service = &music;
    // The stack gets a function that makes the page rather than the page itself. It holds the
    // player's address, so the player must outlive the route.
    return stack->push([service] { return new MusicSettingsPage(*service); },
                       {QStringLiteral("music_settings"), {}});
}

// Affects only pages built afterwards, since build() reads the hook once. An empty function
// removes the card again.
void MusicSettingsPage::setPermissionsCard(PermissionsCard card)
{
    permissionsHook() = std::move(card);
}

const MusicSettingsPage::PermissionsCard& MusicSettingsPage::permissionsCard()
{
    return permissionsHook();
}

void MusicSettingsPage::setDesktopCard(PermissionsCard card)
{
    desktopHook() = std::move(card);
}

// The order is part of the contract: build() takes the first six by position, 0 for the library
// card up to 5 for the amplify card. A new id put among them would shift the ones behind it onto
// the wrong cards. The seventh is there for completeness of the list; LoudnessCard is not handed
// it.
const QStringList& MusicSettingsPage::foldIds()
{
    static const QStringList ids = {
        QStringLiteral("music.settings.library"),       QStringLiteral("music.settings.restore"),
        QStringLiteral("music.settings.music_folders"), QStringLiteral("music.settings.excluded_folders"),
        QStringLiteral("music.settings.equalizer"),     QStringLiteral("music.settings.amplify"),
        LoudnessCard::foldId(),
    };
    return ids;
}

QString MusicSettingsPage::catalogHost() const
{
    return m_music.catalog().catalogBase().host();
}

QString MusicSettingsPage::frequencyLabel(int hertz)
{
    return frequencyText(hertz);
}

QString MusicSettingsPage::decibels(int mb, int decimals)
{
    return decibelsText(mb, decimals);
}

void MusicSettingsPage::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    ZedazAppBarOptions options;
    options.title = QStringLiteral("Music settings");
    options.showNav = true;
    options.hints = true;
    m_appBar = new ZedazAppBar(options, this);
    outer->addWidget(m_appBar);

    // The holder takes the space under the app bar, and the scroll area is put into it at the end,
    // once the body has its cards.
    auto* holder = new QWidget(this);
    outer->addWidget(holder, 1);
    auto* body = new QWidget;
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(16, 16, 16, 16);
    list->setSpacing(12);
    // Two tests are needed: the hook may be unset, and a hook that is set may still return nullptr
    // to leave its card out.
    if (const PermissionsCard& card = permissionsCard()) {
        m_permissions = card(this);
        if (m_permissions)
            list->addWidget(m_permissions);
    }
    const QStringList& ids = foldIds();
    m_library = new LibraryCard(m_music, ids[0]);
    // The card only reports the request. The page carries it out, because it guards against a
    // second run and shows the result.
    connect(m_library, &LibraryCard::refreshAsked, this, [this] { refresh(); });
    list->addWidget(m_library);
    m_restore = new RestoreCard(m_music, ids[1]);
    list->addWidget(m_restore);
    m_folders = new FoldersCard(m_music, FoldersCard::Folders::music, ids[2]);
    list->addWidget(m_folders);
    m_excluded = new FoldersCard(m_music, FoldersCard::Folders::excluded, ids[3]);
    list->addWidget(m_excluded);
    m_equalizer = new EqualizerCard(m_music, ids[4]);
    list->addWidget(m_equalizer);
    m_amplify = new AmplifyCard(m_music, ids[5]);
    list->addWidget(m_amplify);
    m_loudness = new LoudnessCard(m_music);
    list->addWidget(m_loudness);
    if (const PermissionsCard& card = desktopHook()) {
        m_desktop = card(this);
        if (m_desktop)
            list->addWidget(m_desktop);
    }
    // Takes up the spare height, so the cards stay together at the top when they are shorter than
    // the view.
    list->addStretch(1);
    m_scroll = fillWithVerticalScroll(holder, body);
    m_scroll->setObjectName(QStringLiteral("musicSettingsScroll"));
}

bool MusicSettingsPage::ready() const
{
    return m_equalizer->ready();
}

const std::optional<EqualizerInfo>& MusicSettingsPage::info() const
{
    return m_equalizer->info();
}

// These accessors reach into cards that build() creates, and the constructor runs build(), so they
// can be called on a page that has not been shown yet.
ZedazFoldCard* MusicSettingsPage::libraryCard() const { return m_library->card(); }
CollapsibleCard* MusicSettingsPage::restoreCard() const { return m_restore->card(); }
ZedazFoldCard* MusicSettingsPage::foldersCard() const { return m_folders->card(); }
ZedazFoldCard* MusicSettingsPage::excludedCard() const { return m_excluded->card(); }
ZedazFoldCard* MusicSettingsPage::equalizerCard() const { return m_equalizer->card(); }
ZedazFoldCard* MusicSettingsPage::amplifyCard() const { return m_amplify->card(); }
SettingTile* MusicSettingsPage::refreshTile() const { return m_library->refreshTile(); }
QWidget* MusicSettingsPage::refreshSpinner() const { return m_library->spinner(); }
SettingTile* MusicSettingsPage::catalogTile() const { return m_library->catalogTile(); }
ZedazSwitch* MusicSettingsPage::catalogSwitch() const { return m_library->catalogSwitch(); }
QLabel* MusicSettingsPage::restoreText() const { return m_restore->text(); }
SettingRows* MusicSettingsPage::restoreRows() const { return m_restore->rows(); }
MusicButton* MusicSettingsPage::restoreAllButton() const { return m_restore->restoreAll(); }
SettingRows* MusicSettingsPage::folderRows() const { return m_folders->rows(); }
SettingRows* MusicSettingsPage::excludedRows() const { return m_excluded->rows(); }
QLabel* MusicSettingsPage::foldersEmptyText() const { return m_folders->emptyText(); }
QLabel* MusicSettingsPage::excludedEmptyText() const { return m_excluded->emptyText(); }
MusicButton* MusicSettingsPage::addFolderButton() const { return m_folders->addButton(); }
MusicButton* MusicSettingsPage::addExcludedButton() const { return m_excluded->addButton(); }
SettingTile* MusicSettingsPage::equalizerTile() const { return m_equalizer->tile(); }
ZedazSwitch* MusicSettingsPage::equalizerSwitch() const { return m_equalizer->onSwitch(); }
QWidget* MusicSettingsPage::presetChips() const { return m_equalizer->presetChips(); }
QList<ZedazSlider*> MusicSettingsPage::bandSliders() const { return m_equalizer->bandSliders(); }
QList<QLabel*> MusicSettingsPage::bandValues() const { return m_equalizer->bandValues(); }
QLabel* MusicSettingsPage::amplifyText() const { return m_amplify->text(); }
ZedazSlider* MusicSettingsPage::amplifySlider() const { return m_amplify->slider(); }
// The writer is handed out by reference, so the caller acts on the card's own and not on a copy.
PacedWrite& MusicSettingsPage::equalizerWrites() const { return m_equalizer->writes(); }
PacedWrite& MusicSettingsPage::amplifyWrites() const { return m_amplify->writes(); }

QList<QWidget*> MusicSettingsPage::tabStops() const
{
    // The bar's stops come first, then the cards' in reading order; the scrolled widget is
    // searched, not the scroll area around it.
    return TabStops::leftToRight(m_appBar) + TabStops::readingOrder(m_scroll->widget());
}

bool MusicSettingsPage::focusNextPrevChild(bool next)
{
    return TabStops::move(tabStops(), next) || QWidget::focusNextPrevChild(next);
}

void MusicSettingsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The zero timer runs once control is back in the event loop. Having this page as its context,
    // it is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, [this] { TabStops::chain(tabStops()); });
    // What follows is done on the first show only; showing the page again neither connects a
    // second time nor repeats the question.
    if (m_asked)
        return;
    m_asked = true;
    // Looked up here rather than in the constructor, because the page is not yet on the stack
    // while it is being made. A popped page may exist for a while longer, so m_gone records the
    // leaving separately from destruction.
    if (NavRoute* route = NavStack::routeOf(this))
        connect(route, &NavRoute::popped, this, [this] { m_gone = true; });
    askEqualizer();
}

QCoro::Task<void> MusicSettingsPage::askEqualizer()
{
    QPointer<MusicSettingsPage> self(this);
    MusicPlayer& music = m_music;
    QCoro::Task<EqualizerInfo> asking = music.equalizer();
    const EqualizerInfo info = co_await std::move(asking);
    // The answer is dropped if the page was destroyed or left meanwhile. From here on the page is
    // reached through the guarded pointer.
    if (!self || self->gone())
        co_return;
    self->m_equalizer->setInfo(info);
}

QCoro::Task<void> MusicSettingsPage::refresh()
{
    // A request made during a running refresh is dropped, not queued. The flag is set before the
    // first wait, so a second tap already finds it.
    if (m_busy)
        co_return;
    m_busy = true;
    m_library->setBusy(true);
    QPointer<MusicSettingsPage> self(this);
    // The page goes along as a QPointer, so that refreshNow() can test it after each of its own
    // waits.
    QCoro::Task<void> running = refreshNow(self, m_music);
    co_await std::move(running);
    if (!self)
        co_return;
    // Reached however refreshNow() returned, including early because the page was popped, so the
    // busy state ends in each case where the page still exists. The signal comes last, when a
    // listener can already start another refresh.
    self->m_busy = false;
    self->m_library->setBusy(false);
    emit self->refreshed();
}

// Loads the library first and starts the sync only when that is done. Leaving the page during the
// load therefore means the sync is not started; leaving during the sync only drops the banner.
QCoro::Task<void> MusicSettingsPage::refreshNow(QPointer<MusicSettingsPage> page, MusicPlayer& music)
{
    QCoro::Task<void> loading = music.load();
    co_await std::move(loading);
    if (!page || page->gone())
        co_return;
    QCoro::Task<int> syncing = music.syncDevovEzezoSongs();
    const int n = co_await std::move(syncing);
    if (!page || page->gone())
        co_return;
    QString message;
    // The count decides the wording: 1 has its own singular text, 3 gives "3 new songs", a
    // negative value reports that the catalog's host could not be reached, and 0 says the library
    // is up to date.
    if (n == 1)
        message = QStringLiteral("1 new song from Devov Ezezo.");
    else if (n > 1)
        message = QString::number(n) + QStringLiteral(" new songs from Devov Ezezo.");
    else if (n < 0)
        message = QStringLiteral("Could not reach ") + page->catalogHost() + QStringLiteral(".");
    else
        message = QStringLiteral("Library is up to date.");
    NotificationBar::show(page, message);
}

} // namespace zedaz
