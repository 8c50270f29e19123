#pragma once
// Tells the user about the settings store in the top banner of the window: a damaged file that
// was replaced, and changes that cannot be saved. The notices raised before the window existed
// are shown at once, later ones as they come. They stay until dismissed.

class QWidget;

namespace zedaz {

// `context` is a widget inside the window's overlay (the navigation stack).
void showStoreNotices(QWidget* context);

} // namespace zedaz
