#include "volume_row.h"

#include "icon_button.h"
#include "music_player.h"
#include "paced_write.h"
#include "sound_slider.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScopedValueRollback>

namespace zedaz {

namespace {

using namespace std::chrono_literals;

constexpr auto volumeStoreInterval = 250ms;
constexpr int volumeValueWidth = 44;
// Unmute from a level of nothing brings this much.
constexpr int unmuteFloor = 50;

QString volumeIcon(int percent)
{
    if (percent == 0)
        return QStringLiteral("volume_off");
    return percent < 50 ? QStringLiteral("volume_down") : QStringLiteral("volume_up");
}

} // namespace

VolumeRow::VolumeRow(MusicPlayer& music, QWidget* parent)
    : QWidget(parent), m_music(music), m_writes(new PacedWrite(volumeStoreInterval, this))
{
    setObjectName(QStringLiteral("volumeRow"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    m_mute = new IconButton(QStringLiteral("volume_up"), QStringLiteral("Mute"), this, 44);
    m_mute->setColor(QColor(Qt::white));
    connect(m_mute, &QAbstractButton::clicked, this, &VolumeRow::toggleMute);
    row->addWidget(m_mute);

    m_slider = new SoundSlider(Qt::Horizontal, 4, this);
    m_slider->setRange(0, 100);
    m_slider->setSingleStep(5);
    m_slider->setPageStep(10);
    m_slider->setAccessibleName(QStringLiteral("Volume"));
    m_slider->setToolTip(QStringLiteral("Volume"));
    m_slider->setDragLabel(&VolumeRow::percentText);
    connect(m_slider, &QAbstractSlider::valueChanged, this, [this](int percent) {
        if (!m_updating)
            move(percent);
    });
    connect(m_slider, &QAbstractSlider::sliderReleased, m_writes, &PacedWrite::flush);
    row->addWidget(m_slider, 1);

    m_value = new QLabel(this);
    m_value->setFont(AppTheme::font(TextStyle::labelLarge, 600));
    QPalette palette = m_value->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    m_value->setPalette(palette);
    m_value->setFixedWidth(volumeValueWidth);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_value);

    refresh();
    connect(&m_music, &MusicPlayer::soundChanged, this, &VolumeRow::refresh);
}

VolumeRow::~VolumeRow()
{
    m_writes->flush();
}

QString VolumeRow::percentText(int percent)
{
    return QString::number(percent) + u'%';
}

QString VolumeRow::shownValue() const
{
    return m_value->text();
}

void VolumeRow::refresh()
{
    const int percent = m_music.outputVolume().percent();
    const QScopedValueRollback<bool> updating(m_updating, true);
    if (m_slider->value() != percent && !m_slider->isSliderDown())
        m_slider->setValue(percent);
    const QString text = percentText(percent);
    if (m_value->text() != text)
        m_value->setText(text);
    const QString icon = volumeIcon(percent);
    if (m_mute->icon() != icon) {
        m_mute->setIcon(icon);
        m_mute->setTip(percent == 0 ? QStringLiteral("Unmute") : QStringLiteral("Mute"));
    }
}

void VolumeRow::move(int percent)
{
    MusicPlayer* music = &m_music;
    m_writes->change([music, percent](bool stored) {
        music->setVolume(percent, stored ? MusicPlayer::SoundWrite::stored : MusicPlayer::SoundWrite::live);
    });
}

void VolumeRow::toggleMute()
{
    m_writes->flush();
    const int percent = m_music.outputVolume().percent();
    if (percent > 0) {
        m_beforeMute = percent;
        m_music.setVolume(0);
    } else {
        m_music.setVolume(m_beforeMute > 0 ? m_beforeMute : unmuteFloor);
    }
}

} // namespace zedaz
