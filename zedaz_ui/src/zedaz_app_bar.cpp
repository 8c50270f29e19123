/*
 * Lays out a title area and a row of actions, folding the actions that do not fit into a popup
 * menu. The constructor builds the item list once, with the hints action and the app-wide rows
 * added; m_widgets and m_overflow refer to items by their position in that list. A resize or show
 * event runs layoutActions, which asks fit what stays, gets the widgets from widgetFor, lets
 * withMenu place the menu button and refills the action row. A click on that button copies the
 * folded actions into openMenu, which waits for a choice and runs its callback.
 */
#include "zedaz_app_bar.h"

#include "icon_button.h"
#include "nav_buttons.h"
#include "theme.h"
#include "zedaz_hints.h"
#include "zedaz_menu_sheet.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>

namespace zedaz {

namespace {

// One handler shared by all bars and empty until set. As a function-local static it is built on
// first use, whatever the order in which other static objects start.
std::function<void(QWidget*)>& hintsHandler()
{
    static std::function<void(QWidget*)> handler;
    return handler;
}

QList<AppMenuAction>& appMenuActions()
{
    static QList<AppMenuAction> actions;
    return actions;
}

// Also the key by which showHints finds the action, so the two places must share this one string.
const QString showHintsLabel = QStringLiteral("Show hints");

// The title as painted text: one line with an ellipsis, not read out on its own (the
// title area around it carries the name).
class TitleText : public QWidget {
public:
    TitleText(const QString& text, QWidget* parent)
        : QWidget(parent)
        , m_text(text)
    {
        setFont(AppTheme::font(TextStyle::titleSmall));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    void setInk(std::optional<QColor> ink)
    {
        m_ink = ink;
        update();
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_text) + 1, fontMetrics().height()}; }
    // A minimum width of 0 lets the layout narrow the title as far as it must; paintEvent then
    // shortens the text to the width it was given.
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(m_ink.value_or(AppTheme::scheme().onSurface));
        painter.drawText(rect(), Qt::AlignLeading | Qt::AlignVCenter,
                         fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
    }

private:
    QString m_text;
    std::optional<QColor> m_ink;
};

// Gives the title area the heading role for screen readers, picking it out by object name. Null
// for other objects leaves them to Qt's remaining factories.
QAccessibleInterface* titleAreaAccessible(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget && widget->objectName() == QLatin1String("appBarTitle"))
        return new QAccessibleWidget(widget, QAccessible::Heading, widget->accessibleName());
    return nullptr;
}

bool isAction(const BarItem& item)
{
    return std::holds_alternative<BarAction>(item);
}

bool isMenuOnly(const BarItem& item)
{
    const auto* action = std::get_if<BarAction>(&item);
    return action && action->menuOnly;
}

} // namespace

ZedazAppBar::ZedazAppBar(ZedazAppBarOptions options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    // The static's initializer runs once per process, so the factory is not registered again for
    // each new bar.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(titleAreaAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_items = withHints();
    // Kept parallel to m_items: the same index means the same item in both, and null marks a
    // widget not made yet.
    m_widgets.resize(m_items.size(), nullptr);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 4, 0);
    row->setSpacing(0);

    m_titleArea = new QWidget(this);
    m_titleArea->setObjectName(QStringLiteral("appBarTitle"));
    m_titleArea->setAccessibleName(m_options.title);
    auto* titleRow = new QHBoxLayout(m_titleArea);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(0);
    if (m_options.showNav) {
        m_nav = new NavButtons(m_options.foregroundColor, m_titleArea);
        titleRow->addWidget(m_nav);
    } else {
        titleRow->addSpacing(16);
    }
    // A title child takes the place of the painted title, but the title text still serves as the
    // area's accessible name.
    if (m_options.titleChild) {
        titleRow->addSpacing(4);
        titleRow->addWidget(m_options.titleChild, 1);
        titleRow->addSpacing(8);
    } else if (!m_options.title.isEmpty()) {
        titleRow->addSpacing(4);
        m_titleText = new TitleText(m_options.title, m_titleArea);
        titleRow->addWidget(m_titleText, 1);
        titleRow->addSpacing(8);
    } else {
        titleRow->addStretch(1);
    }
    row->addWidget(m_titleArea, 1);

    auto* actions = new QWidget(this);
    m_actionRow = new QHBoxLayout(actions);
    m_actionRow->setContentsMargins(0, 0, 0, 0);
    m_actionRow->setSpacing(0);
    row->addWidget(actions);

    m_more = new IconButton(QStringLiteral("more_vert"), QStringLiteral("More"), actions);
    m_more->hide();
    connect(m_more, &QAbstractButton::clicked, this, [this] {
        // The actions are copied out by value, so a relayout that changes m_overflow while the
        // menu is open cannot shift the meaning of its rows.
        QList<BarAction> overflow;
        for (int index : std::as_const(m_overflow))
            overflow.append(std::get<BarAction>(m_items.at(index)));
        openMenu(this, overflow);
    });

    // Has to come after m_more and the title text are created, since it colours both. On a theme
    // change its update() is enough for the background, whose colour is looked up at paint time.
    applyColors();
    connect(&AppTheme::instance(), &AppTheme::changed, this, [this] { applyColors(); });
}

