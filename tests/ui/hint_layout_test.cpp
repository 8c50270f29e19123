// The placement of the hints overlay's labels, as a pure function of hints, size and fonts.
#include "hint_layout.h"
#include "hints_painter.h"
#include "theme.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

#include <random>

using namespace zedaz;

namespace {

QFont labelFont()
{
    return AppTheme::tooltipFont();
}

QFont listFont()
{
    return AppTheme::font(TextStyle::bodyMedium, 600);
}

qreal labelHeight(qreal scale)
{
    return HintLayout::measure(QStringLiteral("Play"), HintLayout::scaled(labelFont(), scale), 1.0, 260).height();
}

} // namespace

TEST(HintLayout, OneCentredHintGetsItsLabelStraightAbove)
{
    const QRectF target(380, 300, 40, 40);
    const HintLayout layout = HintLayout::layoutAll({{QStringLiteral("Play"), target}}, {800, 600}, {},
                                                    labelFont(), listFont());
    ASSERT_EQ(layout.placed.size(), 1);
    const HintLayout::Placed& placed = layout.placed.first();
    ASSERT_TRUE(placed.rect);
    EXPECT_EQ(placed.side, HintLayout::Side::above);
    EXPECT_DOUBLE_EQ(placed.rect->bottom(), target.top() - 10);
    EXPECT_DOUBLE_EQ(placed.rect->center().x(), target.center().x());
    const QSizeF size = HintLayout::measure(QStringLiteral("Play"), labelFont(), 1.0, 260);
    EXPECT_EQ(placed.rect->size(), size);
    EXPECT_FALSE(layout.panel);
    EXPECT_EQ(layout.labelFont.pixelSize(), 16);
}

TEST(HintLayout, MeasureWrapsToThreeLinesWithAnEllipsis)
{
    const QString longText = QStringLiteral("Add this song to one of your playlists or make a new playlist for it "
                                            "and then keep going on and on until it no longer fits");
    const QSizeF one = HintLayout::measure(QStringLiteral("Hg"), labelFont(), 1.0);
    const QSizeF wrapped = HintLayout::measure(longText, labelFont(), 1.0, 260);
    EXPECT_EQ(wrapped.width(), 260);
    EXPECT_EQ(wrapped.height(), std::ceil(3 * QFontMetricsF(labelFont()).height()) + 12);
    EXPECT_EQ(one.height(), std::ceil(QFontMetricsF(labelFont()).height()) + 12);
    const QStringList lines = HintLayout::lines(longText, labelFont(), 260 - 24);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("…")));
}

// The label of a control that spans the window fits only above it, and only at `fitsAt` of
// the label font: the passes before it leave the hint over, the first that places it wins.
TEST(HintLayout, CrowdedHintsFallBackToSmallerFonts)
{
    struct Case {
        const char* name;
        qreal fitsAt;
        int labelPx;
        int listPx;
    };
    const Case cases[] = {
        {"0.9", 0.9, 14, 13},
        {"0.8", 0.8, 13, 12},
        {"0.7", 0.7, 11, 12}, // the list font stops at 0.85
    };
    ASSERT_GT(labelHeight(1.0), labelHeight(0.9));
    ASSERT_GT(labelHeight(0.9), labelHeight(0.8));
    ASSERT_GT(labelHeight(0.8), labelHeight(0.7));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qreal h = labelHeight(c.fitsAt);
        const QRectF target(0, 4 + 10 + h, 400, 50);
        const QSizeF size(400, target.bottom() + 64 + 5); // no room below
        const HintLayout layout = HintLayout::layoutAll({{QStringLiteral("Play"), target}}, size, {},
                                                        labelFont(), listFont());
        ASSERT_TRUE(layout.placed.first().rect);
        EXPECT_EQ(layout.placed.first().side, HintLayout::Side::above);
        EXPECT_EQ(layout.labelFont.pixelSize(), c.labelPx);
        EXPECT_EQ(layout.listFont.pixelSize(), c.listPx);
    }
}

