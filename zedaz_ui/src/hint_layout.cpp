/*
 * Places a text label beside each hint's target and gathers those that find no room into a panel
 * near the bottom. layoutAll runs layout at shrinking font scales and keeps the pass with the
 * fewest leftovers. Within a pass, labels are measured, then placed greedily in list order by
 * lowest score, and finally the panel may push out labels it covers. Entries of placed match hints
 * by index, and one without a rect is a leftover.
 */
#include "hint_layout.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zedaz {

namespace {

constexpr qreal labelGap = 10;  // between a label and its control
constexpr qreal tierGap = 4;    // between stacked label rows above or below a control
constexpr qreal sideMargin = 8; // labels keep this far from the overlay's sides
constexpr qreal pillStrip = 64; // reserved at the bottom for the closing pill
// A score below this ends the search for a label, as in a first-row spot above the target, shifted
// less than 50 pixels and covering no other target.
constexpr qreal earlyStop = 0.05;

// A rectangle by its edges: the placement tests millions of overlaps on a crowded screen.
struct Box {
    qreal left, top, right, bottom;

    explicit Box(const QRectF& r)
        : left(r.left()), top(r.top()), right(r.left() + r.width()), bottom(r.top() + r.height())
    {
    }
    Box(qreal x, qreal y, qreal w, qreal h)
        : left(x), top(y), right(x + w), bottom(y + h)
    {
    }
    QRectF rect() const { return {left, top, right - left, bottom - top}; }
};

// Shared area of two boxes; boxes that only touch give 0, so labels may sit edge to edge.
inline qreal overlap(const Box& a, const Box& b)
{
    const qreal w = std::min(a.right, b.right) - std::max(a.left, b.left);
    if (w <= 0)
        return 0;
    const qreal h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return h > 0 ? w * h : 0;
}

struct Candidate {
    Box box;
    HintLayout::Side side;
    // The penalty for position alone; covering other targets is added when the candidate is
    // scored.
    qreal cost;
};

// Measures labels with fonts made once per pass.
class Measurer {
public:
    Measurer(const QFont& font, qreal textScale)
        : m_font(HintLayout::scaled(font, textScale))
        , m_metrics(m_font)
    {
    }

    QSizeF operator()(const QString& text, qreal maxWidth) const
    {
        const qreal limit = maxWidth - 2 * HintLayout::labelPadX;
        qreal width = 0;
        int lineCount = 1;
        // The condition also stores the measured width, which the shared code after the branches
        // uses.
        if (!text.contains(QLatin1Char('\n')) && (width = m_metrics.horizontalAdvance(text)) <= limit) {
            // One line: the common case, without a text layout.
        } else {
            width = 0;
            for (const QString& paragraph : text.split(QLatin1Char('\n')))
                width = std::max(width, m_metrics.horizontalAdvance(paragraph));
            // Text that has to wrap gets the full limit; short paragraphs joined by line breaks
            // get the width of the longest one.
            width = std::min(width, limit);
            lineCount = int(HintLayout::lines(text, m_font, limit).size());
        }
        const qreal height = lineCount * m_metrics.height();
        return {std::min(maxWidth, std::ceil(width) + 2 * HintLayout::labelPadX),
                std::ceil(height) + 2 * HintLayout::labelPadY};
    }

private:
    // Must stay declared before m_metrics, which is built from it; members are initialized in
    // order of declaration.
    QFont m_font;
    QFontMetricsF m_metrics;
};

bool overlaps(const QRectF& a, const QRectF& b)
{
    return HintLayout::area(a, b) > 0;
}

int pixelSizeOr(const QFont& font, int fallback)
{
    // QFont::pixelSize is -1 for a font sized in points, which is when the fallback applies.
    return font.pixelSize() > 0 ? font.pixelSize() : fallback;
}

} // namespace

QList<int> HintLayout::leftovers() const
{
    QList<int> result;
    for (int i = 0; i < placed.size(); ++i) {
        if (!placed.at(i).rect)
            result.append(i);
    }
    return result;
}

// Expects the same hints list that was given to layout, since leftovers are indexes into it. Rows
// are numbered from 1, and leftovers beyond panelRows are only counted in a last line.
QStringList HintLayout::panelText(const QList<Hint>& hints) const
{
    const QList<int> left = leftovers();
    QStringList text;
    for (int n = 0; n < std::min<qsizetype>(left.size(), panelRows); ++n)
        text.append(QString::number(n + 1) + QStringLiteral(" · ") + hints.value(left.at(n)).message);
    if (left.size() > panelRows)
        text.append(QStringLiteral("and ") + QString::number(left.size() - panelRows) + QStringLiteral(" more"));
    return text;
}

