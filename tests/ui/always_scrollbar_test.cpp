/*
 * Checks which scroll areas get a scrollbar, how the bar is drawn and that its thumb can be
 * dragged. The theme and the scroll behaviour belong to the whole application, so the fixture
 * installs them once, before the first widget is made. Each test then builds real windows, shows
 * them and reads the policy and visibility that the lists ended up with. Visibility means
 * something only once a window is shown, so the checks on bars come after that.
 */
#include "always_scrollbar.h"
#include "theme.h"
#include "zedaz_style.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace zedaz;

namespace {

class Scrollbars : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        AppTheme::instance().apply(*qApp, AppTheme::light());
        AppScrollBehavior::install();
    }

    // Without a parent the list belongs to nobody until a layout takes it into its window.
    static QListWidget* list(int rows, QWidget* parent = nullptr)
    {
        auto* l = new QListWidget(parent);
        for (int i = 0; i < rows; ++i)
            l->addItem(QStringLiteral("Row %1 with a fairly long title to overflow a narrow list").arg(i));
        return l;
    }

    static bool hasBar(QAbstractScrollArea* area)
    {
        // Both conditions count: isVisible() is also false while an ancestor is hidden, so ask
        // only after the window is shown.
        return area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && area->verticalScrollBar()->isVisible();
    }
};

// Q_OBJECT gives the class a meta-object with its own name, which is how a type registered by name
// can be told from a plain QWidget. It is also why the moc file is included at the end.
class BarlessHost : public QWidget {
    Q_OBJECT
};

} // namespace

TEST_F(Scrollbars, EveryPlainAreaAndAreasInDialogsShowABar)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* inWindow = list(100);
    layout->addWidget(inWindow);
    window.resize(300, 200);
    window.show();

    QDialog dialog(&window);
    auto* inDialog = list(100, &dialog);
    dialog.resize(200, 150);
    inDialog->resize(200, 150);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));

    EXPECT_TRUE(hasBar(inWindow));
    EXPECT_TRUE(hasBar(inDialog));
    // The bar is always shown, also while the content fits.
    auto* shortList = list(1);
    layout->addWidget(shortList);
    // Lets the event loop turn once, as the list was added to a window already on screen.
    QTest::qWait(1);
    EXPECT_EQ(shortList->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(Scrollbars, NoBarInPopupsUnderNoScrollbarsOrInsideBarlessTypes)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* marked = list(50);
    auto* nest = new QWidget;
    (new QVBoxLayout(nest))->addWidget(marked);
    layout->addWidget(new NoScrollbars(nest));

    AppScrollBehavior::addBarlessType("BarlessHost");
    auto* host = new BarlessHost;
    auto* hosted = list(50, host);
    layout->addWidget(host);

    // Declared after the window, so it is destroyed first and leaves its parent before the window
    // deletes its remaining children.
    QComboBox combo;
    for (int i = 0; i < 50; ++i)
        combo.addItem(QString::number(i));
    layout->addWidget(&combo);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));

    EXPECT_FALSE(hasBar(marked));
    EXPECT_EQ(marked->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(hasBar(hosted));

    auto* popup = new QWidget(nullptr, Qt::Popup);
    auto* inPopup = list(50, popup);
    popup->show();
    EXPECT_FALSE(hasBar(inPopup));
    // The popup has no parent, so nothing else would delete it.
    delete popup;

    combo.showPopup();
    EXPECT_EQ(combo.view()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    combo.hidePopup();

    // Moved out of the marker, the list gets its bar back.
    layout->addWidget(marked);
    // Changing the parent hides a widget. Showing it here makes the bar's visibility testable at
    // once, without waiting for the layout to do it.
    marked->show();
    EXPECT_TRUE(hasBar(marked));
}

TEST_F(Scrollbars, VerticalBarIsEightPixelsBesideTwoOfRoomAndItsThumbDrags)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* l = list(200);
    // Forces the horizontal bar to be laid out, so that its height can be measured too.
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(l);
    window.resize(240, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));

    QScrollBar* v = l->verticalScrollBar();
    QScrollBar* h = l->horizontalScrollBar();
    EXPECT_EQ(v->width(), ZedazStyle::verticalRoom);
    EXPECT_EQ(h->height(), ZedazStyle::horizontalRoom);

    // Drawn: nothing in the room next to the content, the bar in the last 8 (or 4) pixels.
    const QImage vi = v->grab().toImage();
    // Keeps the sample near the top, where the thumb rests while the list is unscrolled: a bar 200
    // high is read at 20, one 60 high at 30.
    const int midY = vi.height() / 2 > 40 ? 20 : vi.height() / 2; // inside the thumb at the top
    EXPECT_EQ(vi.pixelColor(0, midY), vi.pixelColor(1, midY)) << "the room is plain background";
    EXPECT_NE(vi.pixelColor(5, midY), vi.pixelColor(0, midY)) << "the thumb sits in the last 8 pixels";
    const QImage hi = h->grab().toImage();
    EXPECT_NE(hi.pixelColor(20, 4), hi.pixelColor(20, 0));

    // Dragging the thumb scrolls the list.
    const QPoint grab(6, 20);
    QTest::mousePress(v, Qt::LeftButton, {}, grab);
    // No button causes a move, hence NoButton, but the held left button must be reported for the
    // bar to take it as a drag. The pointer travels 100 pixels down from the press at 20.
    QMouseEvent move(QEvent::MouseMove, QPointF(6, 120), v->mapToGlobal(QPointF(6, 120)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v, &move);
    QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(6, 120));
    EXPECT_GT(v->value(), 0);
}

#include "always_scrollbar_test.moc"