void ZedazAppBar::setHintsHandler(std::function<void(QWidget*)> handler)
{
    hintsHandler() = std::move(handler);
}

void ZedazAppBar::setAppMenuActions(QList<AppMenuAction> actions)
{
    appMenuActions() = std::move(actions);
}

// Searches the items rather than the buttons, so it works the same when the action is folded into
// the menu or its button has not been made.
bool ZedazAppBar::showHints()
{
    for (const BarItem& item : std::as_const(m_items)) {
        const auto* action = std::get_if<BarAction>(&item);
        if (action && action->label == showHintsLabel && action->onPressed) {
            action->onPressed();
            return true;
        }
    }
    return false;
}

QList<BarItem> ZedazAppBar::withHints() const
{
    if (!m_options.hints)
        return m_options.actions;
    // The callbacks are copied into buttons and menus, so they hold a guarded pointer and do
    // nothing once the bar is gone.
    QPointer<const ZedazAppBar> self(this);
    BarAction hints{QStringLiteral("help_outline"), showHintsLabel, [self] {
                        if (!self)
                            return;
                        auto* bar = const_cast<ZedazAppBar*>(self.data());
                        // The handler is looked up when the action runs, so a change of handler
                        // also reaches bars that already exist.
                        if (hintsHandler())
                            hintsHandler()(bar);
                        else
                            ZedazHints::show(bar);
                    }};
    QList<BarItem> items = m_options.actions;
    int lastAction = -1;
    for (int i = 0; i < items.size(); ++i) {
        if (isAction(items.at(i)))
            lastAction = i;
    }
    // The hints action goes right after the last action, ahead of any trailing spacers or fixed
    // controls. With no action at all it goes to the end.
    items.insert(lastAction < 0 ? items.size() : lastAction + 1, hints);
    for (const AppMenuAction& extra : std::as_const(appMenuActions())) {
        // Copied into the callback, so replacing the shared list later does not affect rows this
        // bar already has.
        auto run = extra.run;
        items.append(BarAction{extra.icon, extra.label, [self, run] {
                                   if (self && run)
                                       run(const_cast<ZedazAppBar*>(self.data()));
                               },
                               true});
    }
    return items;
}

double ZedazAppBar::widthOf(const BarItem& item)
{
    if (const auto* spacer = std::get_if<BarSpacer>(&item))
        return spacer->width.value_or(0);
    return 48;
}

// Splits the items by index for a bar of the given width. With navigation and no title child, 360
// pixels leave 360 - 96 - 8 = 256, so five actions (240) all stay. Six (288) do not: the menu
// button takes 48, leaving 208, so four stay and two fold.
ZedazAppBar::Fit ZedazAppBar::fit(const QList<BarItem>& items, double maxWidth) const
{
    Fit result;
    double total = 0;
    bool menuOnly = false;
    for (const BarItem& item : items) {
        if (isMenuOnly(item))
            menuOnly = true;
        else
            total += widthOf(item);
    }
    double room = maxWidth - (m_options.showNav ? 96 : 16) - (m_options.titleChild ? 72 : 0) - 8;
    // Rows that live only in the menu keep its button in the bar whatever the width.
    if (menuOnly)
        room -= 48;
    if (total <= room) {
        for (int i = 0; i < items.size(); ++i) {
            if (isMenuOnly(items.at(i)))
                result.overflow.append(i);
            else
                result.kept.append(i);
        }
        return result;
    }
    // Space for the menu button is taken once: it was already subtracted above when there are
    // menu-only rows.
    if (!menuOnly)
        room -= 48;
    // Spacers and fixed controls cannot fold, so their widths are set aside first and the actions
    // share what remains.
    for (const BarItem& item : items) {
        if (!isAction(item))
            room -= widthOf(item);
    }
    // After the first action that does not fit, later ones fold as well, so the bar shows the
    // leading actions and the menu continues in the same order.
    bool overflowed = false;
    for (int i = 0; i < items.size(); ++i) {
        if (isMenuOnly(items.at(i))) {
            result.overflow.append(i);
        } else if (!isAction(items.at(i))) {
            result.kept.append(i);
        } else if (!overflowed && room >= 48) {
            result.kept.append(i);
            room -= 48;
        } else {
            overflowed = true;
            result.overflow.append(i);
        }
    }
    return result;
}