QFont HintLayout::scaled(QFont font, qreal factor)
{
    // Factor 1 returns the font untouched, even one sized in points. Otherwise the size is rounded
    // to whole pixels, so 16 at 0.9 becomes 14, and it does not fall below 1.
    if (factor != 1.0)
        font.setPixelSize(std::max(1, int(std::lround(pixelSizeOr(font, 14) * factor))));
    return font;
}

qreal HintLayout::area(const QRectF& a, const QRectF& b)
{
    const qreal w = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
    const qreal h = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    // Both extents are tested because two negative ones would multiply to a positive area.
    return w > 0 && h > 0 ? w * h : 0;
}

// A square of 20 over the target's top right corner: a right edge at 100 and a top at 50 give left
// 86 and top 44. It is kept inside size, and the inner std::max keeps the clamp's bounds in order
// when size is smaller than the badge.
QRectF HintLayout::badgeRect(const QRectF& target, const QSizeF& size)
{
    constexpr qreal edge = 20;
    const qreal left = std::clamp(target.right() - 14, 0.0, std::max(0.0, size.width() - edge));
    const qreal top = std::clamp(target.top() - 6, 0.0, std::max(0.0, size.height() - edge));
    return {left, top, edge, edge};
}

QStringList HintLayout::lines(const QString& text, const QFont& font, qreal width)
{
    QStringList result;
    const QFontMetricsF metrics(font);
    if (!text.contains(QLatin1Char('\n')) && metrics.horizontalAdvance(text) <= width)
        return {text};
    // Every paragraph wraps on its own; the last line shown takes the rest, elided.
    QString layoutText = text;
    // QTextLayout breaks lines at the line separator, not at a newline. The swap is one character
    // for one, so the positions from textStart still fit layoutText.
    layoutText.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(layoutText, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last allowed line takes all the remaining text, with its breaks turned into spaces,
        // and elidedText cuts it to the width.
        if (result.size() == maxLines - 1) {
            QString tail = layoutText.mid(line.textStart());
            tail.replace(QChar::LineSeparator, QLatin1Char(' '));
            result.append(metrics.elidedText(tail.trimmed(), Qt::ElideRight, width));
            break;
        }
        result.append(layoutText.mid(line.textStart(), line.textLength()).remove(QChar::LineSeparator).trimmed());
    }
    layout.endLayout();
    return result;
}

QSizeF HintLayout::measure(const QString& text, const QFont& font, qreal textScale, qreal maxWidth)
{
    return Measurer(font, textScale)(text, maxWidth);
}

