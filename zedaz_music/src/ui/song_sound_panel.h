#pragma once
// The fold-out panel at the foot of the full player in which the user sets the equaliser and
// amplify of one song alone. Every move writes through MusicPlayer::setSongSound, so the song
// gets its own settings and the engine hears the change at once; "Use the default settings for
// this song" hands it back to the global settings. Formats the engine does not play show a
// sentence instead. The equaliser description is asked for once, when the panel is first
// shown; an answer that arrives after the panel is gone is dropped.

#include "library/song.h"
#include "sound/levelling.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QScrollArea;

namespace zedaz {

class MusicButton;
class MusicPlayer;
class SoundPanelHeader;
class SoundPill;
class SoundSlider;
class ZedazSwitch;

class SongSoundPanel : public QWidget {
    Q_OBJECT
public:
    // Where the panel gets the equaliser description; MusicPlayer::equalizerInfo() by default.
    using InfoSource = std::function<QCoro::Task<EqualizerInfo>(MusicPlayer&)>;

    SongSoundPanel(MusicPlayer& music, const Song& song, QWidget* parent = nullptr, InfoSource source = {});

    // Follows another song; the description and the fold stay.
    void setSong(const Song& song);
    const Song& song() const { return m_song; }

    bool unfolded() const { return m_unfolded; }
    void setUnfolded(bool unfolded);
    bool ready() const { return m_ready; }
    const std::optional<EqualizerInfo>& info() const { return m_info; }

    // The header's title; "Off" or "+N dB"; the switch's subtitle.
    QString title() const;
    static QString amplifyText(int mb);
    // The line about the song's levelling: "Levelled −4.2 dB", "Not measured yet", "Not
    // measured"; empty while levelling is off.
    static QString levelText(const Levelling::Level& level);
    // 63, 1k, 2.5k, 12k: hertz below 1000, else kilohertz with a decimal only when needed.
    static QString frequencyLabel(int hz);
    // A level in whole decibels: -3, 0, 12.
    static QString decibels(int mb);

    // The controls, for the tools that render and test the panel.
    QAbstractButton* header() const;
    QLabel* unsupportedText() const { return m_unsupported; }
    QWidget* controls() const { return m_controls; }
    SoundSlider* amplifySlider() const { return m_amplify; }
    QLabel* amplifyValue() const { return m_amplifyValue; }
    QLabel* levelLine() const { return m_level; }
    ZedazSwitch* equalizerSwitch() const { return m_switch; }
    QLabel* equalizerSubtitle() const { return m_switchSubtitle; }
    QWidget* equalizerArea() const { return m_eqArea; }
    const QList<SoundPill*>& pills() const { return m_pills; }
    const QList<SoundSlider*>& bandSliders() const { return m_bandSliders; }
    const QList<QLabel*>& bandLevels() const { return m_bandLevels; }
    const QList<QLabel*>& bandLabels() const { return m_bandLabels; }
    MusicButton* resetButton() const { return m_reset; }

    // The levels shown: one per band of the description, 0 where the song's settings have none.
    QList<int> levels() const;

signals:
    void unfoldedChanged(bool unfolded);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    void buildBands();
    void refresh();
    // Moves the focus to the header before `part` is hidden, when the focus is in it.
    void keepFocusFrom(QWidget* part, bool staysShown);
    QCoro::Task<void> askInfo();
    QCoro::Task<void> applyPreset(int i);

    MusicPlayer& m_music;
    Song m_song;
    InfoSource m_source;
    std::optional<EqualizerInfo> m_info;
    bool m_ready = false;
    bool m_unfolded = false;
    bool m_asked = false;
    bool m_updating = false;

    SoundPanelHeader* m_header = nullptr;
    QWidget* m_body = nullptr;
    QLabel* m_unsupported = nullptr;
    QWidget* m_controls = nullptr;
    SoundSlider* m_amplify = nullptr;
    QLabel* m_amplifyValue = nullptr;
    QLabel* m_level = nullptr;
    ZedazSwitch* m_switch = nullptr;
    QLabel* m_switchSubtitle = nullptr;
    QWidget* m_eqArea = nullptr;
    QScrollArea* m_pillStrip = nullptr;
    QWidget* m_bands = nullptr;
    QList<SoundPill*> m_pills;
    QList<SoundSlider*> m_bandSliders;
    QList<QLabel*> m_bandLevels;
    QList<QLabel*> m_bandLabels;
    MusicButton* m_reset = nullptr;
};

} // namespace zedaz
