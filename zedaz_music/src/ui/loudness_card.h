#pragma once
// The "Loudness" fold card of the music settings screen: the switch that evens out the songs'
// loudness, and while it is on, the choice between levelling each song or each album, the
// target loudness and, while songs are measured, how many are done. It reads MusicPlayer and
// writes through its levelling operations; it follows the sound settings, touching only what
// changed. UI thread only.

#include <QWidget>

class QLabel;
class QPushButton;

namespace zedaz {

class MusicPlayer;
class SettingTile;
class ZedazFoldCard;
class ZedazSlider;
class ZedazSwitch;

class LoudnessCard : public QWidget {
    Q_OBJECT
public:
    static QString foldId() { return QStringLiteral("music.settings.loudness"); }

    explicit LoudnessCard(MusicPlayer& music, QWidget* parent = nullptr);

    void refresh();

    // The summary: "Off", or the mode and target ("Per song, −18 LUFS").
    static QString summary(bool on, bool perAlbum, int target);
    // A loudness as shown: "−18 LUFS" (with a minus sign).
    static QString lufsText(int lufs);

    ZedazFoldCard* card() const { return m_card; }
    SettingTile* onTile() const { return m_onTile; }
    ZedazSwitch* onSwitch() const { return m_switch; }
    QWidget* controls() const { return m_controls; }
    QPushButton* perSongChip() const { return m_perSong; }
    QPushButton* perAlbumChip() const { return m_perAlbum; }
    QLabel* albumNote() const { return m_albumNote; }
    ZedazSlider* targetSlider() const { return m_target; }
    QLabel* targetValue() const { return m_targetValue; }
    QLabel* progressText() const { return m_progress; }

private:
    MusicPlayer& m_music;
    ZedazFoldCard* m_card = nullptr;
    SettingTile* m_onTile = nullptr;
    ZedazSwitch* m_switch = nullptr;
    QWidget* m_controls = nullptr;
    QPushButton* m_perSong = nullptr;
    QPushButton* m_perAlbum = nullptr;
    QLabel* m_albumNote = nullptr;
    ZedazSlider* m_target = nullptr;
    QLabel* m_targetValue = nullptr;
    QLabel* m_progress = nullptr;
};

} // namespace zedaz
