#include "desktop_file_picker.h"

#include "file_picker.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QFileDialog>
#include <QPointer>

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

class DesktopFilePicker final : public FilePicker {
public:
    QCoro::Task<QStringList> pickFiles(Filter filter) override
    {
        QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFiles);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setNameFilter(nameFilter(filter));
        dialog->open();
        const int result = co_await qCoro(dialog.data(), &QDialog::finished);
        if (!dialog || result != QDialog::Accepted)
            co_return QStringList();
        co_return dialog->selectedFiles();
    }

    QCoro::Task<QString> pickFolder(QString title) override
    {
        QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), title);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->open();
        const int result = co_await qCoro(dialog.data(), &QDialog::finished);
        if (!dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            co_return QString();
        co_return dialog->selectedFiles().constFirst();
    }
};

} // namespace

void registerDesktopFilePicker()
{
    FilePicker::install(std::make_unique<DesktopFilePicker>());
}

} // namespace zedaz
