// The hints overlay and the hold loupe on a 1280 x 720 window, offscreen: the collection of
// 120 tooltipped controls (90 widgets and 30 buttons painted by a list, some under a sheet)
// plus the layout of their labels at all font sizes (goal under 16 ms), and one redraw of the
// lenses while the finger moves (goal under 8 ms). Prints the median and worst wall time and
// the median CPU time of the process, since the machine may be shared.
#include "hint_layout.h"
#include "icon_button.h"
#include "loupe_layer.h"
#include "painted_controls.h"
#include "rounded_surface.h"
#include "theme.h"
#include "zedaz_hints.h"
#include "zedaz_hold_loupe.h"
#include "zedaz_overlay.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPointingDevice>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace zedaz;

namespace {

double cpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct Figures {
    double median = 0;
    double worst = 0;
    double cpuMedian = 0;
};

Figures measure(int rounds, const std::function<void()>& work)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        const double cpuStart = cpuMs();
        clock.start();
        work();
        wall.push_back(clock.nsecsElapsed() / 1e6);
        cpu.push_back(cpuMs() - cpuStart);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    return {wall[wall.size() / 2], wall.back(), cpu[cpu.size() / 2]};
}

// Ten rows of a list, each with three painted buttons.
class PaintedRows : public QWidget, public PaintedControls {
    Q_OBJECT
    Q_INTERFACES(zedaz::PaintedControls)
public:
    static constexpr int rows = 10;
    static constexpr int rowHeight = 56;

    using QWidget::QWidget;
    QWidget* paintedSurface() const override { return const_cast<PaintedRows*>(this); }
    QList<Control> paintedControls() const override
    {
        static const QString tips[] = {QStringLiteral("Add to favorites"), QStringLiteral("Move, remove or delete"),
                                       QStringLiteral("Add to queue or playlist")};
        QList<Control> controls;
        for (int row = 0; row < rows; ++row) {
            for (int b = 0; b < 3; ++b)
                controls.append({buttonRect(row, b), tips[b] + QStringLiteral(" (row %1)").arg(row + 1)});
        }
        return controls;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        for (int row = 0; row < rows; ++row) {
            painter.setPen(AppTheme::scheme().onSurface);
            painter.drawText(QRect(16, row * rowHeight, width() - 200, rowHeight), Qt::AlignVCenter,
                             QStringLiteral("Song number %1 of the night").arg(row + 1));
            for (int b = 0; b < 3; ++b)
                AppTheme::drawIcon(painter, buttonRect(row, b), QStringLiteral("star"), AppTheme::scheme().onSurfaceVariant);
        }
    }

private:
    QRect buttonRect(int row, int button) const
    {
        return {width() - 150 + button * 48, row * rowHeight + 8, 40, 40};
    }
};

// A sheet over part of the screen that does not dim the rest.
class Sheet : public OverlayEntry {
public:
    Sheet()
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new RoundedSurface(24, [] { return AppTheme::scheme().surfaceContainerLow; }));
    }
    QRect placeIn(const QRect& host) const override { return {host.left() + 100, host.bottom() - 180, 500, 181}; }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTheme::instance().apply(app, AppTheme::light());

    // 90 icon buttons in a grid on the left, a list of 10 rows with 3 painted buttons each on
    // the right, and a sheet over the lower left corner that covers some of the buttons.
    QWidget window;
    window.resize(1280, 720);
    auto* page = new QWidget;
    for (int i = 0; i < 90; ++i) {
        auto* button = new IconButton(QStringLiteral("star"), QStringLiteral("Control %1").arg(i + 1), page, 48);
        button->setGeometry(16 + (i % 10) * 64, 40 + (i / 10) * 72, 48, 48);
    }
    auto* rows = new PaintedRows(page);
    rows->setGeometry(700, 40, 560, PaintedRows::rows * PaintedRows::rowHeight);
    ZedazOverlay::install(page);
    auto* loupe = new ZedazHoldLoupe(page, 500);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(loupe);
    window.show();
    QCoreApplication::processEvents();
    ZedazOverlay::of(page)->insert(new Sheet);
    QCoreApplication::processEvents();

    const QFont labelFont = AppTheme::tooltipFont();
    const QFont listFont = AppTheme::font(TextStyle::bodyMedium, 600);
    qsizetype collected = 0;
    qsizetype leftovers = 0;
    const Figures open = measure(60, [&] {
        const QList<Hint> hints = ZedazHints::find(page);
        const HintLayout laidOut = HintLayout::layoutAll(hints, page->size(), {}, labelFont, listFont);
        collected = hints.size();
        leftovers = laidOut.leftovers().size();
    });
    std::printf("hints: find + layoutAll, 120 controls (%lld collected, %lld listed): median %.3f ms, worst %.3f ms, "
                "CPU median %.3f ms (goal: under 16 ms)\n",
                static_cast<long long>(collected), static_cast<long long>(leftovers), open.median, open.worst,
                open.cpuMedian);

    const QList<Hint> found = ZedazHints::find(page);
    const Figures findOnly = measure(60, [&] { ZedazHints::find(page); });
    const Figures layoutOnly = measure(60, [&] { HintLayout::layoutAll(found, page->size(), {}, labelFont, listFont); });
    std::printf("  of which find: median %.3f ms (CPU %.3f ms); layoutAll: median %.3f ms (CPU %.3f ms)\n",
                findOnly.median, findOnly.cpuMedian, layoutOnly.median, layoutOnly.cpuMedian);

    // A finger held on the grid, then moving a few pixels per event.
    QPointingDevice* touchScreen = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    QPoint finger(400, 360);
    QTest::touchEvent(&window, touchScreen).press(0, finger, &window);
    QElapsedTimer hold;
    hold.start();
    while (!loupe->focus() && hold.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!loupe->focus()) {
        std::fprintf(stderr, "the lenses did not appear\n");
        return 1;
    }
    QCoreApplication::processEvents();
    int step = 0;
    const Figures lens = measure(120, [&] {
        finger += QPoint((step++ % 20) < 10 ? 3 : -3, 1);
        QTest::touchEvent(&window, touchScreen).move(0, finger, &window);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    });
    QTest::touchEvent(&window, touchScreen).release(0, finger, &window);
    std::printf("loupe: one redraw of the lenses while the finger moves, 1280 x 720: median %.3f ms, worst %.3f ms, "
                "CPU median %.3f ms (goal: under 8 ms)\n",
                lens.median, lens.worst, lens.cpuMedian);
    return 0;
}

#include "hints_bench.moc"
