#include "desktop_file_picker.h"

#include "file_picker.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

namespace zedaz {

namespace {

QString nameFilter(const FilePicker::Filter& filter)
{
    QStringList patterns;
    for (const QString& extension : filter.extensions) {
        patterns.append(QStringLiteral("*.") + extension);
        // Extensions match in any case; the dialog's patterns are case-sensitive here.
        if (extension.toUpper() != extension)
            patterns.append(QStringLiteral("*.") + extension.toUpper());
    }
    return QStringLiteral("%1 (%2)").arg(filter.label, patterns.join(u' '));
}

// Where a dialog opens: the folder of the last pick of this run, else the user's Music
// folder, else the home folder (never the working directory the program was started in).
QString startFolder(const QString& last)
{
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (!music.isEmpty() && QFileInfo(music).isDir())
        return music;
    return QDir::homePath();
}

// Opens `dialog` and waits until it is done; nothing when it went away first. The dialog is
// not deleted on close: its queued "finished" would die with it and the wait would never end.
QCoro::Task<std::optional<int>> finished(QPointer<QFileDialog> dialog)
{
    // Named, not awaited in place: GCC 12 destroys temporaries of a co_await expression twice.
    auto done = qCoro(dialog.data(), &QDialog::finished);
    dialog->open();
    auto result = co_await std::move(done);
    if (dialog)
        dialog->deleteLater(); // the caller reads its choice before the event loop runs again
    co_return result;
}

class DesktopFilePicker final : public FilePicker {
public:
    QCoro::Task<QStringList> pickFiles(Filter filter) override
    {
        QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), QString(), startFolder(m_lastFolder));
        dialog->setFileMode(QFileDialog::ExistingFiles);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setNameFilter(nameFilter(filter));
        QCoro::Task<std::optional<int>> waiting = finished(dialog);
        const std::optional<int> result = co_await std::move(waiting);
        if (!dialog || result != QDialog::Accepted)
            co_return QStringList();
        const QStringList picked = dialog->selectedFiles();
        if (!picked.isEmpty())
            m_lastFolder = QFileInfo(picked.constFirst()).absolutePath();
        co_return picked;
    }

    QCoro::Task<QString> pickFolder(QString title) override
    {
        QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), title, startFolder(m_lastFolder));
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        QCoro::Task<QString> chosen = onePath(dialog);
        co_return co_await std::move(chosen);
    }

    QCoro::Task<QString> pickSaveFile(QString title, QString suggestedName, QList<Filter> filters) override
    {
        QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), title, startFolder(m_lastFolder));
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setAcceptMode(QFileDialog::AcceptSave); // asks before an existing file is replaced
        QStringList names;
        for (const Filter& filter : filters)
            names.append(nameFilter(filter));
        dialog->setNameFilters(names);
        if (!filters.isEmpty() && !filters.constFirst().extensions.isEmpty())
            dialog->setDefaultSuffix(filters.constFirst().extensions.constFirst());
        // The extension follows the chosen filter, so the file's type is the one picked.
        QObject::connect(dialog, &QFileDialog::filterSelected, dialog, [dialog, names, filters](const QString& name) {
            const qsizetype at = names.indexOf(name);
            if (dialog && at >= 0 && !filters[at].extensions.isEmpty())
                dialog->setDefaultSuffix(filters[at].extensions.constFirst());
        });
        dialog->selectFile(suggestedName);
        QCoro::Task<QString> chosen = onePath(dialog);
        co_return co_await std::move(chosen);
    }

private:
    // Opens `dialog` and answers the one path chosen in it (empty when cancelled); the next
    // dialog opens in that path's folder.
    QCoro::Task<QString> onePath(QPointer<QFileDialog> dialog)
    {
        QCoro::Task<std::optional<int>> waiting = finished(dialog);
        const std::optional<int> result = co_await std::move(waiting);
        if (!dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            co_return QString();
        const QString path = dialog->selectedFiles().constFirst();
        m_lastFolder = QFileInfo(path).absolutePath();
        co_return path;
    }

    QString m_lastFolder;
};

} // namespace

void registerDesktopFilePicker()
{
    FilePicker::install(std::make_unique<DesktopFilePicker>());
}

} // namespace zedaz
