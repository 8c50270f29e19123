#include "desktop_file_share.h"

#include "file_share.h"

#include <QClipboard>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace zedaz {

namespace {

class DesktopFileShare final : public FileShare {
public:
    bool copyToClipboard(const QString& path) override
    {
        const QFileInfo file(path);
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!file.isFile() || !clipboard) {
            qDebug().noquote() << QStringLiteral("share: cannot copy %1").arg(path);
            return false;
        }
        auto* data = new QMimeData;
        const QUrl url = QUrl::fromLocalFile(file.absoluteFilePath());
        data->setUrls({url});
        // File managers of the GNOME family read this list to paste a copy of the file.
        data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url.toEncoded());
        data->setText(file.absoluteFilePath());
        clipboard->setMimeData(data);
        return true;
    }

    bool showInFolder(const QString& path) override
    {
        const QFileInfo file(path);
        if (!file.exists()) {
            qDebug().noquote() << QStringLiteral("share: %1: no such file").arg(path);
            return false;
        }
        const QUrl folder = QUrl::fromLocalFile(file.absolutePath());
        if (!QDesktopServices::openUrl(folder)) {
            qDebug().noquote() << QStringLiteral("share: could not open %1").arg(folder.toLocalFile());
            return false;
        }
        return true;
    }
};

} // namespace

void registerDesktopFileShare()
{
    FileShare::install(std::make_unique<DesktopFileShare>());
}

} // namespace zedaz
