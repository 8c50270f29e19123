/*
 * Shows one of the library's two folder lists, chosen by m_which, and edits it. An edit copies the
 * current list, changes the copy and hands it whole to the matching setter of the service; the
 * rows are not touched directly. libraryChanged then runs refresh(), which builds the rows again
 * if the list is no longer the one shown.
 */
#include "folders_card.h"

#include "file_picker.h"
#include "kit_text.h"
#include "library/shared_list.h"
#include "music_button.h"
#include "music_player.h"
#include "setting_card_parts.h"
#include "setting_rows.h"
#include "theme.h"
#include "zedaz_fold_card.h"

#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace zedaz {

namespace {

const QString folderDescription = QStringLiteral("The folders music is found in.");
const QString excludedDescription = QStringLiteral("Music in these folders is ignored (ringtones, recordings, voice notes).");
const QString foldersEmpty = QStringLiteral("None chosen: your Music folder.");
const QString excludedEmpty = QStringLiteral("None.");

QString folderCountText(qsizetype n)
{
    return QString::number(n) + (n == 1 ? QStringLiteral(" folder") : QStringLiteral(" folders"));
}

// The text after the last backslash or slash; a folder given with a trailing separator is
// named by the part before it.
QString lastPart(const QString& path)
{
    QString trimmed = path;
    // Stops at one character, so that a lone "/" isn't trimmed away to nothing.
    while (trimmed.size() > 1 && (trimmed.endsWith(u'/') || trimmed.endsWith(u'\\')))
        trimmed.chop(1);
    // A separator that doesn't occur gives -1, so the larger index is the last separator of either
    // kind: "D:/Audio\Live" has 2 and 8 and yields "Live". With neither, the part starts at 0 and
    // is the whole text.
    const qsizetype separator = std::max(trimmed.lastIndexOf(u'\\'), trimmed.lastIndexOf(u'/'));
    const QString part = trimmed.mid(separator + 1);
    // A root such as "/" has nothing after its separator and is shown as it stands.
    return part.isEmpty() ? path : part;
}

} // namespace

FoldersCard::FoldersCard(MusicPlayer& music, Folders which, const QString& foldId, QWidget* parent)
    : QWidget(parent), m_music(music), m_which(which)
{
    const bool musicFolders = which == Folders::music;
    QVBoxLayout* layout = nullptr;
    QWidget* body = settingColumn(nullptr, 4, &layout);
    QLabel* description = kitLabel(musicFolders ? folderDescription : excludedDescription, TextStyle::bodyMedium, -1,
                                   &ColorScheme::onSurfaceVariant);
    description->setWordWrap(true);
    description->setContentsMargins(4, 0, 4, 4);
    layout->addWidget(description);
    m_empty = kitLabel(musicFolders ? foldersEmpty : excludedEmpty, TextStyle::bodySmall, -1,
                       &ColorScheme::onSurfaceVariant);
    m_empty->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(m_empty);
    m_rows = new SettingRows(QStringLiteral("folder"), 2, SettingRows::Action::iconButton, QStringLiteral("close"),
                             QStringLiteral("Remove"));
    m_rows->setObjectName(musicFolders ? QStringLiteral("musicFolders") : QStringLiteral("excludedFolders"));
    connect(m_rows, &SettingRows::actionClicked, this, &FoldersCard::removeFolder);
    layout->addWidget(m_rows);
    m_add = new MusicButton(MusicButton::Kind::text, QStringLiteral("create_new_folder"), QStringLiteral("Add folder"));
    connect(m_add, &QAbstractButton::clicked, this, [this] { addFolder(); });
    layout->addWidget(m_add, 0, Qt::AlignLeft);

    m_card = new ZedazFoldCard(foldId, QStringLiteral("folder_open"),
                               musicFolders ? QStringLiteral("Music folders") : QStringLiteral("Excluded folders"),
                               QString(), body);
    holdSettingCard(this, m_card);
    refresh();
    connect(&m_music, &MusicPlayer::libraryChanged, this, &FoldersCard::refresh);
}

// The reference leads into the service's library, so callers copy the list before changing it.
// addFolder() makes the same choice on its own, because the card may be gone by then.
const QStringList& FoldersCard::folders() const
{
    return m_which == Folders::music ? m_music.library().folders() : m_music.library().excluded();
}

void FoldersCard::refresh()
{
    const QStringList& folders = this->folders();
    // m_shown shares its buffer with the list it was copied from, so the same buffer means nothing
    // to rebuild. m_built lets the first call through, when an empty list could pass for the still
    // empty m_shown.
    if (m_built && sharesData(folders, m_shown))
        return;
    m_built = true;
    m_shown = folders;
    const qsizetype k = folders.size();
    const QString empty = m_which == Folders::music ? foldersEmpty : excludedEmpty;
    setFoldSummary(m_card, k == 0 ? empty : folderCountText(k));
    m_empty->setVisible(k == 0);
    m_rows->setVisible(k > 0);
    // The row callback holds its own copy, so it stays usable after the service's list has
    // changed.
    const QStringList rows = folders;
    m_rows->setRows(int(k), [rows](int i) { return SettingRow{lastPart(rows.at(i)), rows.at(i)}; });
}

void FoldersCard::removeFolder(int row)
{
    const QStringList& folders = this->folders();
    // Guards against a row number that no longer fits the list as it is now.
    if (row < 0 || row >= folders.size())
        return;
    QStringList changed = folders;
    changed.removeAt(row);
    if (m_which == Folders::music)
        m_music.setFolders(changed);
    else
        m_music.setExcluded(changed);
}

QCoro::Task<void> FoldersCard::addFolder()
{
    // The card can be destroyed while the picker is open. What is needed later is copied into
    // locals here, and no member may be used after the co_await.
    MusicPlayer& music = m_music;
    const Folders which = m_which;
    QCoro::Task<QString> picking = FilePicker::instance().pickFolder(QStringLiteral("Add folder"));
    const QString picked = co_await std::move(picking);
    if (picked.isEmpty())
        co_return;
    // The service lives for the whole run, so the change goes on even if the screen has gone.
    const QString path = QDir::toNativeSeparators(picked);
    // Read after the wait, not before it, so that folders added or removed while the picker was
    // open are kept.
    const QStringList& folders = which == Folders::music ? music.library().folders() : music.library().excluded();
    // The comparison is by exact text, case included, and works because the path already has
    // native separators: on Windows a picked "C:/Music" matches a listed "C:\Music".
    if (folders.contains(path))
        co_return;
    QStringList changed = folders;
    changed.append(path);
    QCoro::Task<void> saving = which == Folders::music ? music.setFolders(changed) : music.setExcluded(changed);
    co_await std::move(saving);
}

} // namespace zedaz
