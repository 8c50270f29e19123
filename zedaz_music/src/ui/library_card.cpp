/*
 * Builds a refresh row and a catalog switch inside a fold card, then keeps both in step with the
 * service. Presses go outwards: the row emits refreshAsked() and the switch writes to MusicPlayer.
 * State comes back through refresh(), which setBusy() and the two service signals run. The spinner
 * depends on two independent conditions, m_busy and the service's loading(), and goes only when
 * both are false.
 */
#include "library_card.h"

#include "music_player.h"
#include "progress_spinner.h"
#include "setting_card_parts.h"
#include "setting_tile.h"
#include "theme.h"
#include "zedaz_fold_card.h"
#include "zedaz_switch.h"

#include <QVBoxLayout>

namespace zedaz {

namespace {

// The spinner at the end of the refresh row: 22 pixels, stroke 2.4, in the theme's primary colour.
QWidget* rowSpinner()
{
    // The first value is 22 - 2.4 = 19.6, so that it and the stroke together come to the fixed
    // size of 22.
    const qreal stroke = 2.4;
    auto* spinner = new ProgressSpinner({22 - stroke, stroke, 8, [] { return AppTheme::scheme().primary; }});
    spinner->setObjectName(QStringLiteral("refreshSpinner"));
    spinner->setAccessibleName(QStringLiteral("Refreshing"));
    spinner->setFixedSize(22, 22);
    return spinner;
}

} // namespace

LibraryCard::LibraryCard(MusicPlayer& music, const QString& foldId, QWidget* parent)
    : QWidget(parent), m_music(music)
{
    QVBoxLayout* layout = nullptr;
    QWidget* body = settingColumn(nullptr, 0, &layout);
    m_refreshTile = new SettingTile(
        QStringLiteral("refresh"), QStringLiteral("Refresh library"),
        QStringLiteral("Read the songs and videos on this phone again, and get new songs from Devov Ezezo."));
    m_refreshTile->setObjectName(QStringLiteral("refreshLibrary"));
    // The row is not disabled while work runs; a press is dropped here under the same two
    // conditions that show the spinner.
    connect(m_refreshTile, &QAbstractButton::clicked, this, [this] {
        if (!m_busy && !m_music.loading())
            emit refreshAsked();
    });
    layout->addWidget(m_refreshTile);

    m_catalogSwitch = new ZedazSwitch;
    m_catalogSwitch->setAccessibleName(QStringLiteral("Get Devov Ezezo Songs"));
    m_catalogTile = new SettingTile(QString(), QStringLiteral("Get Devov Ezezo Songs"),
                                    QStringLiteral("Automatically downloads the free songs from ")
                                        + m_music.catalog().catalogBase().host() + QStringLiteral("."),
                                    m_catalogSwitch);
    m_catalogTile->setObjectName(QStringLiteral("getDevovEzezoSongs"));
    connect(m_catalogSwitch, &QAbstractButton::clicked, this, [this](bool on) { m_music.setGetDevovEzezoSongs(on); });
    // A press on the tile clicks the switch, which toggles it and emits its own clicked signal, so
    // both ways in end in the one handler above.
    connect(m_catalogTile, &QAbstractButton::clicked, m_catalogSwitch, &QAbstractButton::click);
    layout->addWidget(m_catalogTile);

    m_card = new ZedazFoldCard(foldId, QStringLiteral("library_music"), QStringLiteral("Library"), QString(), body);
    holdSettingCard(this, m_card);
    refresh();
    for (const auto changed : {&MusicPlayer::loadChanged, &MusicPlayer::catalogChanged})
        connect(&m_music, changed, this, &LibraryCard::refresh);
}

void LibraryCard::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

void LibraryCard::refresh()
{
    const bool on = m_music.catalog().enabled();
    setFoldSummary(m_card, on ? QStringLiteral("Devov Ezezo Songs: on") : QStringLiteral("Devov Ezezo Songs: off"));
    // setChecked() does not emit clicked, so following the service here never writes back to it.
    if (m_catalogSwitch->isChecked() != on)
        m_catalogSwitch->setChecked(on);
    // The spinner also shows while a scan that a change of folders started runs.
    const bool working = m_busy || m_music.loading();
    // m_spinner is non-null exactly while the row holds a spinner, so repeated refreshes during
    // one run keep the same one.
    if (working && !m_spinner) {
        m_spinner = rowSpinner();
        m_refreshTile->setTrailing(m_spinner);
    } else if (!working && m_spinner) {
        m_refreshTile->setTrailing(nullptr);
        m_spinner = nullptr;
    }
}

} // namespace zedaz
