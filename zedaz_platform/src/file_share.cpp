/*
 * Holds the one process-wide share behind instance() and install(), starting with one that logs
 * the path and returns false for both requests.
 */
#include "file_share.h"

#include <QDebug>

namespace zedaz {

namespace {

class NoFileShare final : public FileShare {
public:
    bool copyToClipboard(const QString& path) override { return refuse(path); }
    bool showInFolder(const QString& path) override { return refuse(path); }

private:
    static bool refuse(const QString& path)
    {
        qDebug().noquote() << QStringLiteral("share: no share component for %1").arg(path);
        return false;
    }
};

std::unique_ptr<FileShare>& installedShare()
{
    static std::unique_ptr<FileShare> share = std::make_unique<NoFileShare>();
    return share;
}

} // namespace

FileShare& FileShare::instance()
{
    return *installedShare();
}

void FileShare::install(std::unique_ptr<FileShare> share)
{
    // Assigning destroys the previous share, so a reference taken from instance() must not be kept
    // across an install().
    installedShare() = share ? std::move(share) : std::make_unique<NoFileShare>();
}

} // namespace zedaz
