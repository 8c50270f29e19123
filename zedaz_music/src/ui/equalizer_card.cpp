/*
 * Turns the service's sound settings into a switch and one slider per band, and user input back
 * into setEqualizer() calls. levels() reads the current levels from the service, an edit is sent
 * there, and soundChanged leads back to refresh(), which brings the widgets in line. The bands
 * can't be built before setInfo() delivers the description, so until then the switch is disabled
 * and the card reads as off. Slider moves go through m_writes, which calls back with either a live
 * or a stored write.
 */
#include "equalizer_card.h"

#include "focus_ring.h"
#include "kit_text.h"
#include "music_player.h"
#include "paced_write.h"
#include "setting_card_parts.h"
#include "setting_tile.h"
#include "theme.h"
#include "wrap_layout.h"
#include "zedaz_fold_card.h"
#include "zedaz_slider.h"
#include "zedaz_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace zedaz {

EqualizerCard::EqualizerCard(MusicPlayer& music, const QString& foldId, QWidget* parent)
    : QWidget(parent), m_music(music), m_writes(new PacedWrite(settingStoreInterval, this))
{
    QVBoxLayout* layout = nullptr;
    QWidget* body = settingColumn(nullptr, 0, &layout);
    m_switch = new ZedazSwitch;
    m_switch->setAccessibleName(QStringLiteral("On"));
    m_switch->setEnabled(false);
    m_tile = new SettingTile(QString(), QStringLiteral("On"), QStringLiteral("Looking for the phone's equalizer\u2026"),
                             m_switch);
    m_tile->setObjectName(QStringLiteral("equalizerOn"));
    m_tile->setEnabled(false);
    // clicked() isn't emitted by setChecked(), so refresh() can set the switch without sending the
    // value back to the service.
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) {
        if (m_info)
            m_music.setEqualizer(levels(), on);
    });
    // The tile clicks the switch instead of writing by itself, so both ways toggle and send alike.
    connect(m_tile, &QAbstractButton::clicked, m_switch, &QAbstractButton::click);
    layout->addWidget(m_tile);

    QVBoxLayout* controls = nullptr;
    m_controls = settingColumn(body, 0, &controls);
    m_controls->setContentsMargins(4, 0, 4, 0);
    m_controls->hide();
    layout->addWidget(m_controls);

    m_card = new ZedazFoldCard(foldId, QStringLiteral("equalizer"), QStringLiteral("Equalizer"), QString(), body);
    holdSettingCard(this, m_card);
    // Needs m_card, whose summary it writes. The signal tells only of later changes, hence this
    // first call.
    refresh();
    connect(&m_music, &MusicPlayer::soundChanged, this, &EqualizerCard::refresh);
}

EqualizerCard::~EqualizerCard()
{
    // A value still waiting to be stored is stored now.
    m_writes->flush();
}

void EqualizerCard::setInfo(const EqualizerInfo& info)
{
    // The first description stays: buildBands() appends to the layout and the slider lists, so a
    // second run would double every band.
    if (m_info)
        return;
    m_info = info;
    buildBands();
    refresh();
}

void EqualizerCard::buildBands()
{
    auto* controls = static_cast<QVBoxLayout*>(m_controls->layout());
    if (!m_info->presets.isEmpty()) {
        m_chips = new QWidget(m_controls);
        m_chips->setObjectName(QStringLiteral("presetChips"));
        auto* wrap = new WrapLayout(8, m_chips);
        wrap->setVerticalSpacing(4);
        QStringList names = m_info->presets;
        // Flat comes after the presets, so its index equals presets.size(). With three presets,
        // chips 0 to 2 ask for that preset's levels and chip 3 writes a zero for each band.
        names.append(QStringLiteral("Flat"));
        for (qsizetype i = 0; i < names.size(); ++i) {
            auto* chip = new QPushButton(names[i], m_chips);
            chip->setProperty("kind", "chip");
            chip->setCursor(Qt::PointingHandCursor);
            FocusRing::follow(chip, -1);
            const int preset = int(i);
            const bool flat = i == m_info->presets.size();
            connect(chip, &QPushButton::clicked, this, [this, preset, flat] {
                if (flat)
                    m_music.setEqualizer(QList<int>(m_info->bands.size(), 0));
                else
                    choosePreset(preset);
            });
            wrap->addWidget(chip);
        }
        controls->addWidget(m_chips);
        controls->addSpacing(8);
    }

    // One division per 100 units of the range: -1500 to 1500 gives 30. The clamp keeps at least
    // one division for a very narrow range and at most 60 for a very wide one.
    const int divisions = std::clamp(int(std::lround((m_info->maxMb - m_info->minMb) / 100.0)), 1, 60);
    for (qsizetype band = 0; band < m_info->bands.size(); ++band) {
        auto* row = new QWidget(m_controls);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        const QString frequency = frequencyText(m_info->bands[band]);
        QLabel* label = kitLabel(frequency, TextStyle::bodyMedium, 500, &ColorScheme::onSurface);
        label->setFixedWidth(64);
        line->addWidget(label);
        auto* slider = new ZedazSlider;
        slider->setAccessibleName(frequency);
        slider->setRange(m_info->minMb, m_info->maxMb);
        slider->setDivisions(divisions);
        slider->setLabel([](int value) { return decibelsText(value, 1) + QStringLiteral(" dB"); });
        const int index = int(band);
        connect(slider, &ZedazSlider::moved, this, [this, index](int value) { moveBand(index, value); });
        // Letting go stores the last position at once instead of leaving it to wait for its turn.
        connect(slider, &ZedazSlider::released, m_writes, &PacedWrite::flush);
        line->addWidget(slider, 1);
        QLabel* value = kitLabel(QString(), TextStyle::bodyMedium, -1, &ColorScheme::onSurfaceVariant);
        value->setFixedWidth(52);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(value);
        controls->addWidget(row);
        m_bandSliders.append(slider);
        m_bandValues.append(value);
    }
}

