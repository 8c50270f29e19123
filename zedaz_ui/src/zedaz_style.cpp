/*
 * Draws and measures the kit's widgets, leaving whatever it doesn't claim to the Fusion style
 * underneath. A widget passes through polish() for its font, margins and attributes; after that Qt
 * asks for metrics and sizes and calls the draw methods, which read the current colour scheme on
 * every call, so no colours are stored here. Push buttons carry their look in the "kind" property,
 * looked up again at each step by kindOf(). For the scrollbar, painting and hit testing share
 * barTrack() and barThumb(), which keeps the clickable thumb in line with the drawn one. The
 * shadow room given out by pixelMetric() has to match the insets used in drawPrimitive().
 */
#include "zedaz_style.h"

#include "soft_shadow.h"
#include "theme.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>

namespace zedaz {
namespace {

// Looks a push button can have; text is also what kindOf() falls back to.
enum class Kind { text, filled, outlined, chip };

// Reads the look from the widget's dynamic "kind" property. A null widget, an unset property or an
// unknown string all end up as Kind::text, so callers need no check of their own.
Kind kindOf(const QWidget* widget)
{
    const QString kind = widget ? widget->property("kind").toString() : QString();
    if (kind == QLatin1String("filled"))
        return Kind::filled;
    if (kind == QLatin1String("outlined"))
        return Kind::outlined;
    if (kind == QLatin1String("chip"))
        return Kind::chip;
    return Kind::text;
}

// Used both by pixelMetric() for the label's margin and by drawPrimitive() to inset the panel; the
// two must agree or the text drifts off its panel.
constexpr int kTipShadow = ZedazStyle::tooltipShadow;
// Room around a menu's panel for its shadow (elevation 6).
constexpr int kMenuShadow = 8;

// An invalid colour means "leave this part out": no brush without a fill, no pen without a line.
// That lets callers pass {} or a default QColor for a part they don't want.
void fillRounded(QPainter* p, const QRectF& r, qreal radius, const QColor& fill, const QColor& line = {},
                 qreal width = 1.0)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(line.isValid() ? QPen(line, width) : Qt::NoPen);
    p->setBrush(fill.isValid() ? QBrush(fill) : Qt::NoBrush);
    // A pen straddles its path, so the path moves in by half the width to keep the outline inside
    // r. With a width of 2 the path is inset by 1 and the stroke covers exactly the outer 2
    // pixels.
    const qreal inset = line.isValid() ? width / 2 : 0;
    p->drawRoundedRect(r.adjusted(inset, inset, -inset, -inset), radius, radius);
    p->restore();
}

// A soft shadow: concentric rounded outlines fading out, close to a blur of `blur` pixels.
void drawShadow(QPainter* p, const QRectF& r, qreal radius, const QColor& colour, int blur)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setBrush(Qt::NoBrush);
    // Ring i is centred i - 0.5 pixels outside r, so the 1-pixel pens lie side by side without
    // overlapping. The strength falls with the square of the distance: for a blur of 8, ring 1
    // gets (8/9)² * 0.35, about 0.28 of the colour's alpha, and ring 8 only (1/9)² * 0.35, about
    // 0.004.
    for (int i = 1; i <= blur; ++i) {
        QColor c = colour;
        const qreal fall = 1.0 - qreal(i) / (blur + 1);
        c.setAlphaF(static_cast<float>(colour.alphaF() * fall * fall * 0.35));
        p->setPen(QPen(c, 1.0));
        p->drawRoundedRect(r.adjusted(-i + 0.5, -i + 0.5, i - 0.5, i - 0.5), radius + i, radius + i);
    }
    p->restore();
}

// Anything that isn't a slider option, null included, counts as vertical; pixelMetric() corrects
// this from the widget when it has no option.
bool isVertical(const QStyleOption* option)
{
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    return !slider || slider->orientation == Qt::Vertical;
}

// The strip the bar is drawn in: the trailing edge of the widget, short of the ends by the margin.
QRect barTrack(const QStyleOptionSlider* opt, bool fullCross)
{
    // QRect::right() and bottom() name the last pixel inside, hence the + 1 below. In a vertical
    // strip 10 wide starting at x = 0, the 8-pixel bar begins at 9 - 8 + 1 = 2 and leaves columns
    // 0 and 1 free. With fullCross the whole width is returned instead, for hit testing.
    const QRect r = opt->rect;
    if (opt->orientation == Qt::Vertical) {
        const int thick = fullCross ? r.width() : ZedazStyle::verticalBar;
        return QRect(r.right() - thick + 1, r.top() + ZedazStyle::barEndMargin, thick,
                     r.height() - 2 * ZedazStyle::barEndMargin);
    }
    const int thick = fullCross ? r.height() : ZedazStyle::horizontalBar;
    return QRect(r.left() + ZedazStyle::barEndMargin, r.bottom() - thick + 1, r.width() - 2 * ZedazStyle::barEndMargin,
                 thick);
}

