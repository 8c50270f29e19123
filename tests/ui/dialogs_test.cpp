/*
 * Drives the text and confirm dialogs as a user would, with real key and mouse events, and checks
 * the answer the caller receives. A test opens a KitWindow, starts askText or zedazConfirm on its
 * page, waits for the dialog to turn up among the window's children, acts on it, and then waits
 * for the started call to finish before reading its result. The result may be read only after
 * finishes() has succeeded. The DialogFrame tests skip all that and measure a bare frame.
 */
#include "kit_test_helpers.h"

#include "pill_button.h"
#include "zedaz_dialogs.h"
#include "zedaz_modal_route.h"
#include "zedaz_text_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace zedaz;
using namespace zedaz::test;

namespace {

// The dialog need not exist as soon as askText has been started, so this polls for up to 2000 ms,
// storing the pointer inside the condition. It returns null on timeout, so callers check it before
// use.
ZedazTextDialog* openTextDialog(KitWindow& w)
{
    ZedazTextDialog* dialog = nullptr;
    waitUntil([&] { return (dialog = w.window.findChild<ZedazTextDialog*>()) != nullptr; }, 2000);
    return dialog;
}

// Null if the dialog's field is not a QLineEdit, for the cast is checked at run time.
QLineEdit* lineOf(ZedazTextDialog* dialog)
{
    return qobject_cast<QLineEdit*>(dialog->field());
}

// A point of the route that lies outside the dialog card.
void tapOutside(KitWindow& w)
{
    auto* route = w.window.findChild<ZedazModalRoute*>();
    // A fatal assertion leaves just this helper, not the calling test. With no route nothing is
    // clicked, and the caller's finishes() then has an open dialog to wait for.
    ASSERT_NE(route, nullptr);
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(4, 4));
}

} // namespace

TEST(AskText, BlankEntryIsRefusedUntilSomethingIsTyped)
{
    KitWindow w;
    auto answer = start(askText(w.page, "Name", "Create", "New playlist"));
    ZedazTextDialog* dialog = openTextDialog(w);
    ASSERT_NE(dialog, nullptr);
    QLineEdit* line = lineOf(dialog);
    EXPECT_EQ(w.window.focusWidget(), line) << "what the user types goes into the field";
    EXPECT_FALSE(dialog->okButton()->isEnabled());
    EXPECT_TRUE(dialog->shownError().isEmpty()) << "no error before the user edits";

    // Return on a blank field must do two things: show the error and leave the call unanswered.
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(dialog->shownError(), "Type something.");
    EXPECT_FALSE(answer->finished);

    QTest::keyClicks(line, "  Road trip  ");
    EXPECT_TRUE(dialog->shownError().isEmpty());
    EXPECT_TRUE(dialog->okButton()->isEnabled());
    QTest::keyClick(line, Qt::Key_Return);
    ASSERT_TRUE(finishes(answer));
    // The typed text had two spaces at each end, so this also pins down that the answer is
    // trimmed.
    EXPECT_EQ(answer->result.value(), std::optional<QString>("Road trip"));
}

TEST(AskText, EmptyingARenameShowsTheErrorAtOnce)
{
    KitWindow w;
    auto answer = start(askText(w.page, "Title", "Rename", "Rename", "Old title"));
    ZedazTextDialog* dialog = openTextDialog(w);
    ASSERT_NE(dialog, nullptr);
    QLineEdit* line = lineOf(dialog);
    // The selection matters for the next step too: a single Delete clears the whole field only
    // because all of it is selected.
    EXPECT_EQ(line->selectedText(), "Old title") << "typing replaces the initial text";
    QTest::keyClick(line, Qt::Key_Delete);
    EXPECT_EQ(dialog->shownError(), "Type something.");
    EXPECT_FALSE(dialog->okButton()->isEnabled());
    QTest::keyClicks(line, "N");
    EXPECT_TRUE(dialog->shownError().isEmpty());
    QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
    ASSERT_TRUE(finishes(answer));
    EXPECT_EQ(answer->result.value(), std::optional<QString>("N"));
}

