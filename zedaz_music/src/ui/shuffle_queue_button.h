#pragma once
// The shuffle action and its ring button ("Shuffle"): shuffles the queue with the song playing
// kept first. The button is enabled only while the queue holds more than one song.

#include "ring_button.h"

namespace zedaz {

class MusicPlayer;

// Shuffles the queue and reports it in a banner over `context`, whatever the queue holds.
void shuffleQueue(QWidget* context, MusicPlayer& music);

class ShuffleQueueButton : public RingButton {
    Q_OBJECT
public:
    explicit ShuffleQueueButton(MusicPlayer& music, QWidget* parent = nullptr);

private:
    void refresh();

    MusicPlayer& m_music;
};

} // namespace zedaz
