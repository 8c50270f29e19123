#pragma once
// The "Equalizer" fold card of the music settings screen: the switch, and while it is on the
// preset chips and one slider per band. The bands come with the equaliser's description, which
// the screen asks for and hands in; a dragged slider is heard at once and stored a few times a
// second. It follows the service's sound settings.

#include "library/song.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class QLabel;

namespace zedaz {

class MusicPlayer;
class PacedWrite;
class SettingTile;
class ZedazFoldCard;
class ZedazSlider;
class ZedazSwitch;

class EqualizerCard : public QWidget {
    Q_OBJECT
public:
    EqualizerCard(MusicPlayer& music, const QString& foldId, QWidget* parent = nullptr);
    ~EqualizerCard() override;

    // The equaliser's description arrived: the bands are built and the switch can be used.
    void setInfo(const EqualizerInfo& info);
    bool ready() const { return m_info.has_value(); }
    const std::optional<EqualizerInfo>& info() const { return m_info; }

    ZedazFoldCard* card() const { return m_card; }
    SettingTile* tile() const { return m_tile; }
    ZedazSwitch* onSwitch() const { return m_switch; }
    QWidget* presetChips() const { return m_chips; }
    QList<ZedazSlider*> bandSliders() const { return m_bandSliders; }
    QList<QLabel*> bandValues() const { return m_bandValues; }
    PacedWrite& writes() const { return *m_writes; }

private:
    void refresh();
    void buildBands();
    // The levels the sliders show: one per band of the description.
    QList<int> levels() const;
    void moveBand(int band, int value);
    QCoro::Task<void> choosePreset(int preset);

    MusicPlayer& m_music;
    std::optional<EqualizerInfo> m_info;
    ZedazFoldCard* m_card = nullptr;
    SettingTile* m_tile = nullptr;
    ZedazSwitch* m_switch = nullptr;
    QWidget* m_controls = nullptr;
    QWidget* m_chips = nullptr;
    QList<ZedazSlider*> m_bandSliders;
    QList<QLabel*> m_bandValues;
    PacedWrite* m_writes = nullptr;
};

} // namespace zedaz
