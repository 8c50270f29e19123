/*
 * Shows and edits the sound settings of one song inside a panel that folds. build() makes the
 * fixed controls once, and askInfo(), started by the first show, fetches the equaliser description
 * and then has buildBands() add the pills and sliders. User changes go to MusicPlayer, whose
 * change signals lead back to refresh(), which copies the stored settings into the widgets. While
 * refresh() does so, m_updating stops the controls' handlers from writing the shown values back as
 * new settings.
 */
#include "song_sound_panel.h"

#include "focus_ring.h"
#include "music_button.h"
#include "music_player.h"
#include "sound_pill.h"
#include "sound_slider.h"
#include "theme.h"
#include "zedaz_switch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace zedaz {

namespace {

const QString titlePlain = QStringLiteral("Equalizer & Amplify");
const QString titleOwn = QStringLiteral("Equalizer & Amplify (saved for this song)");
const QString unsupportedSentence = QStringLiteral(
    "The equalizer and Amplify work with MP3, FLAC, OGG and WAV files. This one plays without them.");

constexpr int bandsHeight = 150;
constexpr int valueWidth = 44;

// The pixel size replaces whatever size the theme's font came with, so small labels keep their
// height in pixels.
QFont pixelFont(TextStyle style, int weight, int pixels)
{
    QFont font = AppTheme::font(style, weight);
    font.setPixelSize(pixels);
    return font;
}

QLabel* whiteLabel(const QString& text, const QFont& font, qreal alpha, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, AppTheme::withAlpha(Qt::white, alpha));
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

// refresh() runs on every sound or playback change, so a text that is already shown is not set
// again.
void setPanelText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

// A white icon drawn with the icon font.
class Glyph : public QWidget {
public:
    Glyph(const QString& name, int size, QWidget* parent) : QWidget(parent), m_name(name)
    {
        setFixedSize(size, size);
        // Mouse events pass through to the widget beneath, as if the icon were not there.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        AppTheme::drawIcon(painter, QRectF(rect()), m_name, Qt::white);
    }

private:
    QString m_name;
};

// The strip of preset pills: it scrolls sideways, with the wheel too, and hands the wheel on
// to the panel once it reaches an end.
class PillStrip : public QScrollArea {
public:
    explicit PillStrip(QWidget* parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        // The strip keeps its own width instead of being squeezed into the viewport; that is what
        // gives the bar something to scroll.
        setWidgetResizable(false);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        setAttribute(Qt::WA_TranslucentBackground);
        // Room for the thin horizontal bar under the 34-pixel pills.
        setFixedHeight(SoundPill::height + 8);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        QScrollBar* bar = horizontalScrollBar();
        const QPoint delta = event->angleDelta();
        // The axis that moved further counts, and on a tie the vertical one, so an ordinary wheel
        // scrolls the strip sideways.
        const int step = qAbs(delta.x()) > qAbs(delta.y()) ? delta.x() : delta.y();
        // A negative step scrolls towards the maximum and a positive one towards the minimum, so
        // only the end lying in that direction counts.
        const bool atEnd = step < 0 ? bar->value() >= bar->maximum() : bar->value() <= bar->minimum();
        // An ignored event travels on to the parent widget. A maximum of 0 means that the whole
        // strip fits and there is nothing to scroll.
        if (step == 0 || bar->maximum() == 0 || atEnd) {
            event->ignore();
            return;
        }
        // An ordinary wheel notch of 120 moves the strip by 60 pixels: from 100 to 160 when the
        // step is -120. The bar itself clamps the value at its ends.
        bar->setValue(bar->value() - step / 2);
        event->accept();
    }
};

} // namespace