TEST(HintLayout, WithLeftoversAtEverySizeTheLargestFontWins)
{
    // The control covers the whole overlay: no label can avoid it.
    const HintLayout layout = HintLayout::layoutAll({{QStringLiteral("Play"), QRectF(0, 0, 400, 300)}}, {400, 300},
                                                    {}, labelFont(), listFont());
    EXPECT_EQ(layout.leftovers(), QList<int>{0});
    EXPECT_EQ(layout.labelFont.pixelSize(), 16);
    EXPECT_EQ(layout.listFont.pixelSize(), 14);
}

TEST(HintLayout, TenUnplacedHintsAreNumberedAndListed)
{
    // A window too small for more than one row of labels, with its panel over that row.
    QList<Hint> hints;
    for (int i = 0; i < 10; ++i)
        hints.append({QStringLiteral("Hint number %1 of ten").arg(i + 1), QRectF(5 + i * 9, 60 + i * 3, 8, 8)});
    const QSizeF size(100, 100);
    const HintLayout layout = HintLayout::layoutAll(hints, size, {}, labelFont(), listFont());
    EXPECT_EQ(layout.leftovers(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_TRUE(layout.panel);
    const qreal lineH = HintLayout::measure(QStringLiteral("Hg"), layout.listFont, 1.0).height();
    EXPECT_DOUBLE_EQ(layout.panel->height(), 9 * lineH + 16);
    EXPECT_DOUBLE_EQ(layout.panel->bottom(), 100 - 64 - 8);
    EXPECT_DOUBLE_EQ(layout.panel->width(), 68);
    EXPECT_EQ(layout.panelText(hints),
              (QStringList{"1 · Hint number 1 of ten", "2 · Hint number 2 of ten", "3 · Hint number 3 of ten",
                           "4 · Hint number 4 of ten", "5 · Hint number 5 of ten", "6 · Hint number 6 of ten",
                           "7 · Hint number 7 of ten", "8 · Hint number 8 of ten", "and 2 more"}));
}

TEST(HintLayout, BadgesSitOnTheTopRightCornerInsideTheOverlay)
{
    struct Case {
        const char* name;
        QRectF target;
        QRectF badge;
    };
    const Case cases[] = {
        {"inside", QRectF(100, 100, 40, 40), QRectF(126, 94, 20, 20)},
        {"at the top left", QRectF(0, 0, 10, 4), QRectF(0, 0, 20, 20)},
        {"at the bottom right", QRectF(380, 290, 30, 30), QRectF(380, 280, 20, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HintLayout::badgeRect(c.target, {400, 300}), c.badge);
    }
}

TEST(HintLayout, LabelsNeverCoverTheirTargetOrEachOther)
{
    std::mt19937 random(14);
    std::uniform_real_distribution<qreal> x(0, 760), y(0, 560), edge(12, 60);
    QList<Hint> hints;
    for (int i = 0; i < 60; ++i)
        hints.append({QStringLiteral("Control number %1").arg(i), QRectF(x(random), y(random), edge(random), edge(random))});
    const HintLayout layout = HintLayout::layoutAll(hints, {800, 600}, {}, labelFont(), listFont());
    ASSERT_EQ(layout.placed.size(), hints.size());
    int labelled = 0;
    for (int i = 0; i < layout.placed.size(); ++i) {
        const auto& rect = layout.placed.at(i).rect;
        if (!rect)
            continue;
        ++labelled;
        EXPECT_EQ(HintLayout::area(*rect, hints.at(i).target), 0) << i;
        EXPECT_GE(rect->left(), 8);
        EXPECT_LE(rect->right(), 800 - 8);
        EXPECT_LE(rect->bottom(), 600 - 64);
        if (layout.panel) {
            EXPECT_EQ(HintLayout::area(*rect, *layout.panel), 0) << i;
        }
        for (int k = i + 1; k < layout.placed.size(); ++k) {
            if (layout.placed.at(k).rect) {
                EXPECT_EQ(HintLayout::area(*rect, *layout.placed.at(k).rect), 0) << i << " " << k;
            }
        }
    }
    EXPECT_GT(labelled, 30);
}

TEST(HintLayout, ALabelAvoidsOtherControlsWhenItCan)
{
    // Above the play button sits another control: the label goes below instead.
    const QRectF play(380, 300, 40, 40);
    const qreal h = labelHeight(1.0);
    const QRectF above(300, 300 - 10 - h, 200, h);
    const HintLayout layout = HintLayout::layout({{QStringLiteral("Play"), play}, {QStringLiteral("Seek"), above}},
                                                 {800, 600}, {}, labelFont(), listFont());
    ASSERT_TRUE(layout.placed.first().rect);
    EXPECT_EQ(layout.placed.first().side, HintLayout::Side::below);
    EXPECT_DOUBLE_EQ(layout.placed.first().rect->top(), play.bottom() + 10);
}

TEST(HintLayout, ALabelUnderThePanelLosesItsPlace)
{
    // The first control covers the overlay, so it is listed; the second one's label, above it
    // near the bottom, lies where the panel goes and gives way to a number.
    const QList<Hint> hints{{QStringLiteral("Backdrop"), QRectF(0, 0, 400, 300)},
                            {QStringLiteral("Play"), QRectF(190, 214, 20, 20)}};
    const HintLayout layout = HintLayout::layout(hints, {400, 300}, {}, labelFont(), listFont());
    EXPECT_EQ(layout.leftovers(), (QList<int>{0, 1}));
    ASSERT_TRUE(layout.panel);
    const qreal lineH = HintLayout::measure(QStringLiteral("Hg"), listFont(), 1.0).height();
    EXPECT_DOUBLE_EQ(layout.panel->height(), 2 * lineH + 16);
    EXPECT_EQ(layout.panelText(hints), (QStringList{"1 · Backdrop", "2 · Play"}));
}

TEST(HintConnector, EndsOnItsOwnTargetsOutlineStraightOrAngled)
{
    using Side = HintLayout::Side;
    const QRectF target(100, 300, 40, 40); // outline 98..142 by 298..342, centre (120, 320)
    struct Case {
        const char* name;
        QRectF label;
        Side side;
        QList<QRectF> others;
        QPointF from;
        QPointF to;
    };
    const Case cases[] = {
        {"centred above: straight down", {80, 254, 80, 36}, Side::above, {}, {120, 289}, {120, 298}},
        {"centred below: straight up", {80, 350, 80, 36}, Side::below, {}, {120, 351}, {120, 342}},
        // The label's edge still faces the straight part of the outline: straight at its x.
        {"shifted a little: straight", {118, 254, 80, 36}, Side::above, {}, {130, 289}, {130, 298}},
        // Shifted right by half a label and more: angled to the middle of the top.
        {"shifted right: angled", {148, 254, 100, 36}, Side::above, {}, {160, 289}, {120, 298}},
        {"shifted left below: angled", {-10, 350, 80, 36}, Side::below, {}, {58, 351}, {120, 342}},
        {"left: straight across", {0, 302, 88, 36}, Side::left, {}, {87, 320}, {98, 320}},
        // A side label kept below the screen's top edge: angled to the middle of the side.
        {"right, moved down: angled", {152, 340, 88, 36}, Side::right, {}, {153, 348}, {142, 320}},
        // The middle of the top lies inside a neighbour that overlaps the control: the next
        // free point of the outline, the middle of its left side.
        {"top covered by a neighbour", {148, 254, 100, 36}, Side::above, {{110, 290, 20, 12}}, {160, 289}, {98, 320}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<HintLayout::Placed> placed{{c.label, target, c.side}};
        for (const QRectF& other : c.others)
            placed.append({std::nullopt, other, Side::above});
        const std::optional<HintConnector> connector = HintsPainter::connector(placed, 0);
        ASSERT_TRUE(connector);
        EXPECT_EQ(connector->from, c.from);
        EXPECT_EQ(connector->to, c.to);
        EXPECT_EQ(connector->half, (c.side == Side::above || c.side == Side::below) ? QPointF(6, 0) : QPointF(0, 6));
    }
    // A hint without a label has no connector.
    EXPECT_FALSE(HintsPainter::connector({{std::nullopt, target, Side::above}}, 0));
}
