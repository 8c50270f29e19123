#pragma once
// The player's volume where a desktop user looks for it, on the full player: a mute button
// and a slider from 0 to 100 percent with the level beside it. A drag is heard at once and
// stored at a steady pace and when it ends. Mute keeps the level it left for Unmute. It
// follows the service itself, so a change from the keyboard or the desktop shows here too.

#include <QWidget>

class QLabel;

namespace zedaz {

class IconButton;
class MusicPlayer;
class PacedWrite;
class SoundSlider;

class VolumeRow : public QWidget {
    Q_OBJECT
public:
    explicit VolumeRow(MusicPlayer& music, QWidget* parent = nullptr);
    ~VolumeRow() override;

    IconButton* muteButton() const { return m_mute; }
    SoundSlider* slider() const { return m_slider; }
    QString shownValue() const;

    // "45%".
    static QString percentText(int percent);

private:
    void refresh();
    void move(int percent);
    void toggleMute();

    MusicPlayer& m_music;
    IconButton* m_mute = nullptr;
    SoundSlider* m_slider = nullptr;
    QLabel* m_value = nullptr;
    PacedWrite* m_writes = nullptr;
    int m_beforeMute = 0; // the level Unmute brings back
    bool m_updating = false;
};

} // namespace zedaz
