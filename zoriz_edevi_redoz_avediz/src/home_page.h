#pragma once
// The home screen of the navigation stack. Until the music screens exist it is a plain
// page with the app bar; the music page replaces it by replacing buildHomePage.

class QWidget;

namespace zedaz {

QWidget* buildHomePage();

} // namespace zedaz
