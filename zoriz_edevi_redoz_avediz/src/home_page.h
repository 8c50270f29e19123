#pragma once
// The home screen of the navigation stack: the music page.

class QWidget;

namespace zedaz {

QWidget* buildHomePage();

} // namespace zedaz
