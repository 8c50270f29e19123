/*
 * Shows the hints as a widget that fills a modal route. HintsView keeps one HintLayout, computed
 * anew when it is built, resized or the theme changes, and both painting and hit testing read from
 * it. It paints from back to front: HintsPainter's backdrop, the labels with the selected one
 * last, the badges, then the panel. The pill and a tap outside the labels both end in
 * closeRequested, which HintsRoute turns into close(); the route also feeds its progress to the
 * view as opacity.
 */
#include "hints_view.h"

#include "hints_painter.h"
#include "soft_shadow.h"
#include "theme.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace zedaz {

namespace {

constexpr qreal labelRadius = 12;
// QRgb holds alpha in its top byte, so this is black at 64/255, about a quarter. QColor::fromRgba
// keeps that alpha, where the plain QColor constructor would drop it.
constexpr QRgb shadowColor = 0x40000000;
constexpr qreal labelShadowBlur = 6;

// The overlay's colours, read from the theme in force at each paint.
struct HintColors {
    QColor badge;
    QColor text;
    QColor scrim;
    QColor outline;

    static HintColors now()
    {
        const ColorScheme& scheme = AppTheme::scheme();
        // Hint labels wear the tooltips' colours.
        return {scheme.inverseSurface, scheme.onInverseSurface, AppTheme::withAlpha(Qt::black, 0.35),
                AppTheme::withAlpha(Qt::white, 0.9)};
    }
};

// The font before layoutAll() shrinks it; painting has to use m_layout.labelFont instead, or the
// text may not fit its box.
QFont labelFont()
{
    return AppTheme::tooltipFont();
}

QFont listFont()
{
    return AppTheme::font(TextStyle::bodyMedium, 600);
}

// "Tap anywhere to close hints" with a touch glyph, in a pill at the bottom of the overlay.
class ClosePill : public QAbstractButton {
public:
    explicit ClosePill(HintsView* view)
        : QAbstractButton(view)
        , m_view(view)
    {
        setObjectName(QStringLiteral("hintsClosePill"));
        setText(QString::fromLatin1(HintsView::closeText));
        setAccessibleName(text());
        setFocusPolicy(Qt::NoFocus);
        setFont(AppTheme::font(TextStyle::bodyMedium, 600));
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // Margin, glyph, gap, text, margin: a text 180.4 wide gives 239. paintEvent() places its
        // parts by the same numbers, so change them together.
        const qreal width = 16 + 18 + 8 + std::ceil(metrics.horizontalAdvance(text())) + 16;
        const qreal height = 8 + std::max(18.0, std::ceil(metrics.height())) + 8;
        return {int(width), int(height)};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const HintColors colors = HintColors::now();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A child widget does not inherit the opacity of its parent's painter, so the pill applies
        // the fade itself.
        painter.setOpacity(m_view->opacity());
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.badge);
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        const QRectF glyph(16, (height() - 18) / 2.0, 18, 18);
        AppTheme::drawIcon(painter, glyph, QStringLiteral("touch_app"), colors.text);
        painter.setPen(colors.text);
        painter.setFont(font());
        painter.drawText(QRectF(glyph.right() + 8, 0, width() - glyph.right() - 8 - 16, height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    HintsView* m_view;
};

} // namespace

HintsView::HintsView(QList<Hint> hints, QWidget* parent)
    : QWidget(parent)
    , m_hints(std::move(hints))
{
    setObjectName(QStringLiteral("hintsView"));
    // The pill has to exist before relayout(), which asks for its size hint.
    m_pill = new ClosePill(this);
    connect(m_pill, &QAbstractButton::clicked, this, &HintsView::closeRequested);
    connect(&AppTheme::instance(), &AppTheme::changed, this, [this] {
        relayout();
        update();
    });
    relayout();
}

void HintsView::setOpacity(qreal opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
    m_pill->update();
}

// Has to run whenever the size or the fonts change. The selection outlives it, being a hint's
// index and not a position; its label may then have no place, which labelAt() and paintEvent()
// check for.
void HintsView::relayout()
{
    // A desktop screen has no system padding; the text scale is the fonts' own.
    m_layout = HintLayout::layoutAll(m_hints, size(), QMarginsF(), labelFont(), listFont());
    const QSize pill = m_pill->sizeHint();
    // In a view of 400 by 800, a pill of 239 by 36 goes to (80, 748).
    m_pill->setGeometry((width() - pill.width()) / 2, height() - 16 - pill.height(), pill.width(), pill.height());
}

void HintsView::resizeEvent(QResizeEvent*)
{
    relayout();
}

std::optional<int> HintsView::labelAt(const QPointF& point) const
{
    // The selected label lies on top of the others, and later labels over earlier ones.
    if (m_selected && m_layout.placed.value(*m_selected).rect && m_layout.placed.at(*m_selected).rect->contains(point))
        return m_selected;
    for (qsizetype i = m_layout.placed.size() - 1; i >= 0; --i) {
        const auto& rect = m_layout.placed.at(i).rect;
        if (rect && rect->contains(point))
            return int(i);
    }
    return std::nullopt;
}

void HintsView::mousePressEvent(QMouseEvent* event)
{
    m_pressed = true;
    event->accept();
}

void HintsView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    // Read and cleared in one step: a release whose press did not come to this view does nothing.
    if (!std::exchange(m_pressed, false))
        return;
    if (const std::optional<int> label = labelAt(event->position())) {
        m_selected = label;
        update();
        return;
    }
    // Badges and the panel are not labels, so a tap on them ends here too.
    emit closeRequested();
}

void HintsView::paintEvent(QPaintEvent*)
{
    const HintColors colors = HintColors::now();
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    // paint() restores the painter's state, so the opacity set above still holds for the labels,
    // but antialiasing has to be turned on again.
    HintsPainter{m_layout.placed, colors.badge, colors.scrim, colors.outline}.paint(painter, size());

    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < m_layout.placed.size(); ++i) {
        // An empty selection differs from every index, so without one this pass draws all the
        // labels.
        if (m_layout.placed.at(i).rect && i != m_selected)
            paintLabel(painter, i, colors.badge, colors.text);
    }
    if (m_selected && m_layout.placed.value(*m_selected).rect)
        paintLabel(painter, *m_selected, colors.badge, colors.text);

