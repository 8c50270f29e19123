#include "music_settings_page.h"

#include "always_scrollbar.h"
#include "collapsible_card.h"
#include "file_picker.h"
#include "focus_ring.h"
#include "kit_text.h"
#include "loudness_card.h"
#include "music_button.h"
#include "music_colors.h"
#include "music_player.h"
#include "nav_stack.h"
#include "notification_bar.h"
#include "paced_write.h"
#include "setting_rows.h"
#include "setting_tile.h"
#include "shared_list.h"
#include "tab_stops.h"
#include "theme.h"
#include "wrap_layout.h"
#include "zedaz_app_bar.h"
#include "zedaz_fold_card.h"
#include "zedaz_panel.h"
#include "zedaz_slider.h"
#include "zedaz_switch.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zedaz {

using namespace std::chrono_literals;

namespace {

// Stored writes of a dragged slider: a few per second, and always the last value.
constexpr auto storeInterval = 250ms;

const QString folderDescription = QStringLiteral("The folders music is found in.");
const QString excludedDescription = QStringLiteral("Music in these folders is ignored (ringtones, recordings, voice notes).");
const QString foldersEmpty = QStringLiteral("None chosen: your Music folder.");
const QString excludedEmpty = QStringLiteral("None.");

// The spinner at the end of the refresh row: 22 pixels, stroke 2.4.
class RowSpinner : public QWidget {
public:
    explicit RowSpinner(QWidget* parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("refreshSpinner"));
        setAccessibleName(QStringLiteral("Refreshing"));
        setFixedSize(22, 22);
        m_timer.setInterval(16);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 8) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal stroke = 2.4;
        const QRectF box = QRectF(rect()).adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
        p.setPen(QPen(AppTheme::scheme().primary, stroke, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(box, -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

QWidget* column(QWidget* parent, int spacing, QVBoxLayout** layout)
{
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    *layout = l;
    return w;
}

QString countText(qsizetype n, const QString& one, const QString& many)
{
    return QString::number(n) + (n == 1 ? one : many);
}

// The text after the last backslash or slash; a folder given with a trailing separator is
// named by the part before it.
QString lastPart(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && (trimmed.endsWith(u'/') || trimmed.endsWith(u'\\')))
        trimmed.chop(1);
    const qsizetype separator = std::max(trimmed.lastIndexOf(u'\\'), trimmed.lastIndexOf(u'/'));
    const QString part = trimmed.mid(separator + 1);
    return part.isEmpty() ? path : part;
}

QString amplifySummary(int mb)
{
    return mb == 0 ? QStringLiteral("Off") : QStringLiteral("+") + MusicSettingsPage::decibels(mb, 1) + QStringLiteral(" dB");
}

QString amplifySentence(int mb)
{
    return mb > 0 ? QStringLiteral("Every song ") + MusicSettingsPage::decibels(mb, 1) + QStringLiteral(" dB louder.")
                  : QStringLiteral("Off: songs play at their own volume.");
}

// Fold cards redraw their header on every new summary; a notification that changes nothing
// must cost nothing.
void setSummary(ZedazFoldCard* card, const QString& summary)
{
    if (card->panel()->subtitle() != summary)
        card->setSubtitle(summary);
}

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
    m_eqWrites = new PacedWrite(storeInterval, this);
    m_amplifyWrites = new PacedWrite(storeInterval, this);
    build();
    rebuild();
    for (const auto changed : {&MusicPlayer::libraryChanged, &MusicPlayer::soundChanged, &MusicPlayer::loadChanged,
                               &MusicPlayer::catalogChanged})
        connect(&m_music, changed, this, &MusicSettingsPage::rebuild);
}

MusicSettingsPage::~MusicSettingsPage()
{
    // A value still waiting to be stored is stored now.
    m_eqWrites->flush();
    m_amplifyWrites->flush();
}

NavRoute* MusicSettingsPage::open(QWidget* context, MusicPlayer& music)
{
    NavStack* stack = NavStack::of(context);
    if (!stack)
        return nullptr;
    MusicPlayer* service = &music;
    return stack->push([service] { return new MusicSettingsPage(*service); },
                       {QStringLiteral("music_settings"), {}});
}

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
    return m_music.catalogBase().host();
}

QString MusicSettingsPage::frequencyLabel(int hertz)
{
    if (hertz < 1000)
        return QString::number(hertz) + QStringLiteral(" Hz");
    const QString kilo = hertz % 1000 == 0 ? QString::number(hertz / 1000) : QString::number(hertz / 1000.0, 'f', 1);
    return kilo + QStringLiteral(" kHz");
}

QString MusicSettingsPage::decibels(int mb, int decimals)
{
    const double db = mb / 100.0;
    if (decimals == 0) {
        const long whole = std::lround(db); // halves away from zero
        return QString::number(whole == 0 ? 0 : whole);
    }
    QString text = QString::number(db, 'f', decimals);
    if (text.startsWith(u'-') && text.mid(1).remove(u'0').remove(u'.').isEmpty())
        text.remove(0, 1);
    return text;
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

    auto* holder = new QWidget(this);
    outer->addWidget(holder, 1);
    auto* body = new QWidget;
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(16, 16, 16, 16);
    list->setSpacing(12);
    if (const PermissionsCard& card = permissionsCard()) {
        m_permissions = card(this);
        if (m_permissions)
            list->addWidget(m_permissions);
    }
    list->addWidget(buildLibraryCard());
    list->addWidget(buildRestoreCard());
    list->addWidget(buildFolderCard(m_folders, Folders::music));
    list->addWidget(buildFolderCard(m_excluded, Folders::excluded));
    list->addWidget(buildEqualizerCard());
    list->addWidget(buildAmplifyCard());
    m_loudness = new LoudnessCard(m_music);
    list->addWidget(m_loudness);
    if (const PermissionsCard& card = desktopHook()) {
        m_desktop = card(this);
        if (m_desktop)
            list->addWidget(m_desktop);
    }
    list->addStretch(1);
    m_scroll = fillWithVerticalScroll(holder, body);
    m_scroll->setObjectName(QStringLiteral("musicSettingsScroll"));
}

QWidget* MusicSettingsPage::buildLibraryCard()
{
    QVBoxLayout* layout = nullptr;
    QWidget* body = column(nullptr, 0, &layout);
    m_refreshTile = new SettingTile(
        QStringLiteral("refresh"), QStringLiteral("Refresh library"),
        QStringLiteral("Read the songs and videos on this phone again, and get new songs from Devov Ezezo."));
    m_refreshTile->setObjectName(QStringLiteral("refreshLibrary"));
    connect(m_refreshTile, &QAbstractButton::clicked, this, [this] {
        if (!m_busy && !m_music.loading())
            refresh();
    });
    layout->addWidget(m_refreshTile);

    m_catalogSwitch = new ZedazSwitch;
    m_catalogSwitch->setAccessibleName(QStringLiteral("Get Devov Ezezo Songs"));
    m_catalogTile = new SettingTile(QString(), QStringLiteral("Get Devov Ezezo Songs"),
                                    QStringLiteral("Automatically downloads the free songs from ") + catalogHost()
                                        + QStringLiteral("."),
                                    m_catalogSwitch);
    m_catalogTile->setObjectName(QStringLiteral("getDevovEzezoSongs"));
    connect(m_catalogSwitch, &QAbstractButton::clicked, this,
            [this](bool on) { m_music.setGetDevovEzezoSongs(on); });
    connect(m_catalogTile, &QAbstractButton::clicked, m_catalogSwitch, &QAbstractButton::click);
    layout->addWidget(m_catalogTile);

    m_libraryCard = new ZedazFoldCard(foldIds()[0], QStringLiteral("library_music"), QStringLiteral("Library"),
                                      QString(), body);
    return m_libraryCard;
}

QWidget* MusicSettingsPage::buildRestoreCard()
{
    QVBoxLayout* layout = nullptr;
    QWidget* body = column(nullptr, 4, &layout);
    m_restoreText = kitLabel(
        QStringLiteral("Songs you remove with the \u2212 on a song wait here, and can be put back."),
        TextStyle::bodySmall, -1, &ColorScheme::onSurfaceVariant);
    m_restoreText->setWordWrap(true);
    layout->addWidget(m_restoreText);
    m_restoreRows = new SettingRows(QStringLiteral("music_off"), 1, SettingRows::Action::textButton, QString(),
                                    QStringLiteral("Restore"));
    m_restoreRows->setObjectName(QStringLiteral("removedSongs"));
    connect(m_restoreRows, &SettingRows::actionClicked, this, [this](int row) {
        if (row >= 0 && row < m_hiddenShown.size())
            m_music.restoreToLibrary(m_hiddenShown.at(row));
    });
    layout->addWidget(m_restoreRows);
    m_restoreAll = new MusicButton(MusicButton::Kind::text, QStringLiteral("restore"), QStringLiteral("Restore all"));
    connect(m_restoreAll, &QAbstractButton::clicked, this, [this] { m_music.restoreAllToLibrary(); });
    layout->addWidget(m_restoreAll, 0, Qt::AlignLeft);

    m_restoreCard = new CollapsibleCard(foldIds()[1], QStringLiteral("Restore to Library"), QString(), {body});
    return m_restoreCard;
}

QWidget* MusicSettingsPage::buildFolderCard(FolderCard& card, Folders which)
{
    const bool music = which == Folders::music;
    QVBoxLayout* layout = nullptr;
    QWidget* body = column(nullptr, 4, &layout);
    QLabel* description = kitLabel(music ? folderDescription : excludedDescription, TextStyle::bodyMedium, -1,
                                   &ColorScheme::onSurfaceVariant);
    description->setWordWrap(true);
    description->setContentsMargins(4, 0, 4, 4);
    layout->addWidget(description);
    card.empty = kitLabel(music ? foldersEmpty : excludedEmpty, TextStyle::bodySmall, -1, &ColorScheme::onSurfaceVariant);
    card.empty->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(card.empty);
    card.rows = new SettingRows(QStringLiteral("folder"), 2, SettingRows::Action::iconButton, QStringLiteral("close"),
                                QStringLiteral("Remove"));
    card.rows->setObjectName(music ? QStringLiteral("musicFolders") : QStringLiteral("excludedFolders"));
    connect(card.rows, &SettingRows::actionClicked, this, [this, which](int row) { removeFolder(which, row); });
    layout->addWidget(card.rows);
    card.add = new MusicButton(MusicButton::Kind::text, QStringLiteral("create_new_folder"), QStringLiteral("Add folder"));
    connect(card.add, &QAbstractButton::clicked, this, [this, which] { addFolder(which); });
    layout->addWidget(card.add, 0, Qt::AlignLeft);

    card.card = new ZedazFoldCard(music ? foldIds()[2] : foldIds()[3], QStringLiteral("folder_open"),
                                  music ? QStringLiteral("Music folders") : QStringLiteral("Excluded folders"), QString(),
                                  body);
    return card.card;
}

QWidget* MusicSettingsPage::buildEqualizerCard()
{
    QVBoxLayout* layout = nullptr;
    QWidget* body = column(nullptr, 0, &layout);
    m_eqSwitch = new ZedazSwitch;
    m_eqSwitch->setAccessibleName(QStringLiteral("On"));
    m_eqSwitch->setEnabled(false);
    m_eqTile = new SettingTile(QString(), QStringLiteral("On"), QStringLiteral("Looking for the phone's equalizer\u2026"),
                               m_eqSwitch);
    m_eqTile->setObjectName(QStringLiteral("equalizerOn"));
    m_eqTile->setEnabled(false);
    connect(m_eqSwitch, &QAbstractButton::clicked, this, [this](bool on) {
        if (m_info)
            m_music.setEqualizer(levels(), on);
    });
    connect(m_eqTile, &QAbstractButton::clicked, m_eqSwitch, &QAbstractButton::click);
    layout->addWidget(m_eqTile);

    QVBoxLayout* controls = nullptr;
    m_eqControls = column(body, 0, &controls);
    m_eqControls->setContentsMargins(4, 0, 4, 0);
    m_eqControls->hide();
    layout->addWidget(m_eqControls);

    m_equalizerCard = new ZedazFoldCard(foldIds()[4], QStringLiteral("equalizer"), QStringLiteral("Equalizer"), QString(),
                                        body);
    return m_equalizerCard;
}

void MusicSettingsPage::buildBands()
{
    auto* controls = static_cast<QVBoxLayout*>(m_eqControls->layout());
    if (!m_info->presets.isEmpty()) {
        m_chips = new QWidget(m_eqControls);
        m_chips->setObjectName(QStringLiteral("presetChips"));
        auto* wrap = new WrapLayout(8, m_chips);
        wrap->setVerticalSpacing(4);
        QStringList names = m_info->presets;
        names.append(QStringLiteral("Flat"));
        for (qsizetype i = 0; i < names.size(); ++i) {
            auto* chip = new QPushButton(names[i], m_chips);
            chip->setProperty("kind", "chip");
            chip->setCursor(Qt::PointingHandCursor);
            FocusRing::follow(chip, -1);
            const int preset = int(i);
            const bool flat = i == m_info->presets.size();
            connect(chip, &QPushButton::clicked, this, [this, preset, flat] {
                if (flat)
                    m_music.setEqualizer(QList<int>(m_info->bands.size(), 0));
                else
                    choosePreset(preset);
            });
            wrap->addWidget(chip);
        }
        controls->addWidget(m_chips);
        controls->addSpacing(8);
    }

    const int divisions = std::clamp(int(std::lround((m_info->maxMb - m_info->minMb) / 100.0)), 1, 60);
    for (qsizetype band = 0; band < m_info->bands.size(); ++band) {
        auto* row = new QWidget(m_eqControls);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        const QString frequency = frequencyLabel(m_info->bands[band]);
        QLabel* label = kitLabel(frequency, TextStyle::bodyMedium, 500, &ColorScheme::onSurface);
        label->setFixedWidth(64);
        line->addWidget(label);
        auto* slider = new ZedazSlider;
        slider->setAccessibleName(frequency);
        slider->setRange(m_info->minMb, m_info->maxMb);
        slider->setDivisions(divisions);
        slider->setLabel([](int value) { return decibels(value, 1) + QStringLiteral(" dB"); });
        const int index = int(band);
        connect(slider, &ZedazSlider::moved, this, [this, index](int value) { moveBand(index, value); });
        connect(slider, &ZedazSlider::released, m_eqWrites, &PacedWrite::flush);
        line->addWidget(slider, 1);
        QLabel* value = kitLabel(QString(), TextStyle::bodyMedium, -1, &ColorScheme::onSurfaceVariant);
        value->setFixedWidth(52);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(value);
        controls->addWidget(row);
        m_bandSliders.append(slider);
        m_bandValues.append(value);
    }
}

QWidget* MusicSettingsPage::buildAmplifyCard()
{
    QVBoxLayout* layout = nullptr;
    QWidget* body = column(nullptr, 4, &layout);
    m_amplifyText = kitLabel(QString(), TextStyle::bodyMedium, -1, &ColorScheme::onSurfaceVariant);
    m_amplifyText->setWordWrap(true);
    m_amplifyText->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(m_amplifyText);
    m_amplifySlider = new ZedazSlider;
    m_amplifySlider->setAccessibleName(QStringLiteral("Amplify"));
    m_amplifySlider->setRange(0, 1500);
    m_amplifySlider->setDivisions(15);
    m_amplifySlider->setLabel([](int value) { return QStringLiteral("+") + decibels(value, 0) + QStringLiteral(" dB"); });
    connect(m_amplifySlider, &ZedazSlider::moved, this, &MusicSettingsPage::moveAmplify);
    connect(m_amplifySlider, &ZedazSlider::released, m_amplifyWrites, &PacedWrite::flush);
    layout->addWidget(m_amplifySlider);
    m_amplifyCard = new ZedazFoldCard(foldIds()[5], QStringLiteral("volume_up"), QStringLiteral("Amplify"), QString(),
                                      body);
    return m_amplifyCard;
}

QList<QWidget*> MusicSettingsPage::tabStops() const
{
    return TabStops::leftToRight(m_appBar) + TabStops::readingOrder(m_scroll->widget());
}

bool MusicSettingsPage::focusNextPrevChild(bool next)
{
    return TabStops::move(tabStops(), next) || QWidget::focusNextPrevChild(next);
}

void MusicSettingsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QTimer::singleShot(0, this, [this] { TabStops::chain(tabStops()); });
    if (m_asked)
        return;
    m_asked = true;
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
    if (!self || self->gone())
        co_return;
    self->m_info = info;
    self->m_ready = true;
    self->buildBands();
    self->rebuildEqualizer();
}

