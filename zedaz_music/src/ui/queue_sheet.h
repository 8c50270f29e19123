#pragma once
// The queue sheet: the queue list over the screen that opened it, 0.7 of the window's height.

class QWidget;

namespace zedaz {

class MusicPlayer;

// Opens the queue sheet over the overlay of `context`; does not wait for it to close.
void showQueue(QWidget* context, MusicPlayer& music);

} // namespace zedaz