    const QList<int> leftovers = m_layout.leftovers();
    // Numbers count the leftovers, not the hints: if the hints at 2 and 5 have no label, their
    // badges read 1 and 2, as in the panel.
    for (int n = 0; n < leftovers.size(); ++n)
        paintBadge(painter, HintLayout::badgeRect(m_layout.placed.at(leftovers.at(n)).target, size()), n + 1,
                   colors.badge, colors.text);
    if (m_layout.panel)
        paintPanel(painter, colors.badge, colors.text);
}

// The label must have a rectangle: both callers check for it, as reading an empty optional is
// undefined.
void HintsView::paintLabel(QPainter& painter, int index, const QColor& fill, const QColor& ink) const
{
    const QRectF box = *m_layout.placed.at(index).rect;
    paintSoftShadow(painter, box, labelRadius, QColor::fromRgba(shadowColor), labelShadowBlur);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, labelRadius, labelRadius);
    if (index == m_selected) {
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), labelRadius, labelRadius);
    }
    const QFont font = m_layout.labelFont;
    const QFontMetricsF metrics(font);
    const qreal textWidth = box.width() - 2 * HintLayout::labelPadX;
    painter.setFont(font);
    painter.setPen(ink);
    qreal y = box.top() + HintLayout::labelPadY;
    // Broken into lines at each paint, with the layout's own font and the box's width less the
    // padding: 136 for a box of 160.
    for (const QString& line : HintLayout::lines(m_hints.at(index).message, font, textWidth)) {
        painter.drawText(QRectF(box.left() + HintLayout::labelPadX, y, textWidth, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += metrics.height();
    }
}

void HintsView::paintBadge(QPainter& painter, const QRectF& box, int number, const QColor& fill, const QColor& ink) const
{
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(fill);
    painter.drawEllipse(box.adjusted(0.75, 0.75, -0.75, -0.75));
    QFont font = AppTheme::font(TextStyle::labelSmall, 700);
    font.setPixelSize(11);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(box, Qt::AlignCenter, QString::number(number));
}

void HintsView::paintPanel(QPainter& painter, const QColor& fill, const QColor& ink) const
{
    const QRectF panel = *m_layout.panel;
    paintSoftShadow(painter, panel, labelRadius, QColor::fromRgba(shadowColor), labelShadowBlur);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(panel, labelRadius, labelRadius);
    const QFont font = m_layout.listFont;
    const QFontMetricsF metrics(font);
    const qreal lineH = HintLayout::measure(QStringLiteral("Hg"), font, 1.0).height();
    const qreal textWidth = panel.width() - 24;
    painter.setFont(font);
    painter.setPen(ink);
    qreal y = panel.top() + 8;
    for (const QString& line : m_layout.panelText(m_hints)) {
        // A long message is cut, not wrapped, so each entry takes one row.
        painter.drawText(QRectF(panel.left() + 12, y, textWidth, lineH), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(line, Qt::ElideRight, textWidth));
        y += lineH;
    }
}

HintsRoute::HintsRoute(QList<Hint> hints, bool reduceMotion, QWidget* parent)
    : ZedazModalRoute(parent)
    , m_view(new HintsView(std::move(hints), this))
    , m_reduceMotion(reduceMotion)
{
    setObjectName(QStringLiteral("hintsRoute"));
    setAccessibleName(QStringLiteral("Close hints"));
    // Invisible until layoutContent() first passes on the route's progress.
    m_view->setOpacity(0);
    connect(m_view, &HintsView::closeRequested, this, [this] { close(); });
}

// The fade moves on only as this is called with a new progress(). The view lays its hints out
// again through its resize event, so a call that leaves the size alone changes just the opacity.
void HintsRoute::layoutContent()
{
    m_view->setGeometry(rect());
    m_view->setOpacity(progress());
}

void HintsRoute::paintEvent(QPaintEvent*)
{
    // The view paints its own scrim.
}

} // namespace zedaz