// The header of the panel: the equaliser icon, the title and a 32-pixel arrow that turns half
// a turn while the panel is open (200 ms). A tap folds or unfolds the panel.
class SoundPanelHeader : public QAbstractButton {
public:
    explicit SoundPanelHeader(QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        FocusRing::follow(this, 16);
        m_font = AppTheme::font(TextStyle::titleSmall, 700);
        m_turn.setDuration(200);
        m_turn.setEasingCurve(QEasingCurve::InOutCubic);
        // Each tick of the animation stores the angle and asks for a repaint; paintEvent() only
        // reads m_angle.
        connect(&m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_angle = v.toReal();
            update();
        });
    }

    // The title is kept as the button's text, where SongSoundPanel::title() reads it back, and is
    // repeated as the accessible name.
    void setTitle(const QString& title)
    {
        if (title == text())
            return;
        setText(title);
        setAccessibleName(title);
        update();
    }

    void setOpen(bool open)
    {
        // refresh() passes the fold state on each run, so an unchanged state must return here or
        // it would restart a turn under way.
        if (open == m_open)
            return;
        m_open = open;
        m_turn.stop();
        // A hidden header takes its final angle at once, so it is already right when it appears.
        if (!isVisible()) {
            m_angle = open ? 180 : 0;
            update();
            return;
        }
        // The turn starts from the angle reached so far. Closing the panel when the arrow stands
        // at 120 degrees runs from 120 to 0, without a jump to 180.
        m_turn.setStartValue(m_angle);
        m_turn.setEndValue(open ? 180.0 : 0.0);
        m_turn.start();
    }

    // With the fixed vertical size policy, the 52 here is the header's height in a layout; the
    // width may grow.
    QSize sizeHint() const override { return {320, 52}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown() || underMouse() || hasFocus()) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 16, 16);
            painter.fillPath(shape, AppTheme::withAlpha(Qt::white, isDown() ? 0.1 : 0.05));
        }
        const qreal middle = height() / 2.0;
        AppTheme::drawIcon(painter, QRectF(12, middle - 12, 24, 24), QStringLiteral("equalizer"), Qt::white);
        const QRectF arrow(width() - 8 - 32, middle - 16, 32, 32);
        // The text runs from 48 to 8 pixels before the arrow. At a width of 320 the arrow starts
        // at 280, which leaves 224 pixels; on a very narrow header the width stops at 0 instead of
        // going negative.
        const QRectF text(48, 0, qMax(0.0, arrow.left() - 8 - 48), height());
        painter.setFont(m_font);
        painter.setPen(Qt::white);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(m_font).elidedText(this->text(), Qt::ElideRight, int(text.width())));
        // The origin moves to the arrow's centre so that the icon turns about its own middle. This
        // comes last because anything drawn afterwards would be moved and turned too.
        painter.translate(arrow.center());
        painter.rotate(m_angle);
        AppTheme::drawIcon(painter, QRectF(-16, -16, 32, 32), QStringLiteral("expand_more"), Qt::white);
    }

    void enterEvent(QEnterEvent* event) override
    {
        QAbstractButton::enterEvent(event);
        // The highlight depends on underMouse(), so entering and leaving each need a repaint.
        update();
    }

    void leaveEvent(QEvent* event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    QFont m_font;
    bool m_open = false;
    qreal m_angle = 0;
    QVariantAnimation m_turn;
};

// The panel holds the player by reference, so the player has to outlive it; the song is held as
// its own member. build() must come before refresh(), which uses the widgets without checking
// them.
SongSoundPanel::SongSoundPanel(MusicPlayer& music, const Song& song, QWidget* parent, InfoSource source)
    : QWidget(parent), m_music(music), m_song(song), m_source(std::move(source))
{
    setObjectName(QStringLiteral("songSoundPanel"));
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    build();
    refresh();
    // Both signals lead to the same full refresh, as playback changes can alter what is shown as
    // well as sound changes.
    for (const auto changed : {&MusicPlayer::soundChanged, &MusicPlayer::playbackChanged})
        connect(&m_music, changed, this, &SongSoundPanel::refresh);
}

QAbstractButton* SongSoundPanel::header() const
{
    return m_header;
}

QString SongSoundPanel::title() const
{
    return m_header->text();
}

