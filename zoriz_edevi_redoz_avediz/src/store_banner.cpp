#include "store_banner.h"

#include "notification_bar.h"
#include "store_notices.h"

#include <QPointer>
#include <QWidget>

namespace zedaz {

void showStoreNotices(QWidget* context)
{
    StoreNotices& notices = StoreNotices::instance();
    QObject::connect(&notices, &StoreNotices::notice, context, [context](const QString& message) {
        NotificationBar::show(context, message, {}, true);
    });
    // One banner at a time: what was said before the window existed is said together.
    const QStringList waiting = notices.takeWaiting();
    if (!waiting.isEmpty())
        NotificationBar::show(context, waiting.join(QLatin1Char(' ')), {}, true);
}

} // namespace zedaz