// Fits the stored list to the bands of the description: missing entries count as 0 and surplus
// ones are dropped. Stored levels 300, -200 with four bands give 300, -200, 0, 0. The list is
// empty before setInfo().
QList<int> EqualizerCard::levels() const
{
    QList<int> out;
    if (!m_info)
        return out;
    const QList<int>& stored = m_music.sound().eqLevels();
    out.reserve(m_info->bands.size());
    for (qsizetype i = 0; i < m_info->bands.size(); ++i)
        out.append(i < stored.size() ? stored[i] : 0);
    return out;
}

void EqualizerCard::refresh()
{
    const bool ready = m_info.has_value();
    // A setting stored as on still shows as off until the description is there, because there are
    // no sliders to show yet.
    const bool on = m_music.sound().eqOn() && ready;
    setFoldSummary(m_card, on ? QStringLiteral("On") : QStringLiteral("Off"));
    m_switch->setEnabled(ready);
    m_tile->setEnabled(ready);
    if (m_switch->isChecked() != on)
        m_switch->setChecked(on);
    m_tile->setSubtitle(ready ? QStringLiteral("Shape the sound of every song. Works with MP3, FLAC, OGG and WAV "
                                               "files; others play without it.")
                              : QStringLiteral("Looking for the phone's equalizer\u2026"));
    if (m_controls->isVisible() != on)
        m_controls->setVisible(on);
    if (!m_info)
        return;
    const QList<int> shown = levels();
    for (qsizetype i = 0; i < m_bandSliders.size() && i < shown.size(); ++i) {
        // Only the slider gets the clamped level; the text shows the stored one. A level of 2000
        // with a maximum of 1500 puts the slider at its end while the text stands for 2000.
        const int level = std::clamp(shown[i], m_info->minMb, m_info->maxMb);
        ZedazSlider* slider = m_bandSliders[i];
        // A slider being dragged is left alone, since a level coming back from the service could
        // pull the handle away from the pointer.
        if (!slider->isSliderDown() && slider->value() != level)
            slider->setValue(level);
        const QString text = decibelsText(shown[i], 0) + QStringLiteral(" dB");
        if (m_bandValues[i]->text() != text)
            m_bandValues[i]->setText(text);
    }
}

void EqualizerCard::moveBand(int band, int value)
{
    // The service takes the levels of all bands together, so the other bands are sent along
    // unchanged.
    QList<int> changed = levels();
    if (band < 0 || band >= changed.size())
        return;
    changed[band] = value;
    // The callback captures the service and its own copy of the levels, not the card, so it uses
    // none of the card's members.
    MusicPlayer* music = &m_music;
    m_writes->change([music, changed](bool stored) {
        music->setEqualizer(changed, std::nullopt,
                            stored ? MusicPlayer::SoundWrite::stored : MusicPlayer::SoundWrite::live);
    });
}

QCoro::Task<void> EqualizerCard::choosePreset(int preset)
{
    // The card can be destroyed while the coroutine waits, so the service is taken into a local
    // and no member is used after the first co_await. An empty answer leaves the equalizer as it
    // is.
    MusicPlayer& music = m_music;
    QCoro::Task<QList<int>> asking = music.presetLevels(preset);
    const QList<int> levels = co_await std::move(asking);
    if (!levels.isEmpty()) {
        QCoro::Task<void> setting = music.setEqualizer(levels);
        co_await std::move(setting);
    }
}

} // namespace zedaz
