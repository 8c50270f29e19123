#include "kit_test_helpers.h"

#include "zedaz_menu_sheet.h"
#include "zedaz_modal_route.h"
#include "zedaz_sheets.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace zedaz;
using namespace zedaz::test;

namespace {

enum class Mode { one, all, shuffle };

QList<ZedazMenuItem<Mode>> modeItems()
{
    return {
        {.value = Mode::one, .label = "Stop after this song", .icon = "stop", .color = Qt::red},
        {.value = Mode::all, .label = "Play the next song", .icon = "skip_next", .color = Qt::blue, .subtitle = "In queue order"},
        {.value = Mode::shuffle, .label = "Delete from device", .icon = "delete", .color = Qt::green, .destructive = true},
    };
}

ZedazMenuSheet* openedSheet(KitWindow& w)
{
    ZedazMenuSheet* sheet = nullptr;
    waitUntil([&] {
        auto* route = w.window.findChild<ZedazModalRoute*>();
        return (sheet = w.window.findChild<ZedazMenuSheet*>()) && route && route->progress() == 1.0;
    }, 3000);
    return sheet;
}

void sendMouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

} // namespace

TEST(MenuSheet, CompletesWithTheChosenValue)
{
    KitWindow w;
    auto chosen = start(showZedazMenuSheet<Mode>(w.page, modeItems(), "When a song ends"));
    ZedazMenuSheet* sheet = openedSheet(w);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->tiles().size(), 3);
    QTest::mouseClick(sheet->tiles().at(1), Qt::LeftButton);
    ASSERT_TRUE(finishes(chosen));
    EXPECT_EQ(chosen->result.value(), std::optional<Mode>(Mode::all));
}

TEST(MenuSheet, AControlInATileClosesItWithItsOwnValue)
{
    // Values of the item type itself, so that a control's value cannot pass for a position.
    KitWindow w;
    QList<ZedazMenuItem<int>> items = {
        {.value = 10, .label = "Ten", .icon = "sort", .color = Qt::red},
        {.value = 20,
         .label = "Twenty",
         .icon = "sort",
         .color = Qt::red,
         .trailing = [] {
             auto* button = new QPushButton("Zero");
             QObject::connect(button, &QPushButton::clicked, button, [button] { zedazCloseMenuSheet(button, 0); });
             return static_cast<QWidget*>(button);
         }},
    };
    auto chosen = start(showZedazMenuSheet<int>(w.page, items, "Numbers"));
    ZedazMenuSheet* sheet = openedSheet(w);
    ASSERT_NE(sheet, nullptr);
    auto* button = sheet->tiles().at(1)->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(finishes(chosen));
    EXPECT_EQ(chosen->result.value(), std::optional<int>(0));
}

TEST(MenuSheet, DismissedGivesNothing)
{
    const std::vector<std::pair<const char*, std::function<void(KitWindow&, ZedazMenuSheet*)>>> ways = {
        {"tap outside", [](KitWindow& w, ZedazMenuSheet*) {
             QTest::mouseClick(w.window.findChild<ZedazModalRoute*>(), Qt::LeftButton, {}, QPoint(10, 10));
         }},
        {"escape", [](KitWindow&, ZedazMenuSheet* sheet) { QTest::keyClick(sheet->tiles().first(), Qt::Key_Escape); }},
        {"drag down", [](KitWindow&, ZedazMenuSheet* sheet) {
             QWidget* tile = sheet->tiles().first();
             sendMouse(tile, QEvent::MouseButtonPress, {20, 10}, Qt::LeftButton);
             for (int y = 20; y <= 400; y += 20)
                 sendMouse(tile, QEvent::MouseMove, {20, y}, Qt::LeftButton);
             sendMouse(tile, QEvent::MouseButtonRelease, {20, 400}, Qt::NoButton);
         }},
    };
    for (const auto& [name, dismiss] : ways) {
        SCOPED_TRACE(name);
        KitWindow w;
        auto chosen = start(showZedazMenuSheet<Mode>(w.page, modeItems(), "Title", "Subtitle"));
        ZedazMenuSheet* sheet = openedSheet(w);
        ASSERT_NE(sheet, nullptr);
        dismiss(w, sheet);
        ASSERT_TRUE(finishes(chosen));
        EXPECT_EQ(chosen->result.value(), std::nullopt);
    }
}

