/*
 * Converts between 8-bit sRGB and hue, chroma and tone. Measuring goes from linear RGB through XYZ
 * and cone responses to hue and chroma, while tone comes from Y alone. Solving goes the other way:
 * Hct::solve answers greys directly, then tries findResultByJ, and falls back to bisectToLimit
 * when that returns 0. Both directions share one set of viewing constants, built on first use, and
 * linear components and Y run from 0 to 100 throughout.
 */
#include "hct.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

// CAM16 after Li et al., "Comprehensive color solutions: CAM16, CAT16, and CAM16-UCS" (2017);
// the inverse (hue, chroma, Y -> linear sRGB) follows the published HCT solver of Material
// dynamic colour: Newton steps on J first, and a bisection along the edge of the sRGB cube at
// the asked Y when the colour is out of gamut.

namespace zedaz {
namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

constexpr double kPi = std::numbers::pi;

constexpr Mat3 kSrgbToXyz = {{
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
}};

// CAT16 cone responses from XYZ.
constexpr Mat3 kXyzToCat16 = {{
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
}};

// Linear sRGB (0..100) to the discounted, F_L-scaled cone responses of the default viewing
// conditions, and back.
constexpr Mat3 kScaledDiscountFromLinrgb = {{
    {0.001200833568784504, 0.002389694492170889, 0.0002795742885861124},
    {0.0005891086651375999, 0.0029785502573438758, 0.0003270666104008398},
    {0.00010146692491640572, 0.0005364214359186694, 0.0032979401770712076},
}};
constexpr Mat3 kLinrgbFromScaledDiscount = {{
    {1373.2198709594231, -1100.4251190754821, -7.278681089101213},
    {-271.815969077903, 559.6580465940733, -32.46047482791194},
    {1.9622899599665666, -57.173814538844006, 308.7233197812385},
}};
// The same weights as the middle row of kSrgbToXyz. They add up to 1, so a grey with all
// components at v has Y = v.
constexpr Vec3 kYFromLinrgb = {0.2126, 0.7152, 0.0722};

Vec3 multiply(const Vec3& v, const Mat3& m)
{
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

double signum(double x) { return x < 0 ? -1.0 : (x > 0 ? 1.0 : 0.0); }

// std::fmod keeps the sign of its argument, hence the second step: -30 stays -30 and becomes 330,
// while 390 becomes 30.
double sanitizeDegrees(double degrees)
{
    degrees = std::fmod(degrees, 360.0);
    return degrees < 0 ? degrees + 360.0 : degrees;
}

// sRGB transfer curve; linear components are 0..100.
double linearized(int component)
{
    const double normalized = component / 255.0;
    return normalized <= 0.040449936 ? normalized / 12.92 * 100.0
                                     : std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

// The code value before rounding, 0..255 for components in 0..100. bisectToLimit needs the
// fraction to tell which code boundaries a point lies between.
double trueDelinearized(double component)
{
    const double normalized = component / 100.0;
    const double delinearized = normalized <= 0.0031308 ? normalized * 12.92
                                                        : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return delinearized * 255.0;
}

int delinearized(double component)
{
    // The clamp also absorbs components slightly above 100, which findResultByJ lets through.
    return std::clamp(static_cast<int>(std::floor(trueDelinearized(component) + 0.5)), 0, 255);
}

QRgb argbFromLinrgb(const Vec3& linrgb)
{
    return qRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

// The cube root is replaced by a straight line near black, where its slope would grow without
// bound. At t = 0 the line gives 16/116, which lstarFromY turns into exactly L* 0.
double labF(double t)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
}

// Inverse of labF. It compares the cube with the same threshold e, so both functions change branch
// at the same colour.
double labInvF(double ft)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double ft3 = ft * ft * ft;
    return ft3 > e ? ft3 : (116.0 * ft - 16.0) / kappa;
}

// Constants that depend only on the viewing conditions, not on the colour. camFromArgb and
// findResultByJ must use the same set, or a solved colour would not measure back to the hue and
// chroma asked for.
struct ViewingConditions {
    double n, aw, nbb, ncb, c, nc, fl, flRoot, z;
    Vec3 rgbD;
};

// With a surround of 2.0, f comes to 1.0 and c to 0.69. L* 50 has a Y of about 18.42, so
// adaptingLuminance is 200 / pi * 0.1842, about 11.73.
ViewingConditions makeDefaultConditions()
{
    const Vec3 white = {95.047, 100.0, 108.883};
    const double adaptingLuminance = 200.0 / kPi * Hct::yFromLstar(50.0) / 100.0;
    const double backgroundLstar = 50.0;
    const double surround = 2.0;
    const Vec3 rgbW = multiply(white, kXyzToCat16);
    const double f = 0.8 + surround / 10.0;
    const double c = f >= 0.9 ? 0.59 + (0.69 - 0.59) * ((f - 0.9) * 10.0)
                              : 0.525 + (0.59 - 0.525) * ((f - 0.8) * 10.0);
    double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = std::clamp(d, 0.0, 1.0);
    const Vec3 rgbD = {d * (100.0 / rgbW[0]) + 1.0 - d, d * (100.0 / rgbW[1]) + 1.0 - d,
                       d * (100.0 / rgbW[2]) + 1.0 - d};
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    const double n = Hct::yFromLstar(backgroundLstar) / white[1];
    const double z = 1.48 + std::sqrt(n);
    const double nbb = 0.725 / std::pow(n, 0.2);
    // White goes through the same response curve as a colour does in camFromArgb. The resulting aw
    // is the divisor there that puts white at a j of about 100.
    Vec3 rgbA;
    for (int i = 0; i < 3; ++i) {
        const double factor = std::pow(fl * rgbD[i] * rgbW[i] / 100.0, 0.42);
        rgbA[i] = 400.0 * factor / (factor + 27.13);
    }
    const double aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
    return {n, aw, nbb, nbb, c, f, fl, std::pow(fl, 0.25), z, rgbD};
}

const ViewingConditions& conditions()
{
    // Built once, on the first call; C++ makes the initialization of a local static thread-safe.
    static const ViewingConditions vc = makeDefaultConditions();
    return vc;
}

struct Cam16 {
    double hue;
    double chroma;
};

// Hue in degrees, 0 up to 360, and chroma of a colour; the alpha channel is ignored. Black gives
// zero responses, so its hue and chroma are both 0.
Cam16 camFromArgb(QRgb argb)
{
    const ViewingConditions& vc = conditions();
    const Vec3 lin = {linearized(qRed(argb)), linearized(qGreen(argb)), linearized(qBlue(argb))};
    const Vec3 xyz = multiply(lin, kSrgbToXyz);
    const Vec3 cone = multiply(xyz, kXyzToCat16);
    Vec3 adapted;
    for (int i = 0; i < 3; ++i) {
        const double d = vc.rgbD[i] * cone[i];
        // A fractional power of a negative number is NaN, so the power takes the magnitude and the
        // next line puts the sign back.
        const double af = std::pow(vc.fl * std::abs(d) / 100.0, 0.42);
        adapted[i] = signum(d) * 400.0 * af / (af + 27.13);
    }
    const double a = (11.0 * adapted[0] - 12.0 * adapted[1] + adapted[2]) / 11.0;
    const double b = (adapted[0] + adapted[1] - 2.0 * adapted[2]) / 9.0;
    const double u = (20.0 * adapted[0] + 20.0 * adapted[1] + 21.0 * adapted[2]) / 20.0;
    const double p2 = (40.0 * adapted[0] + 20.0 * adapted[1] + adapted[2]) / 20.0;
    const double hue = sanitizeDegrees(std::atan2(b, a) * 180.0 / kPi);
    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    // The cosine repeats every 360 degrees, so this shift leaves eHue as it was; findResultByJ
    // gets the same factor from the unshifted hue.
    const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    // The added 0.305 keeps the divisor above zero for black, where u is 0.
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    return {hue, alpha * std::sqrt(j / 100.0)};
}

// --- The solver -----------------------------------------------------------------------

double sanitizeRadians(double angle) { return std::fmod(angle + kPi * 8.0, kPi * 2.0); }

// The response curve of camFromArgb without its fl and rgbD factors, because
// kScaledDiscountFromLinrgb already contains them.
double chromaticAdaptation(double component)
{
    const double af = std::pow(std::abs(component), 0.42);
    return signum(component) * 400.0 * af / (af + 27.13);
}

double inverseChromaticAdaptation(double adapted)
{
    const double adaptedAbs = std::abs(adapted);
    // Solves adapted = 400 * af / (af + 27.13) for af. Above 400 the quotient turns negative, and
    // the floor at 0 keeps the power below from giving NaN.
    const double base = std::max(0.0, 27.13 * adaptedAbs / (400.0 - adaptedAbs));
    return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

// Hue in radians, from -pi to pi as std::atan2 returns it. Callers compare such hues through
// areInCyclicOrder, which copes with the jump at pi.
double hueOf(const Vec3& linrgb)
{
    const Vec3 scaled = multiply(linrgb, kScaledDiscountFromLinrgb);
    const double rA = chromaticAdaptation(scaled[0]);
    const double gA = chromaticAdaptation(scaled[1]);
    const double bA = chromaticAdaptation(scaled[2]);
    const double a = (11.0 * rA - 12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    return std::atan2(b, a);
}

// True when going upward from a meets b before c, across the wrap as well: for 350, 10 and 30
// degrees the distances are 20 and 40, so it holds. When a equals c the second distance is 0 and
// the answer is false.
bool areInCyclicOrder(double a, double b, double c)
{
    return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

bool isBounded(double x) { return 0.0 <= x && x <= 100.0; }

// Real corners have components in 0..100, so a negative first component is enough to recognize
// this marker.
constexpr Vec3 kNoVertex = {-1.0, -1.0, -1.0};

// The n-th (0..11) possible corner of the polygon where the plane of constant Y cuts the cube.
Vec3 nthVertex(double y, int n)
{
    // Each group of four n values fixes two channels at 0 or 100 and solves the third from Y. For
    // y = 50, n = 0 needs r = 50 / 0.2126, about 235, and is rejected; n = 4 needs g = 50 /
    // 0.7152, about 69.9, and gives the corner (0, 69.9, 0).
    const double kR = kYFromLinrgb[0], kG = kYFromLinrgb[1], kB = kYFromLinrgb[2];
    const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
    const double coordB = n % 2 == 0 ? 0.0 : 100.0;
    if (n < 4) {
        const double r = (y - coordA * kG - coordB * kB) / kR;
        return isBounded(r) ? Vec3{r, coordA, coordB} : kNoVertex;
    }
    if (n < 8) {
        const double g = (y - coordB * kR - coordA * kB) / kG;
        return isBounded(g) ? Vec3{coordB, g, coordA} : kNoVertex;
    }
    const double b = (y - coordA * kR - coordB * kG) / kB;
    return isBounded(b) ? Vec3{coordA, coordB, b} : kNoVertex;
}

// Finds the two neighbouring corners whose hues enclose targetHue. The first corner serves as both
// ends, the second cuts the full circle in two, and each later corner inside the remaining arc
// replaces one end. Both ends stay kNoVertex if the plane has no corner, so y must lie within the
// cube's range.
void bisectToSegment(double y, double targetHue, Vec3& left, Vec3& right)
{
    left = right = kNoVertex;
    double leftHue = 0.0, rightHue = 0.0;
    bool initialized = false;
    bool uncut = true;
    for (int n = 0; n < 12; ++n) {
        const Vec3 mid = nthVertex(y, n);
        if (mid[0] < 0)
            continue;
        const double midHue = hueOf(mid);
        if (!initialized) {
            left = right = mid;
            leftHue = rightHue = midHue;
            initialized = true;
            continue;
        }
        // While both ends are the same corner, areInCyclicOrder would reject every candidate;
        // uncut lets the second corner through.
        if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
            uncut = false;
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rightHue = midHue;
            } else {
                left = mid;
                leftHue = midHue;
            }
        }
    }
}

// The linear value of the boundary between 8-bit sRGB codes i and i + 1.
double criticalPlane(int i)
{
    // There are 255 boundaries between 256 codes, so i must be 0..254. The table is filled once,
    // because each entry costs a power.
    static const std::array<double, 255> planes = [] {
        std::array<double, 255> p{};
        for (int k = 0; k < 255; ++k) {
            const double normalized = (k + 0.5) / 255.0;
            p[k] = normalized <= 0.040449936 ? normalized / 12.92 * 100.0
                                             : std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
        }
        return p;
    }();
    return planes[static_cast<size_t>(i)];
}

// Narrows the enclosing edge one channel at a time until its ends fall within the same 8-bit code,
// then takes the middle. Bisecting on code boundaries rather than on plain distance avoids steps
// too fine to change the rounded colour.
Vec3 bisectToLimit(double y, double targetHue)
{
    Vec3 left, right;
    bisectToSegment(y, targetHue, left, right);
    double leftHue = hueOf(left);
    for (int axis = 0; axis < 3; ++axis) {
        if (left[axis] == right[axis])
            continue;
        int lPlane, rPlane;
        if (left[axis] < right[axis]) {
            // Rounds outwards to the boundaries around the segment: a channel running from 0 to
            // 100 starts with planes -1 and 255. Those outer values are not looked up, since
            // mPlane lies strictly between them.
            lPlane = static_cast<int>(std::floor(trueDelinearized(left[axis]) - 0.5));
            rPlane = static_cast<int>(std::ceil(trueDelinearized(right[axis]) - 0.5));
        } else {
            lPlane = static_cast<int>(std::ceil(trueDelinearized(left[axis]) - 0.5));
            rPlane = static_cast<int>(std::floor(trueDelinearized(right[axis]) - 0.5));
        }
        // The planes are at most 256 apart, and eight halvings bring that down to 1.
        for (int i = 0; i < 8 && std::abs(rPlane - lPlane) > 1; ++i) {
            const int mPlane = static_cast<int>(std::floor((lPlane + rPlane) / 2.0));
            const double coordinate = criticalPlane(mPlane);
            const double t = (coordinate - left[axis]) / (right[axis] - left[axis]);
            const Vec3 mid = {left[0] + (right[0] - left[0]) * t, left[1] + (right[1] - left[1]) * t,
                              left[2] + (right[2] - left[2]) * t};
            const double midHue = hueOf(mid);
            // Only the left hue has to be kept up to date, as the right end's hue is not used in
            // this test.
            if (areInCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rPlane = mPlane;
            } else {
                left = mid;
                leftHue = midHue;
                lPlane = mPlane;
            }
        }
    }
    return {(left[0] + right[0]) / 2, (left[1] + right[1]) / 2, (left[2] + right[2]) / 2};
}

// Newton iteration on J for the colour of that hue, chroma and Y; 0 when it leaves the gamut.
QRgb findResultByJ(double hueRadians, double chroma, double y)
{
    const ViewingConditions& vc = conditions();
    // A starting guess: y = 18.42 gives about 47.2. The steps below correct it.
    double j = std::sqrt(y) * 11.0;
    const double tInnerCoeff = 1.0 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    for (int round = 0; round < 5; ++round) {
        const double jNormalized = j / 100.0;
        // Guards the division when j is 0, and gives a grey no chroma at all.
        const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(jNormalized);
        const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
        const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
        const double p2 = ac / vc.nbb;
        const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos;
        const double b = gamma * hSin;
        // These three lines undo the sums for p2, a and b in camFromArgb, giving back the adapted
        // responses they came from.
        const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
        const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
        const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
        const Vec3 scaled = {inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA),
                             inverseChromaticAdaptation(bA)};
        const Vec3 linrgb = multiply(scaled, kLinrgbFromScaledDiscount);
        if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0)
            return 0;
        const double fnj = kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
        // Also protects the Newton step, which divides by fnj.
        if (fnj <= 0)
            return 0;
        // The fifth round takes its result however far Y still is from the target, so the loop
        // ends in a colour or in 0.
        if (round == 4 || std::abs(fnj - y) < 0.002) {
            // The margin of 0.01 forgives numeric error at the gamut's edge; anything further out
            // is left to bisectToLimit.
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01)
                return 0;
            return argbFromLinrgb(linrgb);
        }
        // Newton's step: Y grows with J squared, roughly.
        j = j - (fnj - y) * j / (2.0 * fnj);
    }
    return 0;
}

} // namespace

