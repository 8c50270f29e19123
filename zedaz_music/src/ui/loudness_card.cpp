/*
 * Lays out the levelling switch, two mode chips, a target slider and a progress line, and ties
 * them to MusicPlayer's levelling state. Each control writes straight to the service, and
 * refresh() reads everything back, so the widgets hold no settings of their own. It runs at the
 * end of construction, on soundChanged and after a chip press. The handlers listen to clicked,
 * which setChecked() does not emit, so putting the switch and chips in step does not write the
 * setting again.
 */
#include "loudness_card.h"

#include "focus_ring.h"
#include "kit_text.h"
#include "music_player.h"
#include "setting_tile.h"
#include "sound/levelling.h"
#include "theme.h"
#include "wrap_layout.h"
#include "zedaz_fold_card.h"
#include "zedaz_panel.h"
#include "zedaz_slider.h"
#include "zedaz_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zedaz {

namespace {

const QString albumNoteText = QStringLiteral("Per album keeps the differences between an album's songs");

void setTextIfNew(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

} // namespace

QString LoudnessCard::lufsText(int lufs)
{
    // The sign is put on by hand because QString::number() would write a hyphen: -14 becomes the
    // minus sign followed by the absolute value 14, while 0 gets no sign.
    return (lufs < 0 ? QStringLiteral("\u2212") : QString()) + QString::number(std::abs(lufs)) + QStringLiteral(" LUFS");
}

QString LoudnessCard::summary(bool on, bool perAlbum, int target)
{
    // Mode and target are left out while levelling is off, so changing them then would leave the
    // summary as it is.
    if (!on)
        return QStringLiteral("Off");
    return (perAlbum ? QStringLiteral("Per album, ") : QStringLiteral("Per song, ")) + lufsText(target);
}

LoudnessCard::LoudnessCard(MusicPlayer& music, QWidget* parent)
    : QWidget(parent), m_music(music)
{
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_switch = new ZedazSwitch;
    m_switch->setAccessibleName(QStringLiteral("Even out loudness"));
    m_onTile = new SettingTile(QString(), QStringLiteral("Even out loudness"),
                               QStringLiteral("Every song plays equally loud, by its ReplayGain tags or measured."),
                               m_switch);
    m_onTile->setObjectName(QStringLiteral("loudnessOn"));
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) { m_music.setLevelOn(on); });
    // The whole tile works as the switch: its press becomes a click on the switch, whose handler
    // above then stores the new state.
    connect(m_onTile, &QAbstractButton::clicked, m_switch, &QAbstractButton::click);
    layout->addWidget(m_onTile);

    m_controls = new QWidget(body);
    auto* controls = new QVBoxLayout(m_controls);
    controls->setContentsMargins(4, 0, 4, 0);
    controls->setSpacing(4);
    auto* chips = new QWidget(m_controls);
    chips->setObjectName(QStringLiteral("loudnessModes"));
    auto* wrap = new WrapLayout(8, chips);
    wrap->setVerticalSpacing(4);
    // Makes one mode chip. The click handler outlives this constructor, so it captures only the
    // card and the chip's own mode, by value. The two chips are in no exclusive button group;
    // refresh() keeps exactly one of them checked.
    const auto chip = [this, chips, wrap](const QString& text, bool album) {
        auto* button = new QPushButton(text, chips);
        button->setProperty("kind", "chip");
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        FocusRing::follow(button, -1);
        connect(button, &QPushButton::clicked, this, [this, album] {
            m_music.setLevelPerAlbum(album);
            refresh(); // a chip pressed twice stays checked
        });
        wrap->addWidget(button);
        return button;
    };
    m_perSong = chip(QStringLiteral("Per song"), false);
    m_perAlbum = chip(QStringLiteral("Per album"), true);
    controls->addWidget(chips);
    m_albumNote = kitLabel(albumNoteText, TextStyle::bodySmall, -1, &ColorScheme::onSurfaceVariant);
    m_albumNote->setWordWrap(true);
    controls->addWidget(m_albumNote);
    controls->addSpacing(8);

    auto* row = new QWidget(m_controls);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    QLabel* label = kitLabel(QStringLiteral("Target"), TextStyle::bodyMedium, 500, &ColorScheme::onSurface);
    label->setFixedWidth(64);
    line->addWidget(label);
    m_target = new ZedazSlider;
    m_target->setAccessibleName(QStringLiteral("Target loudness"));
    m_target->setRange(Levelling::lowestTarget, Levelling::highestTarget);
    // One division for each whole LUFS: a range 9 LUFS wide gets 9 divisions, which makes 10
    // positions counting both ends.
    m_target->setDivisions(Levelling::highestTarget - Levelling::lowestTarget);
    m_target->setLabel([](int value) { return lufsText(value); });
    // Nine steps at most: each one is taken (and stored) as the thumb reaches it.
    connect(m_target, &ZedazSlider::moved, this, [this](int value) { m_music.setLevelTarget(value); });
    line->addWidget(m_target, 1);
    m_targetValue = kitLabel(QString(), TextStyle::bodyMedium, -1, &ColorScheme::onSurfaceVariant);
    // The fixed widths of this value and of the "Target" label leave the rest of the row to the
    // slider, so the track does not change length when the text does.
    m_targetValue->setFixedWidth(76);
    m_targetValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(m_targetValue);
    controls->addWidget(row);

    m_progress = kitLabel(QString(), TextStyle::bodySmall, -1, &ColorScheme::onSurfaceVariant);
    m_progress->setObjectName(QStringLiteral("loudnessProgress"));
    controls->addWidget(m_progress);
    m_controls->hide();
    layout->addWidget(m_controls);

    m_card = new ZedazFoldCard(foldId(), QStringLiteral("graphic_eq"), QStringLiteral("Loudness"), QString(), body);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_card);
    // refresh() uses the card and every control without null checks, so it can run only once all
    // of them exist. It also fills in the summary, value and progress texts, which were created
    // empty.
    refresh();
    connect(&m_music, &MusicPlayer::soundChanged, this, &LoudnessCard::refresh);
}

void LoudnessCard::refresh()
{
    const bool on = m_music.levelling().on();
    const bool perAlbum = m_music.levelling().perAlbum();
    const int target = m_music.levelling().target();
    const QString text = summary(on, perAlbum, target);
    if (m_card->panel()->subtitle() != text)
        m_card->setSubtitle(text);
    if (m_switch->isChecked() != on)
        m_switch->setChecked(on);
    // Hides the chips, slider and progress line as one block. Their values are still updated below
    // while hidden, so they are right as soon as levelling is switched on.
    m_controls->setVisible(on);
    m_perSong->setChecked(!perAlbum);
    m_perAlbum->setChecked(perAlbum);
    // While the thumb is held the slider is left alone, so a refresh in the middle of a drag
    // cannot pull it away from the pointer. The value label below follows the stored target even
    // then.
    if (!m_target->isSliderDown() && m_target->value() != target)
        m_target->setValue(target);
    setTextIfNew(m_targetValue, lufsText(target));
    const std::optional<std::pair<int, int>> progress = m_music.levelling().progress();
    // The line shows only while levelling is on and a count exists; a pair of 3 and 12 reads
    // "Measured: 3 of 12 songs". Without a count the old text stays in the label, but hidden.
    m_progress->setVisible(on && progress.has_value());
    if (progress)
        setTextIfNew(m_progress, QStringLiteral("Measured: %1 of %2 songs").arg(progress->first).arg(progress->second));
}

} // namespace zedaz