void MusicSettingsPage::rebuild()
{
    rebuildLibrary();
    rebuildRestore();
    rebuildFolders(m_folders, m_music.folders(), Folders::music);
    rebuildFolders(m_excluded, m_music.excluded(), Folders::excluded);
    rebuildEqualizer();
    rebuildAmplify();
    m_loudness->refresh();
}

void MusicSettingsPage::rebuildLibrary()
{
    const bool on = m_music.getDevovEzezoSongs();
    setSummary(m_libraryCard, on ? QStringLiteral("Devov Ezezo Songs: on") : QStringLiteral("Devov Ezezo Songs: off"));
    if (m_catalogSwitch->isChecked() != on)
        m_catalogSwitch->setChecked(on);
    // The spinner also shows while a scan that a change of folders started runs.
    const bool working = m_busy || m_music.loading();
    if (working && !m_spinner) {
        m_spinner = new RowSpinner;
        m_refreshTile->setTrailing(m_spinner);
    } else if (!working && m_spinner) {
        m_refreshTile->setTrailing(nullptr);
        m_spinner = nullptr;
    }
}

void MusicSettingsPage::rebuildRestore()
{
    const QList<Song> hidden = m_music.hiddenSongs();
    if (m_restoreBuilt && sharesData(hidden, m_hiddenShown))
        return;
    m_restoreBuilt = true;
    m_hiddenShown = hidden;
    const qsizetype n = hidden.size();
    m_restoreCard->setSubtitle(n == 0 ? QStringLiteral("Nothing removed")
                                      : QString::number(n) + QStringLiteral(" removed from the library"));
    m_restoreText->setVisible(n == 0);
    m_restoreRows->setVisible(n > 0);
    m_restoreAll->setVisible(n > 0);
    const QList<Song> rows = hidden;
    m_restoreRows->setRows(int(n), [rows](int i) {
        const Song& song = rows.at(i);
        return SettingRow{song.title(), song.artistOrUnknown()};
    });
}

