// The kit's slider: its value bubble lives on the window, so it must go away safely however
// the slider leaves the screen while the thumb is held.
#include "zedaz_slider.h"

#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace zedaz;

namespace {

struct HeldSlider {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    ZedazSlider* slider = nullptr;

    HeldSlider()
    {
        auto* layout = new QVBoxLayout(window.get());
        slider = new ZedazSlider;
        slider->setRange(0, 1500);
        slider->setDivisions(15);
        slider->setLabel([](int value) { return QString::number(value); });
        layout->addWidget(slider);
        window->resize(400, 120);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(qRound(slider->thumbX(600)), slider->height() / 2));
        EXPECT_NE(slider->bubble(), nullptr);
    }
};

} // namespace

TEST(Slider, theBubbleOfAHeldThumbGoesWithTheSliderWhateverHidesIt)
{
    {
        // The window closes while the thumb is held: the window hides its children, the
        // slider among them, and the bubble beside it.
        HeldSlider held;
        QPointer<QWidget> bubble = held.slider->bubble();
        held.window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(bubble.isNull());
    }
    {
        // The slider alone is hidden (its screen leaves).
        HeldSlider held;
        QPointer<QWidget> bubble = held.slider->bubble();
        held.slider->hide();
        EXPECT_EQ(held.slider->bubble(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(bubble.isNull());
    }
    {
        // The window is deleted with the thumb held.
        HeldSlider held;
        held.window.reset();
    }
}
