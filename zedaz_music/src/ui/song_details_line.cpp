#include "song_details_line.h"

#include "music_colors.h"
#include "theme.h"

#include <QLocale>
#include <QPainter>

#include <algorithm>

namespace zedaz {

namespace {

constexpr int barHeight = 2;

QFont lineFont()
{
    return AppTheme::font(TextStyle::bodySmall);
}

} // namespace

SongDetailsLine::SongDetailsLine(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("songDetailsLine"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    hide();
}

void SongDetailsLine::setProgress(std::optional<std::pair<int, int>> progress)
{
    if (!progress || progress->second <= 0) {
        m_text.clear();
        hide();
        return;
    }
    // Grouped thousands as the rest of the player's English texts write them.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QString text = QStringLiteral("Reading song details: %1 of %2")
                             .arg(english.toString(progress->first), english.toString(progress->second));
    const double fraction = std::clamp(double(progress->first) / progress->second, 0.0, 1.0);
    if (text != m_text || fraction != m_fraction) {
        m_text = text;
        m_fraction = fraction;
        setAccessibleName(text);
        update();
    }
    show();
}

QSize SongDetailsLine::sizeHint() const
{
    const QFontMetrics metrics(lineFont());
    return {metrics.horizontalAdvance(m_text) + 32, metrics.height() + 4 + barHeight + 6};
}

void SongDetailsLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = MusicColors::scheme();
    const QFontMetrics metrics(lineFont());
    painter.setFont(lineFont());
    painter.setPen(MusicColors::mutedText(scheme));
    const QRect textBox(16, 2, width() - 32, metrics.height());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(m_text, Qt::ElideRight, textBox.width()));
    const QRectF track(16, textBox.bottom() + 4, width() - 32, barHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::withAlpha(QColor(MusicColors::orange), 0.2));
    painter.drawRoundedRect(track, 1, 1);
    painter.setBrush(QColor(MusicColors::orange));
    painter.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * m_fraction, barHeight), 1, 1);
}

} // namespace zedaz
