/*
 * Keeps one volume level, limits it to its range and sends it as a gain to each backend, so a
 * change of backend keeps the loudness.
 */
#include "playback/output_volume.h"

#include "library/setting_codecs.h"
#include "playback/playback_backend.h"

#include <algorithm>

namespace zedaz {

namespace {

const Setting<int, IntCodec> volumeSetting{QStringLiteral("music.volume"), OutputVolume::maxPercent};

} // namespace

OutputVolume::OutputVolume(KeyValueStore& store, QList<PlaybackBackend*> backends, std::function<void()> changed)
    : m_store(store), m_backends(std::move(backends)), m_changed(std::move(changed))
{
}

std::optional<QString> OutputVolume::readSettings()
{
    SettingReader reader(m_store);
    int stored = maxPercent;
    reader.read(volumeSetting, stored, true);
    // A stored number outside the range is cut to it: 250 becomes 100.
    m_percent = std::clamp(stored, 0, maxPercent);
    send();
    return reader.failure();
}

void OutputVolume::set(int percent, bool store)
{
    percent = std::clamp(percent, 0, maxPercent);
    if (percent != m_percent) {
        m_percent = percent;
        send();
        m_changed();
    }
    // Kept apart from the comparison above: a drag's last call often repeats the level already
    // heard, and it must still be written.
    if (store)
        volumeSetting.write(m_store, m_percent);
}

double OutputVolume::gainOf(int percent)
{
    // 50 percent gives 0.5 cubed, a gain of 0.125.
    const double level = std::clamp(percent, 0, maxPercent) / double(maxPercent);
    return level * level * level;
}

void OutputVolume::send()
{
    for (PlaybackBackend* backend : std::as_const(m_backends))
        backend->setVolume(gainOf(m_percent));
}

} // namespace zedaz