// The thumb takes the share of the track that one page has of the whole content. For a track of
// 100, values 0 to 300 and a page of 100, it is 100 * 100 / (300 + 100) = 25 long; at value 300 it
// starts at 75 and ends flush with the track.
QRect barThumb(const QStyleOptionSlider* opt, const QRect& track)
{
    const bool vertical = opt->orientation == Qt::Vertical;
    const int length = vertical ? track.height() : track.width();
    // Widened before subtracting, since the distance between two ints may not fit in an int; the
    // product with the length below stays in 64 bits too.
    const qint64 range = qint64(opt->maximum) - opt->minimum;
    // No range to scroll or no room to draw in gives a null rectangle, which subControlRect()
    // tests for.
    if (range <= 0 || length <= 0)
        return {};
    const qint64 page = qMax(1, opt->pageStep);
    int thumb = int(length * page / (range + page));
    // The inner qMin keeps the lower bound from passing the upper one on a short track: with a
    // length of 12 the thumb fills all 12 pixels instead of asking for 18.
    thumb = qBound(qMin(ZedazStyle::minThumbLength, length), thumb, length);
    const int start = QStyle::sliderPositionFromValue(opt->minimum, opt->maximum, opt->sliderPosition,
                                                      length - thumb, opt->upsideDown);
    return vertical ? QRect(track.left(), track.top() + start, track.width(), thumb)
                    : QRect(track.left() + start, track.top(), thumb, track.height());
}

} // namespace

// QProxyStyle takes ownership of the Fusion style handed to it.
ZedazStyle::ZedazStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

// Applies the one-time setup of a widget. The kind is read here for the font and size policy, so a
// "kind" set after polishing changes the colours and the size hint but not these until the widget
// is polished again.
void ZedazStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    // Fonts and margins set by the caller win over the kit's defaults.
    const auto defaultFont = [widget](const QFont& font) {
        // WA_SetFont marks a font set explicitly on this widget; one that is merely inherited
        // doesn't raise it.
        if (!widget->testAttribute(Qt::WA_SetFont))
            widget->setFont(font);
    };
    if (qobject_cast<QPushButton*>(widget)) {
        // Makes Qt repaint the button when the pointer enters or leaves, which the hover layer in
        // drawControl() depends on.
        widget->setAttribute(Qt::WA_Hover);
        const Kind kind = kindOf(widget);
        defaultFont(kind == Kind::filled ? AppTheme::font(TextStyle::titleMedium, 600)
                                         : AppTheme::font(TextStyle::labelLarge));
        // Filled and outlined buttons take the full width they are given.
        if (kind == Kind::filled || kind == Kind::outlined)
            widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // Null margins are taken to mean that the caller set none. A frameless edit keeps its
        // margins and font, just as drawPrimitive() leaves its panel to Fusion.
        if (edit->hasFrame() && edit->textMargins().isNull()) {
            const QMargins pad = AppTheme::fieldTheme(AppTheme::scheme()).contentPadding;
            // The text margin is 4 less than the theme's padding on each side: a padding of 16
            // gives a margin of 12.
            edit->setTextMargins(pad.left() - 4, 0, pad.right() - 4, 0);
        }
        if (edit->hasFrame())
            defaultFont(AppTheme::font(TextStyle::bodyLarge));
    } else if (qobject_cast<QMenu*>(widget)) {
        // Rounded corners on a top-level popup need a transparent window behind them.
        widget->setAttribute(Qt::WA_TranslucentBackground);
        defaultFont(AppTheme::font(TextStyle::labelLarge));
    } else if (widget->inherits("QTipLabel")) {
        // QTipLabel is a private Qt class, so it can only be recognised by name. The window must
        // be translucent for the shadow around the panel to blend with what lies behind.
        widget->setAttribute(Qt::WA_TranslucentBackground);
        widget->setContentsMargins(8, 0, 8, 0);
    }
}

int ZedazStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    // Layout code may ask for the extent without an option; the orientation then comes from the
    // scrollbar widget itself. The value is the reserved room (10 or 6), not the bar's thickness
    // (8 or 4).
    case PM_ScrollBarExtent: {
        bool vertical = isVertical(option);
        if (!option)
            if (auto* bar = qobject_cast<const QAbstractSlider*>(widget))
                vertical = bar->orientation() == Qt::Vertical;
        return vertical ? verticalRoom : horizontalRoom;
    }
    case PM_ScrollBarSliderMin:
        return minThumbLength;
    // With no spacing and no overlap, the strip's own free pixels are the whole gap between
    // content and bar.
    case PM_ScrollView_ScrollBarSpacing:
    case PM_ScrollView_ScrollBarOverlap:
        return 0;
    case PM_ToolTipLabelFrameWidth:
        // QTipLabel's margin is this plus one: 8 of shadow room and 8 of padding.
        return kTipShadow + 8 - 1;
    // Keeps the menu's items clear of the transparent border in which drawPrimitive() paints the
    // shadow.
    case PM_MenuPanelWidth:
        return kMenuShadow;
    case PM_MenuHMargin:
        return 0;
    case PM_MenuVMargin:
        return 8;
    // The check box is painted 1 pixel inside this on each side, so the visible box is 16 wide.
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
        return 18;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int ZedazStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returnData) const
{
    switch (hint) {
    // Transient scrollbars would fade out and float over the content; this one holds its place.
    case SH_ScrollBar_Transient:
        return 0;
    case SH_ToolTip_WakeUpDelay:
        return 300;
    // Full window opacity: see-through parts come from the alpha that is painted, not from fading
    // the whole tooltip.
    case SH_ToolTipLabel_Opacity:
        return 255;
    // A mask would cut the popup to a hard-edged shape and clip the soft shadow and the
    // antialiased corners.
    case SH_Menu_Mask:
    case SH_ToolTip_Mask:
        return 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

QSize ZedazStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                   const QWidget* widget) const
{
    // Fusion isn't consulted for push buttons, so all padding is added here. Contents of 80 x 20
    // become 128 x 52 when filled or outlined, 112 x 32 as a chip and 104 x 40 as text; the qMax
    // sets a least height that taller contents can exceed.
    if (type == CT_PushButton) {
        const Kind kind = kindOf(widget);
        QSize s = size;
        switch (kind) {
        case Kind::filled:
        case Kind::outlined:
            return QSize(s.width() + 48, qMax(52, s.height() + 16));
        case Kind::chip:
            return QSize(s.width() + 32, qMax(32, s.height() + 8));
        case Kind::text:
            return QSize(s.width() + 24, qMax(40, s.height() + 16));
        }
    }
    if (type == CT_MenuItem) {
        QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
        // Separators keep the height Fusion gives them; other items get extra width and are at
        // least 48 high.
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (item && item->menuItemType != QStyleOptionMenuItem::Separator)
            s = QSize(s.width() + 24, qMax(s.height(), 48));
        return s;
    }
    if (type == CT_LineEdit) {
        QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
        s.setHeight(qMax(s.height(), 48));
        return s;
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

// Paints backgrounds, frames and the check box. Cases that return are finished here, while a break
// falls through to Fusion at the end.
void ZedazStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    const ColorScheme& s = AppTheme::scheme();
    switch (element) {
    case PE_PanelLineEdit: {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        // A line width of 0 is how a frameless edit shows up here.
        if (frame && frame->lineWidth <= 0) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const FieldTheme field = AppTheme::fieldTheme(s);
        const bool enabled = option->state & State_Enabled;
        const bool focused = option->state & State_HasFocus;
        const bool inError = widget && widget->property("error").toBool();
        // The field theme settles which of disabled, error and focus decides the outline, so its
        // colour, width and radius all come from one place.
        const FieldBorder border = field.border(enabled, inError, focused);
        fillRounded(painter, option->rect, border.radius, field.fill, border.color, border.width);
        return;
    }
    case PE_FrameLineEdit:
        return; // drawn with the panel
    case PE_FrameFocusRect:
        if (qobject_cast<const QAbstractButton*>(widget))
            return; // buttons show focus by their state layer
        break;
    case PE_PanelTipLabel: {
        const QRectF panel = QRectF(option->rect).adjusted(kTipShadow, kTipShadow, -kTipShadow, -kTipShadow);
        painter->save();
        // Source mode writes the transparent pixels over what is there; under the default mode,
        // filling with a transparent colour would change nothing. The save and restore bring the
        // normal mode back for the shadow and panel.
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->fillRect(option->rect, Qt::transparent);
        painter->restore();
        // Shadow first, panel on top. The blur equals the room around the panel, so the outermost
        // ring still fits inside the window.
        drawShadow(painter, panel, 16, QColor::fromRgba(0x40000000), kTipShadow);
        fillRounded(painter, panel, 16, s.inverseSurface);
        return;
    }
    case PE_PanelMenu:
    case PE_FrameMenu: {
        // The panel pass paints the whole background, edge included. Running the code below for
        // the frame as well would erase anything drawn between the two passes.
        if (element == PE_FrameMenu)
            return;
        painter->save();
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->fillRect(option->rect, Qt::transparent);
        painter->restore();
        // The panel sits 2 pixels higher than centred, leaving 6 above and 10 below, because the
        // shadow is cast 3 pixels downwards. A menu of 200 x 100 gets a panel from (8, 6), 184
        // wide and 84 high.
        const QRectF panel = QRectF(option->rect).adjusted(kMenuShadow, kMenuShadow - 2, -kMenuShadow, -kMenuShadow - 2);
        paintSoftShadow(*painter, panel, 16, AppTheme::withAlpha(Qt::black, s.dark ? 0.45 : 0.22), 8, QPointF(0, 3));
        fillRounded(painter, panel, 16, s.surfaceContainerLow);
        return;
    }
    case PE_IndicatorCheckBox: {
        const QRectF box = QRectF(option->rect).adjusted(1, 1, -1, -1);
        const bool enabled = option->state & State_Enabled;
        // A partly checked box is filled like a checked one and differs only in its glyph.
        const bool on = option->state & (State_On | State_NoChange);
        if (on) {
            const QColor fill = enabled ? s.primary : AppTheme::withAlpha(s.onSurface, 0.38);
            fillRounded(painter, box, 6, fill);
            AppTheme::drawIcon(*painter, box.adjusted(1, 1, -1, -1),
                               option->state & State_NoChange ? QStringLiteral("remove") : QStringLiteral("check"),
                               enabled ? s.onPrimary : s.surface);
        } else {
            fillRounded(painter, box, 6, {}, enabled ? s.onSurfaceVariant : AppTheme::withAlpha(s.onSurface, 0.38),
                        2.0);
        }
        return;
    }
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void ZedazStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    const ColorScheme& s = AppTheme::scheme();
    // The bevel is painted before the label. Half its height as the radius makes the ends half
    // circles: a 52-pixel button gives r a height of 51 and a radius of 25.5.
    if (element == CE_PushButtonBevel) {
        const Kind kind = kindOf(widget);
        const bool enabled = option->state & State_Enabled;
        const bool checked = option->state & State_On;
        const QRectF r = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = r.height() / 2;
        // These start out invalid, and fillRounded() skips invalid colours. A text button
        // therefore has no background of its own, and a checked chip trades its outline for a
        // fill.
        QColor fill, line, content;
        switch (kind) {
        case Kind::filled:
            fill = enabled ? s.primary : AppTheme::withAlpha(s.onSurface, 0.12);
            content = s.onPrimary;
            break;
        case Kind::outlined:
            line = enabled ? s.outlineVariant : AppTheme::withAlpha(s.onSurface, 0.12);
            content = s.primary;
            break;
        case Kind::chip:
            fill = checked ? s.secondaryContainer : QColor();
            line = checked ? QColor() : s.outlineVariant;
            content = checked ? s.onSecondaryContainer : s.onSurfaceVariant;
            break;
        case Kind::text:
            content = s.primary;
            break;
        }
        fillRounded(painter, r, radius, fill, line);
        // The state layer is a thin veil of the content colour over the finished bevel. Being
        // pressed (0.10) takes precedence over hovering (0.08); a disabled button gets neither.
        if (enabled && (option->state & (State_Sunken | State_MouseOver)))
            fillRounded(painter, r, radius, AppTheme::withAlpha(content, option->state & State_Sunken ? 0.10 : 0.08));
        return;
    }
    if (element == CE_PushButtonLabel) {
        if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
            // The option is const and Fusion takes the label's colour from its palette, so the
            // changes go into a copy. The colour is chosen from the original state, because the
            // copy loses State_On further down.
            QStyleOptionButton copy = *button;
            const Kind kind = kindOf(widget);
            QColor text = kind == Kind::filled ? s.onPrimary
                        : kind == Kind::chip   ? ((option->state & State_On) ? s.onSecondaryContainer : s.onSurfaceVariant)
                                               : s.primary;
            if (!(option->state & State_Enabled))
                text = AppTheme::withAlpha(s.onSurface, 0.38);
            copy.palette.setColor(QPalette::ButtonText, text);
            copy.state &= ~(State_On | State_Sunken); // no pressed offset of the label
            QProxyStyle::drawControl(element, &copy, painter, widget);
        }
        return;
    }
    if (element == CE_MenuItem) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            QStyleOptionMenuItem copy = *item;
            copy.palette.setColor(QPalette::Window, Qt::transparent);
            copy.palette.setColor(QPalette::Text, s.onSurface);
            copy.palette.setColor(QPalette::WindowText, s.onSurface);
            copy.palette.setColor(QPalette::ButtonText, s.onSurface);
            // The highlight is painted here, under the item, for enabled entries only.
            // State_Selected is then removed from the copy so that Fusion doesn't add its own
            // highlight or selected text colour.
            if ((item->state & State_Selected) && (item->state & State_Enabled)
                && item->menuItemType != QStyleOptionMenuItem::Separator) {
                painter->fillRect(item->rect, AppTheme::withAlpha(s.onSurface, 0.08));
            }
            copy.state &= ~State_Selected;
            QProxyStyle::drawControl(element, &copy, painter, widget);
        }
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void ZedazStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                    const QWidget* widget) const
{
    if (control == CC_ScrollBar) {
        const auto* opt = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (!opt)
            return;
        // Nothing to show while the content fits; the room stays reserved.
        if (opt->maximum <= opt->minimum)
            return;
        const ColorScheme& s = AppTheme::scheme();
        // The narrow bar is what shows; subControlRect() widens the same geometry to the whole
        // strip for the mouse.
        const QRect track = barTrack(opt, false);
        const QRect thumb = barThumb(opt, track);
        painter->fillRect(track, AppTheme::withAlpha(s.onSurface, 0.06));
        // Half the bar's thickness, 4 or 2, which rounds the thumb's ends completely.
        const qreal radius = (opt->orientation == Qt::Vertical ? verticalBar : horizontalBar) / 2.0;
        fillRounded(painter, thumb, radius, AppTheme::withAlpha(s.onSurface, 0.45));
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

// Gives the mouse areas of the scrollbar. For a vertical strip 104 high, values 0 to 300 and a
// page of 100, the groove runs from y = 2 to 101. At value 0 the thumb covers 2 to 26, the area
// before it has height 0, and the one after it starts at 27 with 101 - 26 = 75 pixels.
QRect ZedazStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                 const QWidget* widget) const
{
    if (control == CC_ScrollBar) {
        const auto* opt = qstyleoption_cast<const QStyleOptionSlider*>(option);
        if (!opt)
            return {};
        const QRect groove = barTrack(opt, true);
        // Position and length depend only on the long side of the track, so the thumb found on the
        // narrow bar can be stretched across the strip without moving.
        const QRect drawnThumb = barThumb(opt, barTrack(opt, false));
        // Hit areas span the whole strip, so the room beside the bar is part of it.
        QRect thumb = drawnThumb;
        if (!thumb.isNull()) {
            if (opt->orientation == Qt::Vertical)
                thumb = QRect(groove.left(), thumb.top(), groove.width(), thumb.height());
            else
                thumb = QRect(thumb.left(), groove.top(), thumb.width(), groove.height());
        }
        const bool vertical = opt->orientation == Qt::Vertical;
        switch (sub) {
        case SC_ScrollBarGroove:
            return groove;
        case SC_ScrollBarSlider:
            return thumb;
        case SC_ScrollBarSubPage:
            // Without a thumb there is nothing to page towards, so both page areas are empty.
            if (thumb.isNull())
                return {};
            return vertical ? QRect(groove.left(), groove.top(), groove.width(), thumb.top() - groove.top())
                            : QRect(groove.left(), groove.top(), thumb.left() - groove.left(), groove.height());
        case SC_ScrollBarAddPage:
            if (thumb.isNull())
                return {};
            return vertical ? QRect(groove.left(), thumb.bottom() + 1, groove.width(), groove.bottom() - thumb.bottom())
                            : QRect(thumb.right() + 1, groove.top(), groove.right() - thumb.right(), groove.height());
        // Line buttons and the other parts get an empty rectangle: this scrollbar has no arrows.
        default:
            return {};
        }
    }
    return QProxyStyle::subControlRect(control, option, sub, widget);
}

QStyle::SubControl ZedazStyle::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                                     const QPoint& pos, const QWidget* widget) const
{
    if (control == CC_ScrollBar) {
        // Uses the same rectangles as subControlRect(), so the two can't disagree. A point in the
        // 2-pixel margin at either end, or anywhere while there is nothing to scroll, hits no
        // part.
        for (SubControl sub : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage}) {
            if (subControlRect(control, option, sub, widget).contains(pos))
                return sub;
        }
        return SC_None;
    }
    return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
}

} // namespace zedaz
