#include "amplify_card.h"

#include "kit_text.h"
#include "music_player.h"
#include "paced_write.h"
#include "setting_card_parts.h"
#include "theme.h"
#include "zedaz_fold_card.h"
#include "zedaz_slider.h"

#include <QLabel>
#include <QVBoxLayout>

namespace zedaz {

namespace {

QString amplifySummary(int mb)
{
    return mb == 0 ? QStringLiteral("Off") : QStringLiteral("+") + decibelsText(mb, 1) + QStringLiteral(" dB");
}

QString amplifySentence(int mb)
{
    return mb > 0 ? QStringLiteral("Every song ") + decibelsText(mb, 1) + QStringLiteral(" dB louder.")
                  : QStringLiteral("Off: songs play at their own volume.");
}

} // namespace

AmplifyCard::AmplifyCard(MusicPlayer& music, const QString& foldId, QWidget* parent)
    : QWidget(parent), m_music(music), m_writes(new PacedWrite(settingStoreInterval, this))
{
    QVBoxLayout* layout = nullptr;
    QWidget* body = settingColumn(nullptr, 4, &layout);
    m_text = kitLabel(QString(), TextStyle::bodyMedium, -1, &ColorScheme::onSurfaceVariant);
    m_text->setWordWrap(true);
    m_text->setContentsMargins(4, 0, 4, 0);
    layout->addWidget(m_text);
    m_slider = new ZedazSlider;
    m_slider->setAccessibleName(QStringLiteral("Amplify"));
    m_slider->setRange(0, 1500);
    m_slider->setDivisions(15);
    m_slider->setLabel([](int value) { return QStringLiteral("+") + decibelsText(value, 0) + QStringLiteral(" dB"); });
    connect(m_slider, &ZedazSlider::moved, this, &AmplifyCard::move);
    connect(m_slider, &ZedazSlider::released, m_writes, &PacedWrite::flush);
    layout->addWidget(m_slider);
    m_card = new ZedazFoldCard(foldId, QStringLiteral("volume_up"), QStringLiteral("Amplify"), QString(), body);
    holdSettingCard(this, m_card);
    refresh();
    connect(&m_music, &MusicPlayer::soundChanged, this, &AmplifyCard::refresh);
}

AmplifyCard::~AmplifyCard()
{
    // A value still waiting to be stored is stored now.
    m_writes->flush();
}

void AmplifyCard::refresh()
{
    const int mb = m_music.sound().amplifyMb();
    setFoldSummary(m_card, amplifySummary(mb));
    const QString sentence = amplifySentence(mb);
    if (m_text->text() != sentence)
        m_text->setText(sentence);
    if (!m_slider->isSliderDown() && m_slider->value() != mb)
        m_slider->setValue(mb);
}

void AmplifyCard::move(int value)
{
    MusicPlayer* music = &m_music;
    m_writes->change([music, value](bool stored) {
        music->setAmplify(value, stored ? MusicPlayer::SoundWrite::stored : MusicPlayer::SoundWrite::live);
    });
}

} // namespace zedaz