// The gain is in hundredths of a decibel: -420 gives "4.2" with a minus sign before it. The sign
// is chosen after rounding, so -4, which rounds to "0.0", gets none.
QString SongSoundPanel::levelText(const Levelling::Level& level)
{
    switch (level.state) {
    case Levelling::Level::State::off:
        return {};
    case Levelling::Level::State::notYet:
        return QStringLiteral("Not measured yet");
    case Levelling::Level::State::notMeasured:
        return QStringLiteral("Not measured");
    case Levelling::Level::State::levelled:
        break;
    }
    const QString number = QString::number(std::abs(level.gainMb) / 100.0, 'f', 1);
    const bool zero = number == QLatin1String("0.0");
    const QString sign = zero ? QString() : level.gainMb < 0 ? QStringLiteral("\u2212") : QStringLiteral("+");
    return QStringLiteral("Levelled ") + sign + number + QStringLiteral(" dB");
}

QString SongSoundPanel::amplifyText(int mb)
{
    return mb == 0 ? QStringLiteral("Off") : QStringLiteral("+") + decibels(mb) + QStringLiteral(" dB");
}

// The input is in hundredths of a decibel: 350 gives 4, -350 gives -4, and -40 gives 0.
QString SongSoundPanel::decibels(int mb)
{
    // Halves round away from zero; a level that rounds to nothing reads 0, not -0.
    return QString::number(int(std::lround(mb / 100.0)));
}

QString SongSoundPanel::frequencyLabel(int hz)
{
    if (hz < 1000)
        return QString::number(hz);
    if (hz % 1000 == 0)
        return QString::number(hz / 1000) + u'k';
    // Kilohertz that are not whole are rounded to one decimal: 3620 reads 3.6k.
    return QString::number(hz / 1000.0, 'f', 1) + u'k';
}

