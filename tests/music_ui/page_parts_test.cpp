// The small shared parts of the music page: the clock format, the empty state and the look of
// the search field.
#include "clock_text.h"
#include "empty_state.h"
#include "search_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace zedaz;

// Exercises three shared parts in isolation, without a player or a store. The clock format is a
// table of inputs and expected texts. The empty state is driven in order through no action, a
// first button, a replacement and none again. The search field is decorated inside a small host
// window, then its hint and the place of its clear control are read back.
TEST(ClockText, FormatsMinutesAndTwoDigitSeconds)
{
    // Part seconds are cut off, so 59900 ms reads 0:59, and minutes run on past an hour: 61 *
    // 60000 + 1000 ms gives 61:01. Minus five seconds is expected to wrap to 0:55.
    const struct {
        qint64 ms;
        const char* text;
    } cases[] = {
        {0, "0:00"},
        {5000, "0:05"},
        {59900, "0:59"},
        {60000, "1:00"},
        {220000, "3:40"},
        {61 * 60000 + 1000, "61:01"},
        {75 * 60000, "75:00"},
        {-5000, "0:55"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(clockText(c.ms), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(clockText(std::chrono::milliseconds(3723000)), QStringLiteral("62:03"));
}

TEST(EmptyState, ShowsTextAndSwapsItsAction)
{
    EmptyState state(QStringLiteral("library_music"), QStringLiteral("Nothing here."));
    state.resize(400, 400);
    state.show();
    EXPECT_EQ(state.text(), QStringLiteral("Nothing here."));
    EXPECT_EQ(state.action(), nullptr);

    auto* first = new QPushButton(QStringLiteral("Add"));
    state.setAction(first);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&state));
    EXPECT_TRUE(first->isVisible());
    QSignalSpy clicked(first, &QPushButton::clicked);
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);

    // Replacing the action leaves one button, below the text.
    auto* second = new QPushButton(QStringLiteral("Allow"));
    state.setAction(second);
    // Qt carries out deleteLater() through posted events, so they are flushed here before the
    // buttons are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(state.findChildren<QPushButton*>().size(), 1);
    state.setText(QStringLiteral("Still nothing."));
    EXPECT_EQ(state.text(), QStringLiteral("Still nothing."));
    EXPECT_GT(second->geometry().top(), state.findChild<QLabel*>()->geometry().bottom());

    state.setAction(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(state.findChildren<QPushButton*>().isEmpty());
}

TEST(SearchDecoration, HintAndClearControl)
{
    QWidget host;
    QLineEdit field(&host);
    auto* clear = new QWidget;
    clear->setFixedSize(24, 24);
    decorateSearchField(&field, Qt::yellow, clear);
    field.setGeometry(0, 0, 300, 48);
    host.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(field.placeholderText(), "Search songs, artists, albums, playlists");
    EXPECT_EQ(clear->parentWidget(), &field);
    // QRect::right() is left + width - 1, so a 24 px control from x = 268 with an 8 px margin ends
    // at 291.
    EXPECT_EQ(clear->geometry().right(), 300 - 8 - 1);
}