void MusicSettingsPage::rebuildFolders(FolderCard& card, const QStringList& folders, Folders which)
{
    if (card.built && sharesData(folders, card.shown))
        return;
    card.built = true;
    card.shown = folders;
    const qsizetype k = folders.size();
    const QString empty = which == Folders::music ? foldersEmpty : excludedEmpty;
    setSummary(card.card, k == 0 ? empty : countText(k, QStringLiteral(" folder"), QStringLiteral(" folders")));
    card.empty->setVisible(k == 0);
    card.rows->setVisible(k > 0);
    const QStringList rows = folders;
    card.rows->setRows(int(k), [rows](int i) { return SettingRow{lastPart(rows.at(i)), rows.at(i)}; });
}

QList<int> MusicSettingsPage::levels() const
{
    QList<int> out;
    if (!m_info)
        return out;
    const QList<int>& stored = m_music.eqLevels();
    out.reserve(m_info->bands.size());
    for (qsizetype i = 0; i < m_info->bands.size(); ++i)
        out.append(i < stored.size() ? stored[i] : 0);
    return out;
}

void MusicSettingsPage::rebuildEqualizer()
{
    const bool on = m_music.eqOn() && m_info.has_value();
    setSummary(m_equalizerCard, on ? QStringLiteral("On") : QStringLiteral("Off"));
    m_eqSwitch->setEnabled(m_ready);
    m_eqTile->setEnabled(m_ready);
    if (m_eqSwitch->isChecked() != on)
        m_eqSwitch->setChecked(on);
    m_eqTile->setSubtitle(m_ready ? QStringLiteral("Shape the sound of every song. Works with MP3, FLAC, OGG and WAV "
                                                   "files; others play without it.")
                                  : QStringLiteral("Looking for the phone's equalizer\u2026"));
    if (m_eqControls->isVisible() != on)
        m_eqControls->setVisible(on);
    if (!m_info)
        return;
    const QList<int> shown = levels();
    for (qsizetype i = 0; i < m_bandSliders.size() && i < shown.size(); ++i) {
        const int level = std::clamp(shown[i], m_info->minMb, m_info->maxMb);
        ZedazSlider* slider = m_bandSliders[i];
        if (!slider->isSliderDown() && slider->value() != level)
            slider->setValue(level);
        const QString text = decibels(shown[i], 0) + QStringLiteral(" dB");
        if (m_bandValues[i]->text() != text)
            m_bandValues[i]->setText(text);
    }
}

