#include "queue_sort_sheet.h"

#include "music_button.h"
#include "music_colors.h"
#include "music_player.h"
#include "notification_bar.h"
#include "order_chips.h"
#include "zedaz_menu_sheet.h"

#include <QHBoxLayout>
#include <QPointer>

namespace zedaz {

namespace {

// The two small buttons at the end of an order's tile: the order's plain and reversed words.
QWidget* directionButtons(SongOrder order)
{
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (const bool reversed : {false, true}) {
        auto* button = new MusicButton(MusicButton::Kind::tonal, QString(),
                                       reversed ? reversedWord(order) : plainWord(order), box);
        button->setMinimumHeightHint(36);
        QObject::connect(button, &QAbstractButton::clicked, button, [button, order, reversed] {
            zedazCloseMenuSheet(button, QueueSortChoice{order, reversed});
        });
        row->addWidget(button);
    }
    return box;
}

} // namespace

QString sortedText(SongOrder order, bool reversed)
{
    return QStringLiteral("Queue sorted by ") + label(order).toLower() + QStringLiteral(": ")
           + (reversed ? reversedWord(order) : plainWord(order)) + u'.';
}

QCoro::Task<void> sortQueue(QWidget* context, MusicPlayer& music)
{
    const QColor orange(MusicColors::orange);
    QList<ZedazMenuItem<QueueSortChoice>> items;
    items.append({.value = {std::nullopt, true},
                  .label = QStringLiteral("Reverse the queue"),
                  .icon = QStringLiteral("swap_vert"),
                  .color = orange,
                  .subtitle = QStringLiteral("Last song first")});
    for (const SongOrder order : allSongOrders) {
        items.append({.value = {order, false},
                      .label = label(order),
                      .icon = OrderChips::iconOf(order),
                      .color = orange,
                      .trailing = [order] { return directionButtons(order); }});
    }
    QPointer<QWidget> guard(context);
    const std::optional<QueueSortChoice> chosen = co_await showZedazMenuSheet(
        context, std::move(items), QStringLiteral("Sort the queue"),
        QStringLiteral("The song playing goes on wherever it lands."));
    if (!chosen || !guard)
        co_return;
    if (!chosen->order) {
        music.reverseQueue();
        NotificationBar::show(guard, QStringLiteral("Queue reversed."));
        co_return;
    }
    music.sortQueue(*chosen->order, chosen->reversed);
    NotificationBar::show(guard, sortedText(*chosen->order, chosen->reversed));
}

} // namespace zedaz