TEST(MenuSheet, AShortDragSettlesBackWithoutChoosing)
{
    KitWindow w;
    auto chosen = start(showZedazMenuSheet<Mode>(w.page, modeItems(), "Title"));
    ZedazMenuSheet* sheet = openedSheet(w);
    ASSERT_NE(sheet, nullptr);
    QWidget* panel = sheet->parentWidget();
    const int restingTop = panel->y();
    QWidget* tile = sheet->tiles().first();
    sendMouse(tile, QEvent::MouseButtonPress, {20, 10}, Qt::LeftButton);
    sendMouse(tile, QEvent::MouseMove, {20, 30}, Qt::LeftButton);
    EXPECT_GT(panel->y(), restingTop) << "the sheet follows the drag";
    spin(400);
    sendMouse(tile, QEvent::MouseButtonRelease, {20, 30}, Qt::NoButton);
    ASSERT_TRUE(waitUntil([&] { return panel->y() == restingTop; }, 2000));
    EXPECT_FALSE(chosen->finished) << "a drag is not a tap";
    QTest::keyClick(tile, Qt::Key_Escape);
    ASSERT_TRUE(finishes(chosen));
}

TEST(MenuSheet, HeaderAndTilesLikeTheirItems)
{
    ZedazMenuSheet plain({{"One", "stop", Qt::red, {}, false, {}}}, "Title");
    EXPECT_EQ(plain.findChild<QLabel*>("sheetSubtitle"), nullptr) << "no subtitle, one-line header";

    ZedazMenuSheet withTrailing({{"Label", "stop", Qt::red, {}, false, [] { auto* w = new QWidget; w->setObjectName("check"); w->setFixedSize(24, 24); return w; }}}, "Title", "Sub");
    withTrailing.resize(400, withTrailing.heightForWidth(400));
    withTrailing.show();
    QCoreApplication::processEvents();
    auto* check = withTrailing.findChild<QWidget*>("check");
    auto* label = withTrailing.findChild<QLabel*>("tileLabel");
    ASSERT_NE(check, nullptr);
    ASSERT_NE(label, nullptr);
    EXPECT_LE(label->mapTo(&withTrailing, QPoint(label->width(), 0)).x() + 12, check->mapTo(&withTrailing, QPoint()).x());
}

TEST(MenuSheet, ManyItemsScrollInsideTheWindow)
{
    KitWindow w({600, 400});
    QList<ZedazMenuItem<int>> many;
    for (int i = 0; i < 40; ++i)
        many.append({.value = i, .label = QString::number(i), .icon = "music_note", .color = Qt::blue});
    auto chosen = start(showZedazMenuSheet<int>(w.page, many, "Many"));
    ZedazMenuSheet* sheet = openedSheet(w);
    ASSERT_NE(sheet, nullptr);
    EXPECT_LE(sheet->parentWidget()->height(), 400);
    EXPECT_GE(sheet->parentWidget()->y(), 0);
    QTest::keyClick(sheet->tiles().first(), Qt::Key_Escape);
    ASSERT_TRUE(finishes(chosen));
}

TEST(Sheet, ClosesWithTheContentsValue)
{
    KitWindow w;
    QPointer<QLabel> content;
    auto value = start(zedazSheet<QString>(w.page, [&] { return content = new QLabel("Body"); }));
    ASSERT_TRUE(waitUntil([&] { return !content.isNull(); }, 2000));
    ZedazModalRoute::closeFrom(content, QString("done"));
    ASSERT_TRUE(finishes(value));
    EXPECT_EQ(value->result.value(), std::optional<QString>("done"));
    EXPECT_TRUE(waitUntil([&] { return content.isNull(); }, 3000)) << "the sheet goes away after its exit animation";
}

TEST(PopupMenu, ChoosesARowOrNothing)
{
    for (bool choose : {true, false}) {
        SCOPED_TRACE(choose);
        KitWindow w;
        auto* anchor = new QWidget(w.page);
        anchor->setGeometry(700, 10, 48, 48);
        anchor->show();
        auto chosen = start(showZedazPopupMenu<QString>(anchor, {zedazIconMenuItem<QString>("help_outline", Qt::blue, "Show hints", "hints"),
                                                                 zedazIconMenuItem<QString>("add", Qt::blue, "Add", "add")}));
        QList<QWidget*> rows;
        ASSERT_TRUE(waitUntil([&] { return (rows = w.window.findChildren<QWidget*>("menuRow")).size() == 2; }, 2000));
        EXPECT_EQ(rows.first()->height(), 56);
        EXPECT_LE(rows.first()->mapTo(&w.window, QPoint(rows.first()->width(), 0)).x(), 800 - 8) << "kept inside the window";
        if (choose)
            QTest::mouseClick(rows.at(1), Qt::LeftButton);
        else
            QTest::mouseClick(w.window.findChild<ZedazModalRoute*>(), Qt::LeftButton, {}, QPoint(5, 500));
        ASSERT_TRUE(finishes(chosen));
        EXPECT_EQ(chosen->result.value(), choose ? std::optional<QString>("add") : std::nullopt);
    }
}
