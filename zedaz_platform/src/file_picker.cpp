/*
 * Holds the one process-wide picker behind instance() and install(), starting with one that logs
 * each request and answers it as cancelled.
 */
#include "file_picker.h"

#include <QDebug>

namespace zedaz {

namespace {

class CancellingPicker final : public FilePicker {
public:
    QCoro::Task<QStringList> pickFiles(Filter) override
    {
        qDebug().noquote() << "file picker: none installed";
        co_return QStringList();
    }
    QCoro::Task<QString> pickFolder(QString) override
    {
        qDebug().noquote() << "file picker: none installed";
        co_return QString();
    }
};

} // namespace

QCoro::Task<QString> FilePicker::pickSaveFile(QString, QString, QList<Filter>)
{
    qDebug().noquote() << "file picker: cannot save";
    co_return QString();
}

namespace {

std::unique_ptr<FilePicker>& installedPicker()
{
    // Built on first use, so instance() has a picker to return even before any install().
    static std::unique_ptr<FilePicker> picker = std::make_unique<CancellingPicker>();
    return picker;
}

} // namespace

FilePicker& FilePicker::instance()
{
    return *installedPicker();
}

void FilePicker::install(std::unique_ptr<FilePicker> picker)
{
    // The old picker is destroyed here, so a reference from instance() must not be kept across an
    // install().
    installedPicker() = picker ? std::move(picker) : std::make_unique<CancellingPicker>();
}

} // namespace zedaz