void MusicSettingsPage::rebuildAmplify()
{
    const int mb = m_music.amplifyMb();
    setSummary(m_amplifyCard, amplifySummary(mb));
    const QString sentence = amplifySentence(mb);
    if (m_amplifyText->text() != sentence)
        m_amplifyText->setText(sentence);
    if (!m_amplifySlider->isSliderDown() && m_amplifySlider->value() != mb)
        m_amplifySlider->setValue(mb);
}

void MusicSettingsPage::moveBand(int band, int value)
{
    QList<int> changed = levels();
    if (band < 0 || band >= changed.size())
        return;
    changed[band] = value;
    MusicPlayer* music = &m_music;
    m_eqWrites->change([music, changed](bool stored) {
        music->setEqualizer(changed, std::nullopt,
                            stored ? MusicPlayer::SoundWrite::stored : MusicPlayer::SoundWrite::live);
    });
}

void MusicSettingsPage::moveAmplify(int value)
{
    MusicPlayer* music = &m_music;
    m_amplifyWrites->change([music, value](bool stored) {
        music->setAmplify(value, stored ? MusicPlayer::SoundWrite::stored : MusicPlayer::SoundWrite::live);
    });
}

QCoro::Task<void> MusicSettingsPage::choosePreset(int preset)
{
    MusicPlayer& music = m_music;
    QCoro::Task<QList<int>> asking = music.presetLevels(preset);
    const QList<int> levels = co_await std::move(asking);
    if (!levels.isEmpty()) {
        QCoro::Task<void> setting = music.setEqualizer(levels);
        co_await std::move(setting);
    }
}