// Creates the widgets with their places and handlers, but leaves the song's values to refresh().
// The band area stays empty here because the number of bands is not yet known.
void SongSoundPanel::build()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);

    m_header = new SoundPanelHeader(this);
    connect(m_header, &QAbstractButton::clicked, this, [this] { setUnfolded(!m_unfolded); });
    column->addWidget(m_header);

    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(12, 4, 12, 8);
    body->setSpacing(8);
    column->addWidget(m_body);

    m_unsupported = whiteLabel(unsupportedSentence, AppTheme::font(TextStyle::bodyMedium), 0.85, m_body);
    m_unsupported->setWordWrap(true);
    body->addWidget(m_unsupported);

    m_controls = new QWidget(m_body);
    auto* controls = new QVBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(8);
    body->addWidget(m_controls);

    // Amplify.
    auto* amplifyRow = new QHBoxLayout;
    amplifyRow->setSpacing(8);
    amplifyRow->addWidget(new Glyph(QStringLiteral("volume_up"), 24, m_controls));
    amplifyRow->addWidget(whiteLabel(QStringLiteral("Amplify"), AppTheme::font(TextStyle::bodyLarge, 600), 1.0, m_controls));
    m_amplify = new SoundSlider(Qt::Horizontal, 4, m_controls);
    // The range is 0 to 15 dB in hundredths, with steps of 1 dB by key and 3 dB by page.
    m_amplify->setRange(0, 1500);
    m_amplify->setSingleStep(100);
    m_amplify->setPageStep(300);
    m_amplify->setAccessibleName(QStringLiteral("Amplify"));
    m_amplify->setDragLabel([](int mb) { return QStringLiteral("+") + decibels(mb) + QStringLiteral(" dB"); });
    // valueChanged also fires when refresh() sets the slider. Without the check, merely showing a
    // song that follows the global settings would give it settings of its own.
    connect(m_amplify, &QAbstractSlider::valueChanged, this, [this](int mb) {
        if (!m_updating)
            m_music.setSongSound(m_song, mb);
    });
    amplifyRow->addWidget(m_amplify, 1);
    m_amplifyValue = whiteLabel(QString(), AppTheme::font(TextStyle::labelLarge, 600), 1.0, m_controls);
    // The fixed width keeps the slider's length steady while the text changes between "Off" and
    // values such as "+12 dB".
    m_amplifyValue->setFixedWidth(valueWidth);
    m_amplifyValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amplifyRow->addWidget(m_amplifyValue);
    controls->addLayout(amplifyRow);
    // The levelling of the song, which amplify adds to.
    m_level = whiteLabel(QString(), AppTheme::font(TextStyle::bodySmall), 0.7, m_controls);
    m_level->setObjectName(QStringLiteral("levelLine"));
    m_level->setContentsMargins(32, 0, 0, 0);
    controls->addWidget(m_level);

    // The equaliser switch.
    auto* switchRow = new QHBoxLayout;
    auto* switchTexts = new QVBoxLayout;
    switchTexts->setSpacing(2);
    switchTexts->addWidget(whiteLabel(QStringLiteral("Equalizer"), AppTheme::font(TextStyle::bodyLarge, 600), 1.0, m_controls));
    m_switchSubtitle = whiteLabel(QString(), AppTheme::font(TextStyle::bodySmall), 0.7, m_controls);
    switchTexts->addWidget(m_switchSubtitle);
    switchRow->addLayout(switchTexts, 1);
    m_switch = new ZedazSwitch(m_controls);
    m_switch->setAccessibleName(QStringLiteral("Equalizer"));
    // The switch sends the current levels along with its new state, and passes nullopt in the
    // place of amplify.
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) {
        if (!m_updating)
            m_music.setSongSound(m_song, std::nullopt, levels(), on);
    });
    switchRow->addWidget(m_switch, 0, Qt::AlignVCenter);
    controls->addLayout(switchRow);

    // Presets and bands, built when the description arrives.
    m_eqArea = new QWidget(m_controls);
    auto* eq = new QVBoxLayout(m_eqArea);
    eq->setContentsMargins(0, 4, 0, 0);
    eq->setSpacing(8);
    m_pillStrip = new PillStrip(m_eqArea);
    eq->addWidget(m_pillStrip);
    m_bands = new QWidget(m_eqArea);
    m_bands->setFixedHeight(bandsHeight);
    eq->addWidget(m_bands);
    controls->addWidget(m_eqArea);

    // Back to the global settings.
    auto* resetRow = new QHBoxLayout;
    resetRow->addStretch(1);
    // The button is a child of m_body and not of m_controls, so refresh() has to hide it
    // separately when the song's format is not supported.
    m_reset = new MusicButton(MusicButton::Kind::text, QStringLiteral("restart_alt"),
                              QStringLiteral("Use the default settings for this song"), m_body);
    m_reset->setInk(Qt::white);
    connect(m_reset, &QAbstractButton::clicked, this, [this] { m_music.resetSongSound(m_song); });
    resetRow->addWidget(m_reset);
    body->addLayout(resetRow);
}

