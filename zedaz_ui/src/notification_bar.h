#pragma once
// The top banner for short messages ("Queue reversed."). One banner at a time, across the
// top of the overlay above every screen, sheet and dialog open at that moment; it closes
// itself after timeFor(message), unless paused or sticky, and is announced to screen readers.

#include <QString>
#include <functional>

class QWidget;

namespace zedaz {

class NotificationBar {
public:
    // Shows `message` on the overlay that encloses `context`; nothing without one. The same
    // message while it is still on screen is not shown again (its countdown goes on).
    // `onDismissed` runs only when the user presses "Dismiss".
    static void show(QWidget* context, const QString& message,
                     std::function<void()> onDismissed = {}, bool sticky = false);

    // How long a banner stays: 100 ms per UTF-16 code unit, clamped to 1 to 4 seconds.
    static int timeFor(const QString& message);

    // The banner on screen, or nullptr.
    static QWidget* current();

    NotificationBar() = delete;
};

} // namespace zedaz
