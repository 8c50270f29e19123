#include "sound/song_loudness.h"

#include <algorithm>
#include <cmath>

namespace zedaz {

namespace {

// The number at the start of a tag text, with a decimal point or comma and an optional unit.
std::optional<double> tagNumber(const QString& text, bool unitAllowed)
{
    QString number = text.trimmed();
    if (unitAllowed && number.endsWith(QLatin1String("db"), Qt::CaseInsensitive))
        number = number.chopped(2).trimmed();
    number.replace(QChar(0x2212), u'-'); // a typographic minus
    number.replace(u',', u'.');
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

qint16 SongLoudness::level(double decibels)
{
    if (std::isnan(decibels))
        return none;
    return static_cast<qint16>(std::lround(std::clamp(decibels * 100.0, double(lowest), double(highest))));
}

std::optional<double> replayGainDecibels(const QString& text)
{
    const std::optional<double> gain = tagNumber(text, true);
    // No real gain is this large; such a text is damaged.
    if (!gain || std::abs(*gain) > 99.0)
        return std::nullopt;
    return gain;
}

std::optional<double> replayGainPeakDecibels(const QString& text)
{
    const std::optional<double> peak = tagNumber(text, false);
    if (!peak || *peak <= 0.0 || *peak > 1000.0)
        return std::nullopt;
    return 20.0 * std::log10(*peak);
}

std::optional<double> r128GainDecibels(const QString& text)
{
    bool ok = false;
    const int q78 = text.trimmed().toInt(&ok);
    if (!ok || q78 < -32768 || q78 > 32767)
        return std::nullopt;
    return q78 / 256.0;
}

} // namespace zedaz
