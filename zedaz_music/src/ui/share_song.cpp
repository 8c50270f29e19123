#include "share_song.h"

#include "file_share.h"
#include "music_colors.h"
#include "notification_bar.h"
#include "zedaz_menu_sheet.h"

#include <QFileInfo>
#include <QPointer>

namespace zedaz {

QCoro::Task<void> shareSong(QWidget* context, Song song)
{
    const std::optional<QString> path = song.path();
    if (!path)
        co_return;
    QPointer<QWidget> shown(context);
    enum class Way { copy, folder };
    const QList<ZedazMenuItem<Way>> items{
        {.value = Way::copy, .label = QStringLiteral("Copy file"), .icon = QStringLiteral("content_copy"),
         .color = QColor(MusicColors::orange), .subtitle = QStringLiteral("Paste it into a chat or a folder")},
        {.value = Way::folder, .label = QStringLiteral("Show in folder"), .icon = QStringLiteral("folder_open"),
         .color = QColor(MusicColors::deepPurple), .subtitle = QFileInfo(*path).absolutePath()},
    };
    const std::optional<Way> way =
        co_await showZedazMenuSheet<Way>(context, items, QStringLiteral("Share"), QFileInfo(*path).fileName());
    if (!way || !shown)
        co_return;
    FileShare& share = FileShare::instance();
    switch (*way) {
    case Way::copy:
        NotificationBar::show(shown, share.copyToClipboard(*path) ? QStringLiteral("File copied.")
                                                                  : QStringLiteral("Could not share it."));
        break;
    case Way::folder:
        if (!share.showInFolder(*path))
            NotificationBar::show(shown, QStringLiteral("Could not share it."));
        break;
    }
}

} // namespace zedaz