TEST(AskText, EscapeTapOutsideAndCancelGiveNothing)
{
    // Each way gets both the window and the dialog, though it uses just one of them, so that the
    // loop can call them alike.
    const std::vector<std::pair<const char*, std::function<void(KitWindow&, ZedazTextDialog*)>>> ways = {
        {"escape", [](KitWindow&, ZedazTextDialog* d) { QTest::keyClick(d->field(), Qt::Key_Escape); }},
        {"tap outside", [](KitWindow& w, ZedazTextDialog*) { tapOutside(w); }},
        {"cancel", [](KitWindow&, ZedazTextDialog* d) {
             for (auto* b : d->findChildren<PillButton*>())
                 if (b->text() == "Cancel")
                     QTest::mouseClick(b, Qt::LeftButton);
         }},
    };
    for (const auto& [name, dismiss] : ways) {
        SCOPED_TRACE(name);
        KitWindow w;
        // The field starts with valid text, so a dismissal that wrongly accepted it would answer
        // "typed" instead of nothing.
        auto answer = start(askText(w.page, "Name", "Create", "New playlist", "typed"));
        ZedazTextDialog* dialog = openTextDialog(w);
        ASSERT_NE(dialog, nullptr);
        dismiss(w, dialog);
        ASSERT_TRUE(finishes(answer));
        EXPECT_EQ(answer->result.value(), std::nullopt);
    }
}

TEST(Confirm, DeleteIsTheOnlyYes)
{
    // A null press stands for a tap outside the card; otherwise it is the label of the button to
    // click.
    struct Case { const char* name; const char* press; bool expected; };
    for (const Case& c : {Case{"delete", "Delete", true}, Case{"cancel", "Cancel", false}, Case{"outside", nullptr, false}}) {
        SCOPED_TRACE(c.name);
        KitWindow w;
        auto answer = start(zedazConfirm(w.page, "Delete song?", "It is removed from the device."));
        // The buttons can be looked up only once the frame is in the window; before that the
        // search would find none and nothing would be pressed.
        ASSERT_TRUE(waitUntil([&] { return w.window.findChild<ZedazDialogFrame*>() != nullptr; }, 2000));
        if (c.press) {
            for (auto* b : w.window.findChildren<PillButton*>())
                if (b->text() == c.press)
                    QTest::mouseClick(b, Qt::LeftButton);
        } else {
            tapOutside(w);
        }
        ASSERT_TRUE(finishes(answer));
        EXPECT_EQ(answer->result.value(), c.expected);
    }
}

TEST(DialogFrame, TwoActionsSideBySideThreeStacked)
{
    // Two is the largest count laid out in a row, and three the smallest that is stacked. With one
    // action there is no neighbour to compare, so that round just builds and shows the frame.
    for (int count : {1, 2, 3, 4}) {
        SCOPED_TRACE(count);
        QList<QWidget*> actions;
        for (int i = 0; i < count; ++i)
            actions.append(new PillButton(QStringLiteral("Action %1").arg(i), PillButton::Kind::text));
        ZedazDialogFrame frame(new QLabel("Title"), new QLabel("Message"), actions);
        // The frame has no window layout to size it here, so it is given the height it asks for at
        // this width.
        frame.resize(412, frame.heightForWidth(412));
        frame.show();
        QCoreApplication::processEvents();
        for (int i = 1; i < count; ++i) {
            const QRect a = actions[i - 1]->geometry();
            const QRect b = actions[i]->geometry();
            if (count <= 2) {
                EXPECT_EQ(a.top(), b.top());
                EXPECT_EQ(a.width(), b.width()) << "equal shares";
                // QRect::right() is the last pixel inside, one less than left plus width, hence
                // the extra 1. A button at 0 that is 176 wide has right() 175; the next one at 188
                // leaves 188 - 175 - 1 = 12.
                EXPECT_EQ(b.left() - a.right() - 1, 12);
            } else {
                EXPECT_EQ(a.left(), b.left());
                // With 48 taken off for the two sides, 364 remains for each stacked button.
                EXPECT_EQ(a.width(), 412 - 48) << "as wide as the dialog";
                EXPECT_EQ(b.top() - a.bottom() - 1, 8);
            }
            EXPECT_GE(a.height(), 48);
        }
    }
}

