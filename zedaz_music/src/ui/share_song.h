#pragma once
// Sharing a song's file. The desktop has no share sheet, so a sheet offers what a desktop user
// does with one file: copy it to the clipboard (it pastes into a chat or a file manager) or
// show it in its folder. A song without a file shares nothing and shows nothing.

#include "library/song.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace zedaz {

QCoro::Task<void> shareSong(QWidget* context, Song song);

} // namespace zedaz