HintLayout HintLayout::layout(const QList<Hint>& hints, const QSizeF& size, const QMarginsF& padding,
                              const QFont& labelFont, const QFont& listFont, qreal textScale)
{
    HintLayout result;
    // The stored fonts do not include textScale, which is applied only while measuring.
    result.labelFont = labelFont;
    result.listFont = listFont;
    const qreal width = size.width();
    const qreal height = size.height();

    // The 16 is sideMargin on both sides, so the widest label still fits between the margins.
    const qreal maxW = std::min(width - 16, 260.0);
    const Measurer measureLabel(labelFont, textScale);
    QList<QSizeF> sizes;
    sizes.reserve(hints.size());
    for (const Hint& hint : hints)
        sizes.append(measureLabel(hint.message, maxW));

    const qreal top = padding.top() + 4;
    const qreal bottom = height - padding.bottom() - pillStrip;

    std::vector<Box> targets;
    targets.reserve(size_t(hints.size()));
    for (const Hint& hint : hints)
        targets.emplace_back(hint.target);
    std::vector<Box> taken;
    taken.reserve(size_t(hints.size()));
    std::vector<Candidate> candidates;
    // Four tiers with two sides and seven positions make 56, and the left and right spots bring it
    // to 58.
    candidates.reserve(58);
    for (int i = 0; i < hints.size(); ++i) {
        const QRectF target = hints.at(i).target;
        const Box& own = targets[size_t(i)];
        const qreal w = sizes.at(i).width();
        const qreal h = sizes.at(i).height();

        const qreal cx = target.center().x() - w / 2;
        const qreal step = w / 2 + 8;
        // Centred first, then alternating outwards: a label 100 wide has a step of 58 and tries
        // offsets 0, -58, 58, -116 and so on.
        const qreal xs[] = {cx, cx - step, cx + step, cx - 2 * step, cx + 2 * step, cx - 3 * step, cx + 3 * step};
        // At least sideMargin, because std::clamp needs its upper bound not to be below the lower
        // one.
        const qreal maxLeft = std::max(sideMargin, width - sideMargin - w);

        candidates.clear();
        for (int tier = 0; tier < 4; ++tier) {
            for (const Side side : {Side::above, Side::below}) {
                const qreal y = side == Side::above ? target.top() - labelGap - h - tier * (h + tierGap)
                                                    : target.bottom() + labelGap + tier * (h + tierGap);
                if (y < top || y + h > bottom)
                    continue;
                for (const qreal x : xs) {
                    // Being close matters most: a further tier costs 0.6, below costs 0.2 more
                    // than above, and a sideways shift costs 0.001 per pixel. Tier 1, below,
                    // shifted by 58 comes to 0.858.
                    const qreal cost = tier * 0.6 + (side == Side::below ? 0.2 : 0) + std::abs(x - cx) / 1000;
                    candidates.push_back({Box(std::clamp(x, sideMargin, maxLeft), y, w, h), side, cost});
                }
            }
            if (tier == 0) {
                const qreal ys = std::clamp(target.center().y() - h / 2, top, std::max(top, bottom - h));
                const qreal leftX = target.left() - labelGap - w;
                if (leftX >= sideMargin && ys + h <= bottom)
                    candidates.push_back({Box(leftX, ys, w, h), Side::left, 0.4});
                const qreal rightX = target.right() + labelGap;
                if (rightX + w <= width - sideMargin && ys + h <= bottom)
                    candidates.push_back({Box(rightX, ys, w, h), Side::right, 0.4});
            }
        }

        // Points into candidates, which must not change until the chosen box has been copied.
        const Candidate* best = nullptr;
        qreal bestScore = 0;
        for (const Candidate& candidate : candidates) {
            // A candidate whose cost alone reaches the best score cannot beat it.
            if (best && candidate.cost >= bestScore)
                continue;
            if (overlap(candidate.box, own) > 0)
                continue;
            // Covering a label placed earlier rules a spot out, whereas covering another target
            // only raises its score.
            const bool free = std::none_of(taken.begin(), taken.end(),
                                           [&](const Box& other) { return overlap(candidate.box, other) > 0; });
            if (!free)
                continue;
            qreal score = candidate.cost;
            for (size_t k = 0; k < targets.size() && (!best || score < bestScore); ++k) {
                // Covering 60 square pixels of another target costs 0.6, as much as moving one
                // tier away.
                if (k != size_t(i))
                    score += overlap(candidate.box, targets[k]) / 100;
            }
            if (!best || score < bestScore) {
                best = &candidate;
                bestScore = score;
            }
            if (score < earlyStop)
                break;
        }

        Placed placed;
        placed.target = target;
        // With no spot left, rect stays empty and the hint counts as a leftover.
        if (best) {
            placed.rect = best->box.rect();
            placed.side = best->side;
            taken.push_back(best->box);
        }
        result.placed.append(placed);
    }

    // The panel of leftovers grows with them, and a label under it gives up its place.
    const qreal lineH = Measurer(listFont, textScale)(QStringLiteral("Hg"), std::numeric_limits<qreal>::infinity()).height();
    const qreal panelW = std::min(width - 32, 420.0);
    // Each removed label becomes a leftover and can make the panel taller, so the overlap is
    // tested again. The loop ends because a repeat requires at least one removal and labels are
    // not put back.
    for (;;) {
        const qsizetype n = result.leftovers().size();
        if (n == 0) {
            result.panel.reset();
            break;
        }
        // One row for each leftover up to panelRows, one more for the count of the rest, and 16
        // pixels of padding.
        const qreal panelH = (std::min<qsizetype>(n, panelRows) + (n > panelRows ? 1 : 0)) * lineH + 16;
        const QRectF panel((width - panelW) / 2, bottom - 8 - panelH, panelW, panelH);
        result.panel = panel;
        bool removed = false;
        for (Placed& placed : result.placed) {
            if (placed.rect && overlaps(*placed.rect, panel)) {
                placed.rect.reset();
                placed.side = Side::above;
                removed = true;
            }
        }
        if (!removed)
            break;
    }
    return result;
}

HintLayout HintLayout::layoutAll(const QList<Hint>& hints, const QSizeF& size, const QMarginsF& padding,
                                 const QFont& labelFont, const QFont& listFont, qreal textScale)
{
    QFont label = labelFont;
    // Fixes a pixel size up front, so each pass scales from the same base even if the caller's
    // font is sized in points.
    label.setPixelSize(pixelSizeOr(labelFont, 16));
    QFont list = listFont;
    list.setPixelSize(pixelSizeOr(listFont, 14));
    std::optional<HintLayout> best;
    for (const qreal scale : {1.0, 0.9, 0.8, 0.7}) {
        // The list font stops shrinking at 0.85: in the 0.7 pass a 16 pixel label font becomes 11,
        // while a 14 pixel list font becomes 12.
        HintLayout pass = layout(hints, size, padding, scaled(label, scale), scaled(list, std::max(scale, 0.85)), textScale);
        const qsizetype left = pass.leftovers().size();
        // The strict comparison keeps the larger text on a tie. The first pass fills best, so it
        // holds a value at the return.
        if (!best || left < best->leftovers().size())
            best = std::move(pass);
        if (left == 0)
            break;
    }
    return *best;
}

} // namespace zedaz
