#pragma once
// The file and folder pickers. Services ask through FilePicker::instance(); the program
// installs the desktop dialogs at start-up (registerDesktopFilePicker) and tests install a
// stand-in that answers with given paths. Without an installed picker every request is
// answered as if the user cancelled. UI thread only.

#include <QCoro/QCoroTask>

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace zedaz {

class FilePicker {
public:
    // One group of admitted files, e.g. "Music" with audio/* and the audio extensions.
    struct Filter {
        QString label;
        QStringList mimeTypes;
        QStringList extensions; // without the dot
    };

    virtual ~FilePicker() = default;

    // The picked files, in the order the picker gives them; empty when cancelled.
    virtual QCoro::Task<QStringList> pickFiles(Filter filter) = 0;
    // The picked folder; empty when cancelled.
    virtual QCoro::Task<QString> pickFolder(QString title) = 0;
    // Where to save a file: a path the user chose under one of the filters, starting from
    // `suggestedName`; the filter's first extension is added when the name has none of its
    // own. An existing file is chosen only after the user confirmed replacing it. Empty when
    // cancelled; a picker that cannot save answers so.
    virtual QCoro::Task<QString> pickSaveFile(QString title, QString suggestedName, QList<Filter> filters);

    static FilePicker& instance();
    // Replaces the picker; passing nullptr restores the one that always cancels.
    static void install(std::unique_ptr<FilePicker> picker);
};

} // namespace zedaz