void MusicSettingsPage::removeFolder(Folders which, int row)
{
    const QStringList& folders = which == Folders::music ? m_music.folders() : m_music.excluded();
    if (row < 0 || row >= folders.size())
        return;
    QStringList changed = folders;
    changed.removeAt(row);
    if (which == Folders::music)
        m_music.setFolders(changed);
    else
        m_music.setExcluded(changed);
}

QCoro::Task<void> MusicSettingsPage::addFolder(Folders which)
{
    MusicPlayer& music = m_music;
    QCoro::Task<QString> picking = FilePicker::instance().pickFolder(QStringLiteral("Add folder"));
    const QString picked = co_await std::move(picking);
    if (picked.isEmpty())
        co_return;
    // The service lives for the whole run, so the change goes on even if the screen has gone.
    const QString path = QDir::toNativeSeparators(picked);
    const QStringList& folders = which == Folders::music ? music.folders() : music.excluded();
    if (folders.contains(path))
        co_return;
    QStringList changed = folders;
    changed.append(path);
    QCoro::Task<void> saving = which == Folders::music ? music.setFolders(changed) : music.setExcluded(changed);
    co_await std::move(saving);
}

QCoro::Task<void> MusicSettingsPage::refresh()
{
    if (m_busy)
        co_return;
    m_busy = true;
    rebuildLibrary();
    QPointer<MusicSettingsPage> self(this);
    QCoro::Task<void> running = refreshNow(self, m_music);
    co_await std::move(running);
    if (!self)
        co_return;
    self->m_busy = false;
    self->rebuildLibrary();
    emit self->refreshed();
}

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
