// The desktop file picker on Qt's own file dialog: where it opens, what it returns, and that
// a cancelled dialog gives nothing.
#include "desktop_file_picker.h"
#include "file_picker.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zedaz;
using namespace zedaz::test;

namespace {

QFileDialog* openDialog()
{
    QFileDialog* found = nullptr;
    waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible())
                found = dialog;
        return found != nullptr;
    }, 5000);
    return found;
}

} // namespace

TEST(DesktopFilePicker, OpensInTheMusicFolderThenWhereTheLastPickWas)
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    QDir(home.path()).mkpath(QStringLiteral("Music"));
    QDir(home.path()).mkpath(QStringLiteral("elsewhere"));
    const QString song = home.filePath(QStringLiteral("elsewhere/a.mp3"));
    QFile(song).open(QIODevice::WriteOnly);
    registerDesktopFilePicker();

    FilePicker::Filter filter;
    filter.label = QStringLiteral("Music");
    filter.extensions = {QStringLiteral("mp3")};

    // First pick: the dialog starts in the Music folder; cancelled, it gives nothing.
    QCoro::Task<QStringList> first = FilePicker::instance().pickFiles(filter);
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(music).canonicalPath());
    dialog->reject();
    const auto cancelled = await(std::move(first), 5000);
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(cancelled->isEmpty());

    // A file picked elsewhere: returned, and the next dialog opens beside it.
    QCoro::Task<QStringList> second = FilePicker::instance().pickFiles(filter);
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(song);
    static_cast<QDialog*>(dialog)->accept(); // the file dialog's own accept checks the choice
    const auto picked = await(std::move(second), 5000);
    ASSERT_TRUE(picked);
    EXPECT_EQ(*picked, QStringList{song});

    QCoro::Task<QStringList> third = FilePicker::instance().pickFiles(filter);
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(home.filePath(QStringLiteral("elsewhere"))).canonicalPath());
    dialog->reject();
    ASSERT_TRUE(await(std::move(third), 5000));

    FilePicker::install(nullptr);
    qputenv("HOME", oldHome);
}
