#include "hct.h"
#include "theme.h"
#include "zedaz_colors.h"
#include "tooltip_placement.h"
#include "zedaz_panel.h"

#include <QAccessible>
#include <QLabel>

#include <gtest/gtest.h>

using namespace zedaz;

TEST(ZedazTint, InkKeepsTheColourInDarkAndMovesFifteenPercentToOnSurfaceInLight)
{
    const ColorScheme dark = AppTheme::dark();
    const ColorScheme light = AppTheme::light();
    const QColor orange = QColor::fromRgba(ZedazColors::orangeAccent);
    EXPECT_EQ(ZedazTint::inkOn(dark, orange), orange);

    const QColor ink = ZedazTint::inkOn(light, orange);
    const QColor to = light.onSurface;
    EXPECT_NEAR(ink.red(), orange.red() + (to.red() - orange.red()) * 0.15, 1);
    EXPECT_NEAR(ink.green(), orange.green() + (to.green() - orange.green()) * 0.15, 1);
    EXPECT_NEAR(ink.blue(), orange.blue() + (to.blue() - orange.blue()) * 0.15, 1);
    EXPECT_EQ(ink.alpha(), 255);
}

TEST(ZedazTint, ADeepColourInTheDarkThemeTakesALighterToneOfItsHueUntilItStandsOut3To1)
{
    struct Case {
        const char* name;
        QRgb colour;
    };
    const Case cases[] = {
        {"brand purple", ZedazColors::brandPurple},
        {"brand magenta", ZedazColors::brandMagenta},
        {"blue grey", 0xFF546E7A},
    };
    const ColorScheme dark = AppTheme::dark();
    const ColorScheme light = AppTheme::light();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QColor colour = QColor::fromRgba(c.colour);
        const QColor ink = ZedazTint::inkOn(dark, colour);
        EXPECT_GE(ZedazTint::contrast(ink, ZedazTint::fillOn(dark, colour)), 3.0);
        EXPECT_GE(ZedazTint::contrast(ink, dark.surface), 3.0);
        EXPECT_EQ(ink.alpha(), 255);
        const Hct before = Hct::fromArgb(colour.rgb());
        const Hct after = Hct::fromArgb(ink.rgb());
        EXPECT_GT(after.tone(), before.tone());
        EXPECT_NEAR(after.hue(), before.hue(), 3.0) << "the same hue";
        EXPECT_LT(ZedazTint::contrast(ink, ZedazTint::fillOn(dark, colour)), 3.3) << "no lighter than it needs";
        // The light theme keeps the colour, moved 15 % towards on-surface as every tint is.
        const QColor lightInk = ZedazTint::inkOn(light, colour);
        EXPECT_NEAR(lightInk.red(), colour.red() + (light.onSurface.red() - colour.red()) * 0.15, 1);
        EXPECT_NEAR(lightInk.blue(), colour.blue() + (light.onSurface.blue() - colour.blue()) * 0.15, 1);
    }
    // The deep purple alone, where it was all but invisible: about 1.5:1 before.
    const QColor purple = QColor::fromRgba(ZedazColors::brandPurple);
    EXPECT_LT(ZedazTint::contrast(purple, ZedazTint::fillOn(dark, purple)), 2.0);
    EXPECT_DOUBLE_EQ(ZedazTint::contrast(Qt::black, Qt::white), 21.0);
}

TEST(ZedazTint, FillIsOpaqueTintOverSurfaceWhateverTheAlpha)
{
    struct Case { const char* name; bool dark; QColor colour; qreal alpha; };
    const Case cases[] = {
        {"light opaque", false, QColor(0xEF, 0x6C, 0x00), 0.16},
        {"light translucent", false, QColor(0xEF, 0x6C, 0x00, 10), 0.16},
        {"dark opaque", true, QColor(0x3D, 0x5A, 0xFE), 0.28},
        {"dark transparent", true, QColor(0x3D, 0x5A, 0xFE, 0), 0.28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ColorScheme s = c.dark ? AppTheme::dark() : AppTheme::light();
        const QColor fill = ZedazTint::fillOn(s, c.colour);
        EXPECT_EQ(fill.alpha(), 255);
        const int a = qRound(c.alpha * 255);
        EXPECT_EQ(fill.red(), (a * c.colour.red() + (255 - a) * s.surface.red()) / 255);
        EXPECT_EQ(fill.blue(), (a * c.colour.blue() + (255 - a) * s.surface.blue()) / 255);
    }
}

TEST(ZedazColors, SoftGradientHasThreeColoursAtTheAlphaAndItsStops)
{
    const QLinearGradient g = ZedazColors::soft(0.24);
    const QGradientStops stops = g.stops();
    ASSERT_EQ(stops.size(), 3);
    const qreal at[] = {0.0, 0.55, 1.0};
    const QRgb rgb[] = {0xFF9585F2, 0xFFD67FE6, 0xFFEDBB86};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(stops[i].first, at[i]);
        EXPECT_NEAR(stops[i].second.alphaF(), 0.24, 0.002);
        EXPECT_EQ(stops[i].second.rgb(), QColor::fromRgba(rgb[i]).rgb());
    }
    EXPECT_EQ(g.coordinateMode(), QGradient::ObjectBoundingMode);
    EXPECT_EQ(g.start(), QPointF(0, 0));
    EXPECT_EQ(g.finalStop(), QPointF(1, 1));
}

