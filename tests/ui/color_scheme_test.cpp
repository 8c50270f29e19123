/*
 * Checks the colour conversion and the light and dark schemes built on it against a JSON fixture
 * of expected values. The fixture is read anew by reference() in each test that needs it, and the
 * schemes are flattened by roles() and turned into text by hex() so that they compare as plain
 * strings. The last test needs no fixture: it feeds colours through the conversion and back. The
 * tests share no state and can run in any order.
 */
#include "hct.h"
#include "theme.h"
#include "tonal_spot_scheme.h"
#include "test_support.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace zedaz;

namespace {

// A file that fails to open is recorded as a failure but does not stop the test, since a fatal
// assertion cannot be used in a function that returns a value. The result is then an empty object,
// whose lookups yield 0 or an empty string.
QJsonObject reference()
{
    QFile file(test::fixture("theme/tonal-spot-3D5AFE.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// QColor::name() writes lower-case digits, so they are raised to match the fixture: 0xFF3D5AFE
// becomes "#3D5AFE". Alpha is dropped, so it takes no part in the comparisons.
QString hex(const QColor& c) { return c.name(QColor::HexRgb).toUpper(); }

// Every role of the scheme under the name the reference file uses.
QList<std::pair<QString, QColor>> roles(const ColorScheme& s)
{
    // The names must be spelled as in the fixture, which for one role differs from the member:
    // "inverseOnSurface" reads onInverseSurface.
    return {
        {"primary", s.primary}, {"onPrimary", s.onPrimary}, {"primaryContainer", s.primaryContainer},
        {"onPrimaryContainer", s.onPrimaryContainer}, {"secondary", s.secondary}, {"onSecondary", s.onSecondary},
        {"secondaryContainer", s.secondaryContainer}, {"onSecondaryContainer", s.onSecondaryContainer},
        {"tertiary", s.tertiary}, {"onTertiary", s.onTertiary}, {"tertiaryContainer", s.tertiaryContainer},
        {"onTertiaryContainer", s.onTertiaryContainer}, {"error", s.error}, {"onError", s.onError},
        {"errorContainer", s.errorContainer}, {"onErrorContainer", s.onErrorContainer},
        {"background", s.background}, {"onBackground", s.onBackground}, {"surface", s.surface},
        {"onSurface", s.onSurface}, {"surfaceVariant", s.surfaceVariant}, {"onSurfaceVariant", s.onSurfaceVariant},
        {"outline", s.outline}, {"outlineVariant", s.outlineVariant}, {"shadow", s.shadow}, {"scrim", s.scrim},
        {"inverseSurface", s.inverseSurface}, {"inverseOnSurface", s.onInverseSurface},
        {"inversePrimary", s.inversePrimary}, {"surfaceDim", s.surfaceDim}, {"surfaceBright", s.surfaceBright},
        {"surfaceContainerLowest", s.surfaceContainerLowest}, {"surfaceContainerLow", s.surfaceContainerLow},
        {"surfaceContainer", s.surfaceContainer}, {"surfaceContainerHigh", s.surfaceContainerHigh},
        {"surfaceContainerHighest", s.surfaceContainerHighest}, {"surfaceTint", s.surfaceTint},
    };
}

} // namespace

TEST(ColorScheme, SeedHasTheReferenceHueChromaAndTone)
{
    const QJsonObject seed = reference()["seed"].toObject();
    const Hct hct = Hct::fromArgb(0xFF3D5AFE);
    EXPECT_NEAR(hct.hue(), seed["hue"].toDouble(), 1e-3);
    EXPECT_NEAR(hct.chroma(), seed["chroma"].toDouble(), 1e-3);
    EXPECT_NEAR(hct.tone(), seed["tone"].toDouble(), 1e-3);
}

TEST(ColorScheme, EveryRoleMatchesTheReferenceInBothBrightnesses)
{
    const QJsonObject ref = reference();
    for (const bool dark : {false, true}) {
        const QJsonObject expected = ref[dark ? "dark" : "light"].toObject();
        const ColorScheme scheme = dark ? AppTheme::dark() : AppTheme::light();
        EXPECT_EQ(scheme.dark, dark);
        const auto all = roles(scheme);
        // The loop below looks up just the names that roles() lists. Comparing the counts is what
        // reveals a role that the fixture has and the list lacks.
        EXPECT_EQ(all.size(), expected.size());
        for (const auto& [name, colour] : all) {
            SCOPED_TRACE((dark ? "dark " : "light ") + name.toStdString());
            // A name absent from the fixture reads as an empty string, which no "#RRGGBB" text can
            // equal, so it fails here.
            EXPECT_EQ(hex(colour), expected[name].toString());
        }
    }
}

TEST(ColorScheme, AnotherSeedMatchesItsPublishedRoles)
{
    const QJsonObject expected = reference()["check6750A4light"].toObject();
    const ColorScheme scheme = tonalSpotScheme(0xFF6750A4, false);
    EXPECT_EQ(hex(scheme.primary), expected["primary"].toString());
    EXPECT_EQ(hex(scheme.surface), expected["surface"].toString());
    EXPECT_EQ(hex(scheme.secondary), expected["secondary"].toString());
}

TEST(ColorScheme, SolverRoundTripsGamutColoursAndClampsChroma)
{
    for (const QRgb argb : {0xFF000000u, 0xFFFFFFFFu, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF3D5AFEu,
                            0xFF123456u, 0xFFEF6C00u, 0xFF808080u}) {
        SCOPED_TRACE(QString::number(argb, 16).toStdString());
        const Hct hct = Hct::fromArgb(argb);
        // The comparison is exact and includes the alpha byte, which is why the inputs are all
        // opaque. Black, white and grey are there because they have next to no chroma to fix a
        // hue.
        EXPECT_EQ(Hct::solve(hct.hue(), hct.chroma(), hct.tone()), argb);
    }
    // Far more chroma than sRGB holds: the solver keeps hue and tone and gives the most it can.
    const Hct wide = Hct::from(279.0, 200.0, 50.0);
    EXPECT_NEAR(wide.tone(), 50.0, 0.5);
    EXPECT_NEAR(wide.hue(), 279.0, 1.5);
    EXPECT_LT(wide.chroma(), 200.0);
}
