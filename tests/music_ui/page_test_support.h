#pragma once
// Helpers of the music page tests: a folder of real small audio files, a real store file and a
// real MusicPlayer over them, and a window with an overlay for sheets and banners. Services
// are never freed, as in the program: work they started without waiting may still run when a
// test ends.

#include "file_picker.h"
#include "key_value_store.h"
#include "music_player.h"
#include "notification_bar.h"
#include "pill_button.h"
#include "test_support.h"
#include "zedaz_modal_route.h"
#include "zedaz_overlay.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace zedaz::test {

// A file picker that answers with the paths it was given.
class PagePicker final : public FilePicker {
public:
    explicit PagePicker(QStringList answer) : m_answer(std::move(answer)) {}
    QCoro::Task<QStringList> pickFiles(Filter) override { co_return m_answer; }
    QCoro::Task<QString> pickFolder(QString) override { co_return m_answer.value(0); }
    QCoro::Task<QString> pickSaveFile(QString, QString suggested, QList<Filter> filters) override
    {
        suggestedName = suggested;
        offered = filters;
        co_return m_answer.value(0);
    }

    static inline QString suggestedName;
    static inline QList<Filter> offered;

private:
    QStringList m_answer;
};

// Presses the button with `text` in the dialog that is open. Only an open dialog: one that
// was just answered may still be fading out, and its buttons no longer answer anything.
inline bool pressDialogButton(QWidget& window, const QString& text)
{
    ZedazModalRoute* open = nullptr;
    const auto findOpen = [&] {
        for (auto* route : window.findChildren<ZedazModalRoute*>("zedazDialog"))
            if (!route->closed())
                open = route;
        return open != nullptr;
    };
    if (!waitUntil(findOpen, 3000))
        return false;
    for (auto* button : open->findChildren<PillButton*>()) {
        if (button->text() == text && button->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

class PageTest : public ::testing::Test {
protected:
    QTemporaryDir tree;
    QTemporaryDir storeFolder;
    QWidget window;

    void SetUp() override
    {
        window.resize(1000, 800);
        ZedazOverlay::install(&window);
    }

    void TearDown() override { FilePicker::install(nullptr); }

    QString music() const { return tree.filePath(QStringLiteral("music")); }

    // Copies a fixture from tests/data/audio into the music folder under `name`.
    QString addSong(const QString& fixtureName, const QString& name)
    {
        QDir().mkpath(music());
        const QString path = QDir(music()).filePath(name);
        EXPECT_TRUE(QFile::copy(fixture(QStringLiteral("audio/") + fixtureName), path)) << qPrintable(path);
        return path;
    }

    // A service over a new run of the store, with the music folder as its folder and the
    // catalog sync off, not loaded yet.
    MusicPlayer& newPlayer(const QString& queueRecord = QString())
    {
        auto* store = new KeyValueStore(storeFolder.filePath(QStringLiteral("settings.sqlite")));
        store->setBoolean(QStringLiteral("music.getDevovEzezoSongs"), false);
        store->setTextList(QStringLiteral("music.folders"), {music()});
        if (!queueRecord.isEmpty())
            store->setText(QStringLiteral("music.queue"), queueRecord);
        return *new MusicPlayer(*store);
    }

    MusicPlayer& loadedPlayer(const QString& queueRecord = QString())
    {
        MusicPlayer& player = newPlayer(queueRecord);
        EXPECT_TRUE(awaitVoid(player.load()));
        // The songs' details arrive after the load; screens built before then rebuild.
        EXPECT_TRUE(waitUntil([&] { return !player.follower().reading(); }));
        return player;
    }

    // The text of the banner on screen, or empty.
    static QString banner()
    {
        QWidget* shown = NotificationBar::current();
        return shown ? shown->accessibleName() : QString();
    }

    bool pressDialogButton(const QString& text) { return test::pressDialogButton(window, text); }

    static QStringList titles(const QList<Song>& songs)
    {
        QStringList list;
        for (const Song& song : songs)
            list.append(song.title());
        return list;
    }
};

} // namespace zedaz::test