TEST(DialogFrame, GapOnlyBetweenTitleAndContent)
{
    ZedazDialogFrame titleOnly(new QLabel("Title"), nullptr, {});
    ZedazDialogFrame both(new QLabel("Title"), new QLabel("Message"), {});
    auto* message = new QLabel("Message");
    ZedazDialogFrame contentOnly(nullptr, message, {});
    const int title = titleOnly.heightForWidth(400);
    const int content = contentOnly.heightForWidth(400);
    // Each single frame counts the vertical padding of 40 once, so their sum has it twice. With a
    // 20 high title and a 30 high message: 60 + 70 - 40 + 12 = 102, which is 20 + 30 + 40 and one
    // gap of 12. A gap left in a frame with just one part would break the sum.
    EXPECT_EQ(both.heightForWidth(400), title + content - 40 + 12);
}

TEST(Dialog, LongMessageScrollsInsideTheWindow)
{
    // The window is kept low so that 400 repeats of the sentence cannot fit and the card has to
    // stop at its limits.
    KitWindow w({600, 400});
    auto answer = start(zedazConfirm(w.page, "Title", QString("A long line of text. ").repeated(400)));
    ZedazDialogFrame* frame = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (frame = w.window.findChild<ZedazDialogFrame*>()) != nullptr; }, 2000));
    // The card is measured only when the opening has run to its end, as its geometry may still
    // change before that.
    ASSERT_TRUE(waitUntil([&] { return w.window.findChild<ZedazModalRoute*>()->progress() == 1.0; }, 2000));
    const QRect card = frame->parentWidget()->geometry();
    EXPECT_GE(card.top(), 24);
    EXPECT_LE(card.bottom(), 400 - 24);
    EXPECT_LE(card.width(), 460);
    // A button's geometry is relative to its own parent, which may be nested in the frame. Adding
    // that parent's origin in frame coordinates makes the two rectangles comparable.
    for (auto* b : frame->findChildren<PillButton*>())
        EXPECT_TRUE(frame->rect().contains(b->geometry().translated(b->parentWidget()->mapTo(frame, QPoint()))));
    QTest::keyClick(w.window.findChild<ZedazModalRoute*>(), Qt::Key_Escape);
    ASSERT_TRUE(finishes(answer));
    EXPECT_FALSE(answer->result.value());
}

TEST(Dialog, NoOverlayGivesNothing)
{
    // A plain widget outside any KitWindow, so there is nowhere to show a dialog. The call must
    // still finish, and count as a no, rather than leave its caller waiting.
    QWidget lonely;
    auto answer = start(zedazConfirm(&lonely, "Title", "Message"));
    ASSERT_TRUE(finishes(answer));
    EXPECT_FALSE(answer->result.value());
}

TEST(Dialog, ARouteDestroyedWhileOpenGivesNothing)
{
    // For example when the window goes away with a dialog still open.
    KitWindow w;
    auto answer = start(zedazConfirm(w.page, "Delete song?", "It is removed from the device."));
    ZedazModalRoute* route = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (route = w.window.findChild<ZedazModalRoute*>()) != nullptr; }, 2000));
    // Deleting the route skips the normal closing, so no button or key ever supplies an answer.
    // The waiting call has to be ended by the destruction itself.
    delete route;
    ASSERT_TRUE(finishes(answer));
    EXPECT_FALSE(answer->result.value());
}