// L* 50 gives (66 / 116) cubed, about 0.1842, so Y is about 18.42.
double Hct::yFromLstar(double lstar) { return 100.0 * labInvF((lstar + 16.0) / 116.0); }

double Hct::lstarFromY(double y) { return labF(y / 100.0) * 116.0 - 16.0; }

double Hct::lstarFromArgb(QRgb argb)
{
    const Vec3 lin = {linearized(qRed(argb)), linearized(qGreen(argb)), linearized(qBlue(argb))};
    return lstarFromY(kSrgbToXyz[1][0] * lin[0] + kSrgbToXyz[1][1] * lin[1] + kSrgbToXyz[1][2] * lin[2]);
}

QRgb Hct::argbFromLstar(double lstar)
{
    const int component = delinearized(yFromLstar(lstar));
    return qRgb(component, component, component);
}

QRgb Hct::solve(double hue, double chroma, double tone)
{
    // Without chroma the hue has no meaning, and at either end of the tone scale the plane of
    // constant Y shrinks to a corner of the cube, leaving no edge to bisect.
    if (chroma < 0.0001 || tone < 0.0001 || tone > 99.9999)
        return argbFromLstar(tone);
    const double hueRadians = sanitizeDegrees(hue) / 180.0 * kPi;
    const double y = yFromLstar(tone);
    // 0 can mean failure because qRgb sets alpha to 255, so even a black result is nonzero.
    if (const QRgb exact = findResultByJ(hueRadians, chroma, y))
        return exact;
    return argbFromLinrgb(bisectToLimit(y, hueRadians));
}

Hct Hct::fromArgb(QRgb argb)
{
    Hct hct;
    const Cam16 cam = camFromArgb(argb);
    hct.m_hue = cam.hue;
    hct.m_chroma = cam.chroma;
    hct.m_tone = lstarFromArgb(argb);
    hct.m_argb = argb | 0xFF000000u;
    return hct;
}

// Measures the solved colour again, so the stored hue, chroma and tone are those of the rounded,
// possibly less chromatic colour and can differ from the arguments.
Hct Hct::from(double hue, double chroma, double tone)
{
    return fromArgb(solve(hue, chroma, tone));
}

} // namespace zedaz
