/*
 * Builds dialogs, shows them as modal routes on an overlay and hands back their result through a
 * coroutine. zedazDialogValue takes ready content from a builder or arranges the given parts in a
 * ZedazDialogFrame, then opens it in a DialogRoute, which sizes, centres and fades the card.
 * zedazConfirm is built on the same path: its buttons close the route with a value, which the
 * waiting coroutine receives.
 */
#include "zedaz_dialogs.h"

#include "kit_text.h"
#include "pill_button.h"
#include "rounded_surface.h"
#include "theme.h"
#include "zedaz_modal_route.h"

#include <QBoxLayout>
#include <QDebug>
#include <QGraphicsOpacityEffect>
#include <QScrollArea>

namespace zedaz {

namespace {

constexpr int maxWidth = 460;
constexpr int screenMargin = 24;

// Wrapped text needs its height worked out for the actual width; its plain size hint would assume
// a different one.
int preferredHeight(const QWidget* widget, int width)
{
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

// Holds the content in a rounded card that becomes its parent. The base class supplies progress(),
// from which the card's offset and opacity follow.
class DialogRoute : public ZedazModalRoute {
public:
    explicit DialogRoute(QWidget* content)
        : m_card(new RoundedSurface(24, [] { return AppTheme::scheme().surfaceContainerHigh; }, this))
        , m_content(content)
        , m_fade(new QGraphicsOpacityEffect(m_card))
    {
        setObjectName(QStringLiteral("zedazDialog"));
        content->setParent(m_card);
        auto* layout = new QVBoxLayout(m_card);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        m_card->setGraphicsEffect(m_fade);
        // Content whose size changes while shown (a text field's error line appearing) gets
        // a card of its new height at once instead of a scroll bar.
        m_card->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt posts a layout request to the card when its content's size needs change; the event is
        // still passed on afterwards.
        if (watched == m_card && event->type() == QEvent::LayoutRequest)
            layoutContent();
        return ZedazModalRoute::eventFilter(watched, event);
    }

protected:
    QRect contentRect() const override { return m_card->geometry(); }

    void layoutContent() override
    {
        // At most 460 wide with 24 pixels free on each side: an overlay of 400 gives 352, one of
        // 1000 gives 460. The lower bound of 0 covers overlays narrower than the margins.
        const int width = qMax(0, qMin(maxWidth, this->width() - 2 * screenMargin));
        const int height = qMax(0, qMin(preferredHeight(m_content, width), this->height() - 2 * screenMargin));
        // The card starts 16 pixels low and rises as it fades in: 8 pixels at half progress, 0 at
        // the end.
        const int rise = qRound(16 * (1 - progress()));
        m_card->setGeometry((this->width() - width) / 2, (this->height() - height) / 2 + rise, width, height);
        m_fade->setOpacity(progress());
        // An enabled effect makes Qt render the card through an offscreen pixmap, so it is
        // switched off once the card is fully opaque.
        m_fade->setEnabled(progress() < 1);
    }

private:
    RoundedSurface* m_card; // the rounded card the content sits on
    QWidget* m_content;
    QGraphicsOpacityEffect* m_fade;
};

// The message's scroll view. A plain scroll area asks for room for its scroll bars even
// when its content is one short line, which made the card's layout squeeze the buttons
// below their height; this one asks for nothing and scrolls when the card is short.
class MessageScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize minimumSizeHint() const override { return {0, 0}; }
};

// Gives a button the dialog's look according to its kind. Colours are set as roles of the scheme,
// not as values, so they are not tied to the current theme.
void restyle(PillButton* button)
{
    PillButton::Look look;
    look.minHeight = 48;
    switch (button->kind()) {
    case PillButton::Kind::text:
        look.background = &ColorScheme::surfaceContainerHighest;
        look.foreground = &ColorScheme::onSurface;
        look.weight = 600;
        look.padding = 16;
        break;
    case PillButton::Kind::filled:
        look.weight = 700;
        look.padding = 16;
        break;
    case PillButton::Kind::outlined:
        look.padding = 16;
        break;
    case PillButton::Kind::raised:
        look.padding = 24;
        break;
    }
    button->setLook(look);
}

} // namespace

ZedazDialogActions::ZedazDialogActions(const QList<QWidget*>& actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(actions)
{
    for (QWidget* action : actions) {
        if (auto* button = qobject_cast<PillButton*>(action))
            restyle(button);
        // Reaches buttons wrapped inside another widget, which the cast above does not see.
        for (PillButton* inner : action->findChildren<PillButton*>())
            restyle(inner);
    }
    // One or two actions share a row in equal widths; three or more are stacked, each at full
    // width.
    const bool row = actions.size() <= 2;
    auto* layout = new QBoxLayout(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(row ? 12 : 8);
    for (QWidget* action : actions) {
        action->setSizePolicy(QSizePolicy::Expanding, action->sizePolicy().verticalPolicy());
        action->setMinimumWidth(0);
        layout->addWidget(action, row ? 1 : 0);
    }
}

ZedazDialogFrame::ZedazDialogFrame(QWidget* title, QWidget* content, const QList<QWidget*>& actions, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_content(content)
{
    setMaximumWidth(maxWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 16);
    column->setSpacing(0);
    if (title) {
        // Only a label gets the title style; any other title widget is used as it is.
        if (auto* label = qobject_cast<QLabel*>(title)) {
            label->setFont(AppTheme::font(TextStyle::titleLarge, 700));
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        }
        column->addWidget(title);
    }
    if (title && content)
        column->addSpacing(12);
    if (content) {
        content->setFont(AppTheme::font(TextStyle::bodyMedium));
        m_scroll = new MessageScroll(this);
        m_scroll->setObjectName(QStringLiteral("dialogContent"));
        m_scroll->setFrameShape(QFrame::NoFrame);
        // The content follows the viewport's width, so text wraps and only vertical scrolling
        // remains.
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setWidget(content);
        // QScrollArea::setWidget turns on background filling for its widget, so this has to come
        // after it for the card's colour to show through.
        m_scroll->viewport()->setAutoFillBackground(false);
        content->setAutoFillBackground(false);
        column->addWidget(m_scroll, 1);
    }
    if (!actions.isEmpty()) {
        column->addSpacing(24);
        m_actions = new ZedazDialogActions(actions, this);
        column->addWidget(m_actions);
    }
}

// Adds up the constructor's margins and spacings by hand, so a change there must be repeated here.
// A title of 28, content of 20 and actions of 48 give 40 + 28 + 12 + 22 + 24 + 48 = 174.
// DialogRoute limits the result to the overlay, and the scroll area takes up the shortage.
int ZedazDialogFrame::heightForWidth(int width) const
{
    const int inner = qMin(width, maxWidth) - 48;
    int height = 24 + 16;
    if (m_title)
        height += preferredHeight(m_title, inner);
    if (m_title && m_content)
        height += 12;
    if (m_content)
        height += preferredHeight(m_content, inner) + 2;
    if (m_actions)
        height += 24 + preferredHeight(m_actions, inner);
    return height;
}

QSize ZedazDialogFrame::sizeHint() const
{
    return {maxWidth, heightForWidth(maxWidth)};
}

QCoro::Task<QVariant> zedazDialogValue(QWidget* context, ZedazDialogParts parts)
{
    ZedazOverlay* overlay = context ? ZedazOverlay::of(context) : nullptr;
    QWidget* content = nullptr;
    if (parts.builder) {
        // The builder runs only when there is an overlay, so no content is made in vain.
        if (overlay)
            content = parts.builder();
    } else {
        // Loose parts already exist, so they are framed even without an overlay: the frame becomes
        // their parent, and deleting it below frees them all.
        content = new ZedazDialogFrame(parts.title, parts.content, parts.actions);
    }
    if (!overlay) {
        qDebug().noquote() << "zedaz: no overlay to show a dialog on";
        delete content;
        co_return QVariant();
    }
    // A builder may return null; the caller then gets an invalid QVariant, as it does without an
    // overlay.
    if (!content)
        co_return QVariant();
    auto* route = new DialogRoute(content);
    route->open(overlay);
    co_return co_await ZedazModalRoute::result(route);
}

// Asks before a deletion and gives true only for the Delete button. Cancel gives false.
QCoro::Task<bool> zedazConfirm(QWidget* context, QString title, QString message)
{
    auto* cancel = new PillButton(QStringLiteral("Cancel"), PillButton::Kind::text);
    auto* remove = new PillButton(QStringLiteral("Delete"), PillButton::Kind::filled);
    remove->setRoles(&ColorScheme::error, &ColorScheme::onError);
    // The button is also the connection's context object, so the captured pointer is not used
    // after the button is destroyed.
    QObject::connect(cancel, &QAbstractButton::clicked, cancel, [cancel] { ZedazModalRoute::closeFrom(cancel, false); });
    QObject::connect(remove, &QAbstractButton::clicked, remove, [remove] { ZedazModalRoute::closeFrom(remove, true); });
    ZedazDialogParts parts;
    parts.title = kitLabel(title, TextStyle::titleLarge, 700, &ColorScheme::onSurface);
    parts.content = kitMessage(message, &ColorScheme::onSurfaceVariant);
    parts.actions = {cancel, remove};
    const std::optional<bool> answer = co_await zedazDialog<bool>(context, std::move(parts));
    // No value means the dialog ended without an answer or could not be shown; both count as a
    // refusal, so nothing is deleted by default.
    co_return answer.value_or(false);
}

} // namespace zedaz
