#pragma once
// Where the hints overlay puts its labels. A pure function of the hints, the overlay's size,
// the screen padding and the two fonts: every hint gets a label beside its control without
// overlapping another label or its own control, trying smaller fonts when some find no place;
// the hints that still find none are numbered and listed in a panel at the bottom.

#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <limits>
#include <optional>

namespace zedaz {

// One tooltip of the screen: its text and its control's bounds.
struct Hint {
    QString message;
    QRectF target;
    bool operator==(const Hint&) const = default;
};

struct HintLayout {
    // Where a label sits relative to its control.
    enum class Side { above, below, left, right };

    struct Placed {
        std::optional<QRectF> rect; // none: the hint found no place
        QRectF target;
        Side side = Side::above;
    };

    QList<Placed> placed; // one per hint, in hint order
    std::optional<QRectF> panel;
    QFont labelFont;
    QFont listFont;

    // The positions of the hints without a label, in hint order.
    QList<int> leftovers() const;
    // The lines of the leftovers panel: "N · message" for the first eight leftovers (numbered
    // from 1 in hint order, as their badges), then "and N more" when there are more.
    QStringList panelText(const QList<Hint>& hints) const;

    // The labels' padding: 12 left and right, 6 above and below.
    static constexpr qreal labelPadX = 12;
    static constexpr qreal labelPadY = 6;
    static constexpr int maxLines = 3;
    // The panel lists this many hints, then "and N more".
    static constexpr int panelRows = 8;

    // Tries the label font at 1.0, 0.9, 0.8 and 0.7 of its size (the list font never below
    // 0.85) and keeps the pass with the fewest leftovers; stops at the first with none.
    static HintLayout layoutAll(const QList<Hint>& hints, const QSizeF& size, const QMarginsF& padding,
                                const QFont& labelFont, const QFont& listFont, qreal textScale = 1.0);
    // One placement pass with these fonts.
    static HintLayout layout(const QList<Hint>& hints, const QSizeF& size, const QMarginsF& padding,
                             const QFont& labelFont, const QFont& listFont, qreal textScale = 1.0);
    // The size of one label: at most three lines ending in "…", at most `maxWidth` wide.
    static QSizeF measure(const QString& text, const QFont& font, qreal textScale,
                          qreal maxWidth = std::numeric_limits<qreal>::infinity());
    // The area of the overlap of two rectangles; 0 when they do not overlap.
    static qreal area(const QRectF& a, const QRectF& b);
    // Where the number of an unplaced hint sits: a 20-pixel square over the control's top-right
    // corner, kept inside the overlay.
    static QRectF badgeRect(const QRectF& target, const QSizeF& size);

    // `font` at `factor` of its pixel size (whole pixels, at least 1).
    static QFont scaled(QFont font, qreal factor);
    // The lines of a label's text at `width`: at most three, the last ending in "…" when cut.
    static QStringList lines(const QString& text, const QFont& font, qreal width);
};

} // namespace zedaz