TEST(AskText, TheDialogGrowsToShowItsError)
{
    KitWindow w;
    auto answer = start(askText(w.page, "Name", "Create", "New playlist"));
    ZedazTextDialog* dialog = openTextDialog(w);
    ASSERT_NE(dialog, nullptr);
    auto* card = dialog->parentWidget();
    // Lets the opening settle first, so that the height noted next is the resting one that the
    // later growth and shrinking are compared with.
    spin(300);
    const int before = card->height();

    QTest::keyClick(lineOf(dialog), Qt::Key_Return);
    ASSERT_EQ(dialog->shownError(), "Type something.");
    auto* error = dialog->findChild<QLabel*>("fieldError");
    ASSERT_NE(error, nullptr);
    auto* scroll = dialog->findChild<QScrollArea*>("dialogContent");
    ASSERT_NE(scroll, nullptr);
    // Both conditions are awaited together because the card may need a moment to reach its new
    // height, and a scroll bar could show until it does.
    ASSERT_TRUE(waitUntil([&] { return card->height() > before && !scroll->verticalScrollBar()->isVisible(); }, 2000))
        << "the card grows by the error line, with no scrolling to find it";
    // The label sits deeper in the dialog, so its corner is mapped to card coordinates before the
    // test for containment.
    const QRect errorInCard(error->mapTo(card, QPoint(0, 0)), error->size());
    EXPECT_TRUE(card->rect().contains(errorInCard)) << "the error lies inside the visible card";

    QTest::keyClicks(lineOf(dialog), "Mix");
    EXPECT_TRUE(waitUntil([&] { return card->height() == before; }, 2000)) << "and shrinks when it goes";
    QTest::keyClick(lineOf(dialog), Qt::Key_Escape);
    ASSERT_TRUE(finishes(answer));
}

TEST(Dialog, EveryButtonIsAtLeast48High)
{
    struct Case { const char* name; const char* message; };
    for (const Case& c : {Case{"one line", "The songs stay; only the list goes."},
                          Case{"three lines", "The first line of a long message.\nA second line.\nAnd a third line."}}) {
        SCOPED_TRACE(c.name);
        KitWindow w;
        auto answer = start(zedazConfirm(w.page, "Delete \"Alpha\"?", c.message));
        ASSERT_TRUE(waitUntil([&] { return w.window.findChild<ZedazDialogFrame*>() != nullptr; }, 2000));
        spin(300);
        const auto buttons = w.window.findChildren<PillButton*>();
        // Fixes the number of buttons first; with an empty list the height check below would pass
        // without having looked at anything.
        ASSERT_EQ(buttons.size(), 2);
        for (PillButton* b : buttons)
            EXPECT_GE(b->height(), 48) << b->text().toStdString();
        QTest::keyClick(w.window.findChild<ZedazModalRoute*>(), Qt::Key_Escape);
        ASSERT_TRUE(finishes(answer));
    }
}

// The events go to the window's handle and not to a widget, so that each press reaches whatever
// lies under the point at that time: first the button, then the route that has come up over it.
TEST(Dialog, TheRestOfTheClickThatOpenedItDoesNotCloseIt)
{
    KitWindow w;
    auto* opener = new PillButton("New playlist", PillButton::Kind::text, w.page);
    // Spans 8 to 168 across and 8 to 56 down, so the click point (40, 30) falls on it.
    opener->setGeometry(8, 8, 160, 48);
    opener->show();
    std::shared_ptr<Started<std::optional<QString>>> answer;
    QObject::connect(opener, &QAbstractButton::clicked, opener, [&] {
        // Only the first click may start a dialog. A second start would replace the answer that
        // the checks below look at.
        if (!answer)
            answer = start(askText(w.page, "Name", "Create", "New playlist"));
    });
    // Press, release (opens the dialog), then the double-click's second press and release,
    // which land where the button was: on the scrim, outside the card.
    QTest::mouseDClick(w.window.windowHandle(), Qt::LeftButton, {}, QPoint(40, 30));
    ASSERT_TRUE(answer);
    spin(300);
    EXPECT_FALSE(answer->finished) << "the dialog stays open";
    ASSERT_NE(openTextDialog(w), nullptr);
    // A later, separate tap outside still closes it.
    spin(QApplication::doubleClickInterval() + 50);
    // The wait above is longer than the double-click interval, so this press cannot be taken for a
    // continuation of the earlier ones.
    tapOutside(w);
    ASSERT_TRUE(finishes(answer));
}
