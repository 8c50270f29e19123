/*
 * Holds what is common to all players: sorting an address into a kind of source, the one
 * process-wide factory that install() sets and create() calls, and the value with its change
 * signal.
 */
#include "video_player.h"

#include <utility>

namespace zedaz {

namespace {

VideoPlayer::Factory& factory()
{
    static VideoPlayer::Factory installed;
    return installed;
}

} // namespace

VideoSource VideoSource::fromAddress(const QString& address)
{
    // The short prefix covers https as well.
    if (address.startsWith(QLatin1String("blob:")) || address.startsWith(QLatin1String("http")))
        return network(address);
    if (address.startsWith(QLatin1String("content:")))
        return content(address);
    return file(address);
}

std::unique_ptr<VideoPlayer> VideoPlayer::create(const VideoSource& source)
{
    return factory() ? factory()(source) : nullptr;
}

void VideoPlayer::install(Factory make)
{
    factory() = std::move(make);
}

VideoPlayer::VideoPlayer(VideoSource source, QObject* parent)
    : QObject(parent), m_source(std::move(source))
{
}

void VideoPlayer::setValue(const VideoValue& value)
{
    if (value == m_value)
        return;
    m_value = value;
    // Comes after the assignment, so listeners calling value() see the new state.
    Q_EMIT changed();
}

} // namespace zedaz