// Needs m_info to be set and must run only once: it appends to the pill and band lists and gives
// m_bands its layout. askInfo() is the only caller and is itself started once.
void SongSoundPanel::buildBands()
{
    // Presets: one pill per name, then "Flat".
    auto* strip = new QWidget;
    strip->setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const int presetCount = int(m_info->presets.size());
    // The loop runs one turn past the presets to make the "Flat" pill: with 10 presets, 0 to 9 are
    // presets and 10 is flat.
    for (int i = 0; i <= presetCount; ++i) {
        const bool flat = i == presetCount;
        auto* pill = new SoundPill(flat ? QStringLiteral("Flat") : m_info->presets[i], strip);
        // The index and the flat mark are captured by value, so each pill keeps its own. "Flat"
        // writes a zero for each band directly, while a preset's levels must first be fetched from
        // the player.
        connect(pill, &QAbstractButton::clicked, this, [this, i, flat] {
            if (flat)
                m_music.setSongSound(m_song, std::nullopt, QList<int>(m_info->bands.size(), 0));
            else
                applyPreset(i);
        });
        row->addWidget(pill);
        m_pills.append(pill);
    }
    // The scroll area does not resize its content, so the strip has to take its full width before
    // it is handed over. setWidget() then makes the scroll area its owner.
    strip->adjustSize();
    m_pillStrip->setWidget(strip);
    strip->setAutoFillBackground(false); // setWidget() fills it; the panel shows through


    // One column per band: its level in dB, an upright slider and its frequency.
    auto* bands = new QHBoxLayout(m_bands);
    bands->setContentsMargins(0, 0, 0, 0);
    bands->setSpacing(0);
    const QFont small = pixelFont(TextStyle::labelSmall, 500, 10);
    for (int band = 0; band < m_info->bands.size(); ++band) {
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        QLabel* level = whiteLabel(QStringLiteral("0"), small, 0.7, m_bands);
        level->setAlignment(Qt::AlignCenter);
        auto* slider = new SoundSlider(Qt::Vertical, 5, m_bands);
        // The range is set before the handler is connected. Should it push the slider's starting
        // value to a new one, that change is not written as a setting.
        slider->setRange(m_info->minMb, m_info->maxMb);
        slider->setSingleStep(100);
        slider->setPageStep(300);
        const QString frequency = frequencyLabel(m_info->bands[band]);
        slider->setAccessibleName(frequency);
        connect(slider, &QAbstractSlider::valueChanged, this, [this, band](int mb) {
            if (m_updating)
                return;
            // The settings take the levels as a whole list, so the handler starts from the stored
            // ones and replaces a single entry. The bound check covers a list shorter than this
            // band's index.
            QList<int> changed = levels();
            if (band < changed.size())
                changed[band] = mb;
            m_music.setSongSound(m_song, std::nullopt, changed);
        });
        QLabel* label = whiteLabel(frequency, small, 1.0, m_bands);
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(level);
        column->addWidget(slider, 1, Qt::AlignHCenter);
        column->addWidget(label);
        bands->addLayout(column, 1);
        // The slider, level and label lists grow together, so one index means the same band in all
        // three, and refresh() relies on that.
        m_bandSliders.append(slider);
        m_bandLevels.append(level);
        m_bandLabels.append(label);
    }
}

// The song and the player are taken into locals before the first wait, and the panel's members are
// not touched after it. So the panel may close or move to another song meanwhile, and the preset
// still goes to the song that was shown when the pill was tapped.
QCoro::Task<void> SongSoundPanel::applyPreset(int i)
{
    MusicPlayer& music = m_music;
    const Song song = m_song;
    auto asked = music.presetLevels(i);
    const QList<int> preset = co_await std::move(asked);
    // An empty answer leaves the song's settings as they were.
    if (preset.isEmpty())
        co_return;
    auto set = music.setSongSound(song, std::nullopt, preset);
    co_await std::move(set);
}

QCoro::Task<void> SongSoundPanel::askInfo()
{
    // The guarded pointer turns null when the panel is destroyed during the wait, so it has to be
    // checked before any member is used again.
    QPointer<SongSoundPanel> self(this);
    MusicPlayer& music = m_music;
    auto asked = m_source ? m_source(music) : music.equalizerInfo();
    const EqualizerInfo info = co_await std::move(asked);
    if (!self)
        co_return; // the panel is gone: the answer is dropped
    // The order matters: buildBands() reads m_info, and refresh() then fills the new sliders and
    // shows the area. m_ready changes the subtitle from the searching text to the normal one.
    self->m_info = info;
    self->m_ready = true;
    self->buildBands();
    self->refresh();
}

void SongSoundPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_asked) {
        // Set before the request starts, so hiding and showing the panel while the answer is
        // pending does not ask a second time.
        m_asked = true;
        askInfo();
    }
}

void SongSoundPanel::setSong(const Song& song)
{
    // An equal id alone is not enough to return: a song that isSameObject() tells apart from the
    // held one still replaces it and refreshes the panel.
    if (song.id() == m_song.id() && song.isSameObject(m_song))
        return;
    m_song = song;
    refresh();
}

void SongSoundPanel::setUnfolded(bool unfolded)
{
    if (unfolded == m_unfolded)
        return;
    // refresh() reads the new state from m_unfolded, so it is stored first. The signal comes last,
    // when the parts are already shown or hidden for its listeners.
    m_unfolded = unfolded;
    refresh();
    emit unfoldedChanged(unfolded);
}

