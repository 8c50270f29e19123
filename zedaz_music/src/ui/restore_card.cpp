/*
 * Builds a collapsible card from a hint text, a list of removed songs and a button that restores
 * them all, and fills it in refresh. Clicks only ask the player to restore songs; the card's
 * contents change when libraryChanged calls refresh, which also keeps the list that row clicks are
 * looked up in.
 */
#include "restore_card.h"

#include "collapsible_card.h"
#include "kit_text.h"
#include "library/shared_list.h"
#include "music_button.h"
#include "music_player.h"
#include "setting_card_parts.h"
#include "setting_rows.h"
#include "theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zedaz {

RestoreCard::RestoreCard(MusicPlayer& music, const QString& foldId, QWidget* parent)
    : QWidget(parent), m_music(music)
{
    QVBoxLayout* layout = nullptr;
    QWidget* body = settingColumn(nullptr, 4, &layout);
    m_text = kitLabel(QStringLiteral("Songs you remove with the \u2212 on a song wait here, and can be put back."),
                      TextStyle::bodySmall, -1, &ColorScheme::onSurfaceVariant);
    m_text->setWordWrap(true);
    layout->addWidget(m_text);
    m_rows = new SettingRows(QStringLiteral("music_off"), 1, SettingRows::Action::textButton, QString(),
                             QStringLiteral("Restore"));
    m_rows->setObjectName(QStringLiteral("removedSongs"));
    connect(m_rows, &SettingRows::actionClicked, this, [this](int row) {
        // The row counts in the list as last shown, so it is checked against that list.
        if (row >= 0 && row < m_hiddenShown.size())
            m_music.restoreToLibrary(m_hiddenShown.at(row));
    });
    layout->addWidget(m_rows);
    m_restoreAll = new MusicButton(MusicButton::Kind::text, QStringLiteral("restore"), QStringLiteral("Restore all"));
    connect(m_restoreAll, &QAbstractButton::clicked, this, [this] { m_music.restoreAllToLibrary(); });
    layout->addWidget(m_restoreAll, 0, Qt::AlignLeft);

    m_card = new CollapsibleCard(foldId, QStringLiteral("Restore to Library"), QString(), {body});
    holdSettingCard(this, m_card);
    // Comes after the card is made, since refresh writes to all the widgets.
    refresh();
    connect(&m_music, &MusicPlayer::libraryChanged, this, &RestoreCard::refresh);
}

void RestoreCard::refresh()
{
    const QList<Song> hidden = m_music.views().hiddenSongs();
    // Library changes that leave the removed songs alone stop here. The flag lets the first call
    // through, as two empty lists could count as the same and the subtitle would stay blank.
    if (m_built && sharesData(hidden, m_hiddenShown))
        return;
    m_built = true;
    m_hiddenShown = hidden;
    const qsizetype n = hidden.size();
    m_card->setSubtitle(n == 0 ? QStringLiteral("Nothing removed")
                               : QString::number(n) + QStringLiteral(" removed from the library"));
    m_text->setVisible(n == 0);
    m_rows->setVisible(n > 0);
    m_restoreAll->setVisible(n > 0);
    // The lambda holds its own implicitly shared copy, so its rows stay valid when m_hiddenShown
    // is replaced.
    const QList<Song> rows = hidden;
    m_rows->setRows(int(n), [rows](int i) {
        const Song& song = rows.at(i);
        return SettingRow{song.title(), song.artistOrUnknown()};
    });
}

} // namespace zedaz