// Inserts the menu button among the kept widgets. It reads m_overflow, so layoutActions must store
// the new overflow before calling it.
QList<QWidget*> ZedazAppBar::withMenu(const QList<BarItem>& items, const QList<QWidget*>& kept) const
{
    if (m_overflow.isEmpty())
        return kept;
    // The menu stands where the last action of the bar stood; rows that live only in the
    // menu are not counted unless there is nothing else.
    int last = -1;
    int lastOfAny = -1;
    for (int i = 0; i < items.size(); ++i) {
        if (isAction(items.at(i)))
            lastOfAny = i;
        if (isAction(items.at(i)) && !isMenuOnly(items.at(i)))
            last = i;
    }
    if (last < 0)
        last = lastOfAny;
    int menuOnlyAfter = 0;
    for (int i = last + 1; i < items.size(); ++i) {
        if (isMenuOnly(items.at(i)))
            ++menuOnlyAfter;
    }
    // Items after the last action that are not menu-only are spacers or fixed controls, which are
    // always kept, so the position can be counted from the end. For actions A, B, C, a control W
    // and a menu-only row, this is 5 - 1 - 2 - 1 = 1; with A and W kept, the button lands between
    // them.
    const int after = int(items.size()) - 1 - last - menuOnlyAfter;
    QList<QWidget*> result = kept;
    result.insert(qBound(0, int(kept.size()) - after, int(kept.size())), m_more);
    return result;
}

// Makes the widget for an item on first need and returns the same one afterwards, so a button that
// folds and comes back is not rebuilt.
QWidget* ZedazAppBar::widgetFor(int index)
{
    if (QWidget* made = m_widgets.at(index))
        return made;
    QWidget* widget = nullptr;
    QWidget* area = m_more->parentWidget();
    const BarItem& item = m_items.at(index);
    if (const auto* action = std::get_if<BarAction>(&item)) {
        auto* button = new IconButton(action->icon, action->label, area);
        button->setColor(m_options.foregroundColor);
        auto onPressed = action->onPressed;
        connect(button, &QAbstractButton::clicked, button, [onPressed] {
            if (onPressed)
                onPressed();
        });
        widget = button;
    } else if (const auto* spacer = std::get_if<BarSpacer>(&item)) {
        widget = new QWidget(area);
        widget->setFixedSize(spacer->width.value_or(0), 1);
    } else {
        widget = std::get<QWidget*>(item);
        // Reparenting hides a widget in Qt; layoutActions shows it again once it is in the row.
        widget->setParent(area);
    }
    m_widgets[index] = widget;
    return widget;
}

void ZedazAppBar::layoutActions()
{
    // Before the bar has a width, the screen's width stands in for it.
    int available = width();
    if (available <= 0 && screen())
        available = screen()->geometry().width();
    // The items are fixed after construction, so the same width gives the same result. This also
    // spares a second pass when a show event follows a resize; the initial -1 lets the first call
    // through.
    if (available == m_laidOutFor)
        return;
    m_laidOutFor = available;

    const Fit result = fit(m_items, available);
    m_overflow = result.overflow;
    QList<QWidget*> kept;
    for (int index : result.kept)
        kept.append(widgetFor(index));
    const QList<QWidget*> shown = withMenu(m_items, kept);

    // Deletes only the layout's item objects. The widgets remain children of the action area and
    // can be added again.
    while (QLayoutItem* item = m_actionRow->takeAt(0))
        delete item;
    // Widgets taken out of the layout would otherwise stay visible at their old place.
    for (int i = 0; i < m_widgets.size(); ++i) {
        if (m_widgets.at(i) && !shown.contains(m_widgets.at(i)))
            m_widgets.at(i)->hide();
    }
    if (!shown.contains(m_more))
        m_more->hide();
    for (QWidget* widget : shown) {
        m_actionRow->addWidget(widget, 0, Qt::AlignVCenter);
        widget->show();
    }
}

QList<QWidget*> ZedazAppBar::actionWidgets() const
{
    QList<QWidget*> list;
    for (int i = 0; i < m_actionRow->count(); ++i) {
        if (QWidget* widget = m_actionRow->itemAt(i)->widget())
            list.append(widget);
    }
    return list;
}

QStringList ZedazAppBar::overflowLabels() const
{
    QStringList labels;
    // std::get is sound here because fit puts only BarAction positions in the overflow.
    for (int index : m_overflow)
        labels.append(std::get<BarAction>(m_items.at(index)).label);
    return labels;
}

void ZedazAppBar::applyColors()
{
    m_more->setColor(m_options.foregroundColor);
    if (m_titleText)
        static_cast<TitleText*>(m_titleText)->setInk(m_options.foregroundColor);
    update();
}

void ZedazAppBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_options.backgroundColor.value_or(AppTheme::scheme().surface));
}

void ZedazAppBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutActions();
}

void ZedazAppBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    layoutActions();
}

// Both parameters are taken by value, so they live in the coroutine while it waits for the menu.
QCoro::Task<void> ZedazAppBar::openMenu(QPointer<ZedazAppBar> bar, QList<BarAction> overflow)
{
    QList<ZedazMenuRow<int>> rows;
    for (int i = 0; i < overflow.size(); ++i)
        rows.append(zedazMenuRow<int>(i, zedazIconCircleMaker(overflow.at(i).icon, AppTheme::scheme().primary),
                                      overflow.at(i).label));
    const std::optional<int> chosen = co_await showZedazPopupMenu<int>(bar->m_more, rows);
    // The bar may have been destroyed while the menu was open, and closing the menu without a
    // choice gives no value.
    if (!bar || !chosen)
        co_return;
    if (const auto& onPressed = overflow.at(*chosen).onPressed)
        onPressed();
}

} // namespace zedaz