// Fits the stored levels to the described bands: with five bands and three stored levels the last
// two become 0, and surplus levels are left out. Before the description arrives the list is empty.
QList<int> SongSoundPanel::levels() const
{
    if (!m_info)
        return {};
    const SongSound sound = m_music.sound().soundFor(m_song);
    QList<int> levels;
    levels.reserve(m_info->bands.size());
    for (qsizetype band = 0; band < m_info->bands.size(); ++band)
        levels.append(band < sound.levels.size() ? sound.levels[band] : 0);
    return levels;
}

// Brings the widgets in line with the player's settings and may run at any time after build(). It
// returns early for a folded panel or an unsupported format and leaves the hidden controls with
// old values; setUnfolded(), setSong() and the player's signals run it again.
void SongSoundPanel::refresh()
{
    const SongSound sound = m_music.sound().soundFor(m_song);
    const bool own = m_music.sound().hasOwnSound(m_song);
    m_header->setTitle(own ? titleOwn : titlePlain);
    m_header->setOpen(m_unfolded);
    const bool works = m_music.soundSettingsWorkFor(m_song);
    const bool showBands = m_info && sound.on;
    // All focus moves come before the first setVisible(): once a part is hidden, Qt has already
    // passed the focus on, and keepFocusFrom() skips parts that are not visible.
    keepFocusFrom(m_body, m_unfolded);
    keepFocusFrom(m_controls, works);
    keepFocusFrom(m_reset, works && own);
    keepFocusFrom(m_eqArea, showBands);
    m_body->setVisible(m_unfolded);
    if (!m_unfolded)
        return;

    m_unsupported->setVisible(!works);
    m_controls->setVisible(works);
    m_reset->setVisible(works && own);
    if (!works)
        return;

    // The setValue() calls below fire the handlers at once, and this flag makes them return. It is
    // restored on every way out, including the early return further down.
    const QScopedValueRollback<bool> updating(m_updating, true);
    m_amplify->setValue(sound.amplifyMb);
    setPanelText(m_amplifyValue, amplifyText(sound.amplifyMb));
    const QString level = levelText(m_music.levelling().levelOf(m_song));
    // An empty line is hidden, not just blank, so that it takes no room in the layout.
    m_level->setVisible(!level.isEmpty());
    setPanelText(m_level, level);
    setPanelText(m_switchSubtitle, m_ready ? QStringLiteral("Shape the sound of this song.")
                                               : QStringLiteral("Looking for the phone's equalizer…"));
    // Until the description is there the switch is disabled and shown off, even if the song's
    // equaliser setting is on.
    m_switch->setEnabled(m_info.has_value());
    m_switch->setChecked(sound.on && m_info.has_value());
    m_eqArea->setVisible(showBands);
    if (!showBands)
        return;
    const QList<int> shown = levels();
    // m_info is set before the sliders are built, so the loop is bounded by the number of sliders
    // as well as levels.
    for (qsizetype band = 0; band < shown.size() && band < m_bandSliders.size(); ++band) {
        m_bandSliders[band]->setValue(shown[band]); // the slider keeps it within its range
        setPanelText(m_bandLevels[band], decibels(shown[band]));
    }
}

void SongSoundPanel::keepFocusFrom(QWidget* part, bool staysShown)
{
    // A hidden control hands the focus to the next one, wrapping round to the top of the
    // sheet, which scrolls there. The panel's header keeps it instead, where it was.
    const QWidget* focus = QApplication::focusWidget();
    // The focus moves only if the part is visible now, is about to be hidden, and holds the focus
    // itself or in a descendant. The part is compared separately because isAncestorOf() is false
    // for the widget itself.
    if (staysShown || !part->isVisible() || !focus || (focus != part && !part->isAncestorOf(focus)))
        return;
    m_header->setFocus(Qt::OtherFocusReason);
}

void SongSoundPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 16, 16);
    // Black at 28 per cent, an alpha of 71 out of 255, darkens what lies behind the panel so that
    // the white texts stand out.
    painter.fillPath(box, QColor(0, 0, 0, qRound(0.28 * 255)));
}

} // namespace zedaz
