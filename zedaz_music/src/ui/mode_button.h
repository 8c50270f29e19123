#pragma once
// The play-mode button: the mode in force as a ring with its short label; a tap opens the
// sheet "When a song ends" that marks the mode in force and sets the one chosen.

#include "library/song.h"
#include "ring_button.h"

#include <QCoro/QCoroTask>

namespace zedaz {

class MusicPlayer;

class ModeButton : public RingButton {
    Q_OBJECT
public:
    explicit ModeButton(MusicPlayer& music, QWidget* parent = nullptr);

    static QString iconOf(PlayMode mode);

    // Shows the sheet and sets the chosen mode; dismissing it changes nothing.
    QCoro::Task<void> pick();

private:
    void refresh();

    MusicPlayer& m_music;
};

} // namespace zedaz
