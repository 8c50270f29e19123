#include "home_page.h"

#include "kit_text.h"
#include "nav_stack.h"
#include "notification_bar.h"
#include "zedaz_app_bar.h"

#include <QPointer>
#include <QVBoxLayout>

namespace zedaz {

namespace {

QWidget* page(ZedazAppBarOptions bar, const QString& message)
{
    auto* screen = new QWidget;
    screen->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(screen);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ZedazAppBar(std::move(bar), screen));
    auto* text = kitMessage(message, &ColorScheme::onSurfaceVariant, screen);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text, 1);
    return screen;
}

QWidget* buildSettingsPage()
{
    return page({.title = QStringLiteral("Music settings"), .hints = true, .showNav = true},
                QStringLiteral("Your music folders will be listed here."));
}

} // namespace

QWidget* buildHomePage()
{
    auto* holder = new QWidget;
    QPointer<QWidget> self(holder);
    BarAction settings{QStringLiteral("settings"), QStringLiteral("Music settings"), [self] {
                           if (NavStack* stack = self ? NavStack::of(self) : nullptr)
                               stack->push(buildSettingsPage, {QStringLiteral("settings"), {}});
                       }};
    QWidget* screen = page({.title = QStringLiteral("Music"), .actions = {settings}, .hints = true},
                           QStringLiteral("Your music will appear here."));
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(screen);
    return holder;
}

} // namespace zedaz