TEST(FieldTheme, OutlineFollowsDisabledThenErrorThenFocus)
{
    const ColorScheme s = AppTheme::light();
    const FieldTheme field = AppTheme::fieldTheme(s);
    EXPECT_EQ(AppTheme::fieldBorder().radius, 16);
    EXPECT_EQ(AppTheme::fieldBorder(24).radius, 24);
    EXPECT_EQ(field.fill, s.surfaceContainerLow);
    EXPECT_EQ(field.contentPadding, QMargins(16, 12, 16, 12));

    struct Case { const char* name; bool enabled, error, focused; QColor colour; qreal width; };
    const Case cases[] = {
        {"disabled wins over error and focus", false, true, true, AppTheme::withAlpha(s.outlineVariant, 0.5), 1.0},
        {"error, focused", true, true, true, s.error, 1.6},
        {"error, not focused", true, true, false, s.error, 1.0},
        {"focused", true, false, true, s.primary, 1.6},
        {"idle", true, false, false, s.outlineVariant, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FieldBorder b = field.border(c.enabled, c.error, c.focused);
        EXPECT_EQ(b.color, c.colour);
        EXPECT_DOUBLE_EQ(b.width, c.width);
        EXPECT_EQ(b.radius, 16);
    }
}

TEST(ZedazPanel, SubtitleShowsWhileClosedOrInAlertAndNeverWhenEmpty)
{
    struct Case { const char* name; QString subtitle; bool open, alert, shown; };
    const Case cases[] = {
        {"closed", "2 folders", false, false, true},
        {"open hides it", "2 folders", true, false, false},
        {"open in alert shows it", "No access", true, true, true},
        {"closed in alert", "No access", false, true, true},
        {"empty closed", "", false, false, false},
        {"empty in alert", "", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZedazPanel panel("folder", "Music folders", c.subtitle, new QLabel("body"), c.open, c.alert);
        EXPECT_EQ(panel.subtitleShown(), c.shown);
        // The header grows by the second line only when it shows.
        ZedazPanel bare("folder", "Music folders", "", new QLabel("body"), c.open, c.alert);
        EXPECT_EQ(panel.header()->heightForWidth(400) > bare.header()->heightForWidth(400), c.shown);
    }
}

TEST(TooltipPlacement, AboveTheControlByPreferenceBelowWhenNoRoomAndKeptFromTheSides)
{
    const QRect screen(0, 0, 1280, 720);
    const QSize tip(120, 56); // a 40-pixel panel with 8 pixels of shadow room around it
    struct Case { const char* name; QRect target; QPoint topLeft; };
    const Case cases[] = {
        // centre (420, 420): panel bottom at 420 - 56 = 364, panel top 324, widget top 316.
        {"above", QRect(400, 400, 40, 40), QPoint(360, 316)},
        // centre y 20: no room above, panel top at 20 + 56 = 76.
        {"below near the top", QRect(400, 0, 40, 40), QPoint(360, 68)},
        // centre x 10: the panel keeps 16 pixels from the left side.
        {"left side", QRect(0, 400, 20, 40), QPoint(8, 316)},
        {"right side", QRect(1260, 400, 20, 40), QPoint(1280 - 16 - 120 + 8, 316)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TooltipPlacement::place(c.target, tip, screen, 8), c.topLeft);
    }
}

TEST(ZedazPanel, HeaderIsAButtonNamedByTheTitleThatReportsExpanded)
{
    ZedazPanel panel("folder", "Music folders", "2 folders", new QLabel("body"), false);
    QAccessibleInterface* header = QAccessible::queryAccessibleInterface(panel.header());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->role(), QAccessible::Button);
    EXPECT_EQ(header->text(QAccessible::Name), "Music folders");
    EXPECT_TRUE(header->state().collapsed);
    EXPECT_FALSE(header->state().expanded);

    int taps = 0;
    QObject::connect(&panel, &ZedazPanel::tapped, [&] { ++taps; });
    header->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(taps, 1);
    panel.setOpen(true);
    EXPECT_TRUE(header->state().expanded);
    EXPECT_FALSE(header->state().collapsed);
}
