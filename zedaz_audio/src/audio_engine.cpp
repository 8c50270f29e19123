/*
 * Mixes up to sixteen voices into interleaved stereo, and hands source ownership back and forth
 * between the owning thread and the mixer without a lock. play() fills a free slot and publishes
 * it by setting its state to Active; mix() then reads the voice's source, adds it to the block and
 * marks the voice Finished when it ends. deliverEvents() turns Finished slots back into Free ones
 * and emits the signals, so slots run out unless it keeps being called. The shared_ptrs stay with
 * the owning thread, while the mixer works on raw pointers passed through atomics. init() must
 * come before load() and play().
 */
#include "audio_engine.h"

#include "sdl_output.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace zedaz::audio {

namespace {

constexpr int kBlock = 4096;            // the mixer's largest step
constexpr double kVolumeSeconds = 0.01; // time constant of volume glides
constexpr double kGateSeconds = 0.01;   // length of pause, resume and stop fades

} // namespace

Engine& Engine::instance()
{
    // The object is not deleted, so its destructor does not run at process exit. The first
    // caller's thread becomes the owning thread, because the housekeeping timer belongs to the
    // thread that builds it.
    static Engine* engine = new Engine();
    return *engine;
}

// The voice buffer holds one largest block of stereo, 4096 * 2 floats, and is allocated here so
// that mixing needs no allocation.
Engine::Engine(EngineOptions options, QObject* parent)
    : QObject(parent), m_options(options), m_voiceBuffer(static_cast<std::size_t>(kBlock * 2), 0.0f)
{
    m_housekeeping.setInterval(10);
    connect(&m_housekeeping, &QTimer::timeout, this, &Engine::deliverEvents);
}

// Members are destroyed in reverse order of declaration, and m_output is declared before the
// voices and filters. Left to that order, the callback could still be running while they are torn
// down, so the output goes first.
Engine::~Engine()
{
    m_output.reset(); // waits for a running callback
}

void Engine::init()
{
    if (m_initialised)
        return;
    int rate = m_options.sampleRate;
    if (m_options.output == EngineOptions::Output::Device) {
        auto output = std::make_unique<SdlOutput>();
        // If this throws, m_output and m_initialised are still unset, so init() can be called
        // again.
        output->open(m_options.sampleRate, m_options.channels, m_options.bufferFrames,
                     [this](float* out, int frames) { deviceRender(out, frames); });
        // The device may run at another rate than the one asked for. Sources, filters and fades go
        // by the rate taken here.
        rate = output->sampleRate();
        m_output = std::move(output);
    }
    m_rate = rate;
    // The filters must be prepared before start(), since callbacks may run them from then on.
    m_equalizer.prepare(rate, 2);
    m_limiter.prepare(rate, 2);
    m_initialised = true;
    if (m_output)
        m_output->start();
    if (QCoreApplication::instance()) // without one, the owner calls deliverEvents()
        m_housekeeping.start();
}

int Engine::outputChannels() const
{
    return m_output ? m_output->channels() : 2;
}

int Engine::bufferFrames() const
{
    return m_output ? m_output->bufferFrames() : m_options.bufferFrames;
}

unsigned short Engine::outputFormat() const
{
    return m_output ? m_output->format() : 0;
}

std::shared_ptr<Source> Engine::load(const QString& path, LoadMode mode) const
{
    if (!m_initialised)
        throw EngineError("audio engine used before start-up");
    return Source::open(path, mode, m_rate);
}

Engine::Voice* Engine::find(VoiceHandle handle) const
{
    if (handle == 0)
        return nullptr;
    // Matching on the handle as well as the state keeps an old handle from reaching a later voice
    // in the same slot.
    for (Voice& voice : m_voices) {
        if (voice.state.load(std::memory_order_acquire) != Voice::Free && voice.handle.load() == handle)
            return &voice;
    }
    return nullptr;
}

void Engine::checkPlayable(const std::shared_ptr<Source>& source) const
{
    if (!m_initialised)
        throw EngineError("audio engine used before start-up");
    if (!source)
        throw EngineError("no source to play");
    // The mixer does not resample, so a source made for 48000 Hz would play slow and low in a
    // 44100 Hz engine. The rate is the one thing compared: a source from another engine with the
    // same rate passes.
    if (source->outputRate() != m_rate)
        throw EngineError("source was loaded for another engine");
}

VoiceHandle Engine::play(const std::shared_ptr<Source>& source, float volume, bool paused)
{
    checkPlayable(source);
    auto free = std::find_if(m_voices.begin(), m_voices.end(),
                             [](const Voice& v) { return v.state.load() == Voice::Free; });
    if (free == m_voices.end())
        throw EngineError("every voice is busy");
    // The exchange tests and claims in one step. It comes after the search for a slot, so failing
    // with every voice busy leaves the source unclaimed.
    if (source->claimed.exchange(true))
        throw EngineError("source is already playing");

    if (++m_lastHandle == 0) // 2^32 plays later; handles still never repeat while one lives
        ++m_lastHandle;
    Voice& voice = *free;
    voice.owner = source;
    voice.source = source.get();
    voice.handle.store(m_lastHandle);
    voice.volume.store(volume);
    voice.volumeNow = volume;
    voice.paused.store(paused);
    // A voice started unpaused begins at full gate, without a fade-in. One started paused begins
    // closed and fades in when resumed.
    voice.gate = paused ? 0.0f : 1.0f;
    voice.endedByItself.store(false);
    voice.stopRequested = false;
    voice.next.store(nullptr);
    voice.nextOwner.reset();
    // The join count runs on from the slot's earlier voices; copying it here keeps an old join
    // from being reported for the new voice.
    voice.joinsSeen = voice.joins.load();
    voice.joinUnreported = false;
    // Must come last: the release store makes the plain fields above visible to the mixer, which
    // reads the state with acquire before touching them.
    voice.state.store(Voice::Active, std::memory_order_release);
    return m_lastHandle;
}

bool Engine::queueNext(VoiceHandle handle, const std::shared_ptr<Source>& source)
{
    checkPlayable(source);
    if (!isValidVoiceHandle(handle))
        return false;
    Voice& voice = *find(handle);
    settleJoin(voice);
    cancelNext(handle);
    // Taking back the earlier queued source also dropped its claim, so the same source can be
    // queued again. If this throws, the earlier one is no longer queued.
    if (source->claimed.exchange(true))
        throw EngineError("source is already playing");
    voice.nextOwner = source;
    voice.next.store(source.get(), std::memory_order_release);
    return true;
}

bool Engine::cancelNext(VoiceHandle handle)
{
    Voice* voice = find(handle);
    if (!voice)
        return false;
    // The mixer takes the pointer with the same kind of exchange, so just one side gets it.
    // Getting it here means the mixer cannot go on into the source, and its owner may be dropped.
    if (!voice->next.exchange(nullptr, std::memory_order_acq_rel))
        return false; // none queued, or the mixer took it (the join is settled later)
    voice->nextOwner->claimed.store(false);
    voice->nextOwner.reset();
    return true;
}

void Engine::settleJoin(Voice& voice) const
{
    // Pairs with the release increment in join(). Once the new count is seen, the mixer has
    // already switched to the next source, so the one it left can be let go.
    const std::uint32_t joins = voice.joins.load(std::memory_order_acquire);
    if (joins == voice.joinsSeen)
        return;
    voice.joinsSeen = joins;
    voice.joinUnreported = true;
    if (voice.nextOwner) {
        voice.owner->claimed.store(false);
        voice.owner = std::move(voice.nextOwner); // the source it left is freed here, not in the mixer
        voice.nextOwner.reset();
    }
}

bool Engine::isValidVoiceHandle(VoiceHandle handle) const
{
    const Voice* voice = find(handle);
    // A voice that ran out is invalid as soon as the mixer marks it Finished, even before
    // voiceEnded is emitted.
    return voice && !voice->stopRequested && voice->state.load(std::memory_order_acquire) == Voice::Active;
}

void Engine::setVolume(VoiceHandle handle, float volume)
{
    if (isValidVoiceHandle(handle))
        find(handle)->volume.store(volume, std::memory_order_relaxed);
}

void Engine::setPause(VoiceHandle handle, bool paused)
{
    if (isValidVoiceHandle(handle))
        find(handle)->paused.store(paused, std::memory_order_relaxed);
}

void Engine::seek(VoiceHandle handle, double seconds)
{
    if (!isValidVoiceHandle(handle))
        return;
    Voice& voice = *find(handle);
    // After a join, owner is still the source just left until it is settled; without this the seek
    // would go to that one.
    settleJoin(voice);
    voice.owner->seek(std::max(0.0, seconds));
}

double Engine::position(VoiceHandle handle) const
{
    if (!isValidVoiceHandle(handle))
        return 0.0;
    Voice& voice = *find(handle);
    settleJoin(voice);
    return voice.owner->position();
}

// With a device, the mixer closes the gate and then marks the voice Finished; offline, the voice
// ends at once without a fade. In both cases the slot and the source's claim are given back by
// deliverEvents().
void Engine::stop(VoiceHandle handle)
{
    Voice* voice = find(handle);
    if (!voice || voice->stopRequested)
        return;
    cancelNext(handle);
    voice->stopRequested = true;
    if (!m_output) {
        // Offline, the mixer only runs inside render() on this thread.
        voice->state.store(Voice::Finished, std::memory_order_release);
        return;
    }
    int expected = Voice::Active;
    // The mixer may have finished the voice in the meantime. The exchange then fails and leaves it
    // Finished, where a plain store would put it back into mixing.
    voice->state.compare_exchange_strong(expected, Voice::Stopping, std::memory_order_acq_rel);
}

bool Engine::isReleased(VoiceHandle handle) const
{
    // A handle that is not found counts as released, because its slot was already freed or it
    // never named a voice.
    const Voice* voice = find(handle);
    if (!voice)
        return true;
    const int state = voice->state.load(std::memory_order_acquire);
    return state == Voice::Finished || state == Voice::Free;
}

void Engine::deliverEvents()
{
    std::array<VoiceHandle, kMaxVoices> ended{};
    std::array<VoiceHandle, kMaxVoices> joined{};
    int count = 0;
    int joinCount = 0;
    for (Voice& voice : m_voices) {
        // The state is read before the join is settled. If it is Finished, the mixer has made its
        // last join, so settleJoin() sees the final count and the right source is released below.
        const int state = voice.state.load(std::memory_order_acquire);
        if (state == Voice::Free)
            continue;
        settleJoin(voice);
        if (voice.joinUnreported) {
            voice.joinUnreported = false;
            if (!voice.stopRequested)
                joined[static_cast<std::size_t>(joinCount++)] = voice.handle.load();
        }
        if (state != Voice::Finished)
            continue;
        const VoiceHandle handle = voice.handle.load();
        if (voice.endedByItself.load() && !voice.stopRequested)
            ended[static_cast<std::size_t>(count++)] = handle;
        voice.owner->claimed.store(false);
        voice.owner.reset();
        // A source queued just as the mixer finished the voice is still here. Its claim must be
        // dropped too, or it could not be played again.
        if (voice.next.exchange(nullptr))
            voice.nextOwner->claimed.store(false);
        voice.nextOwner.reset();
        voice.source = nullptr;
        voice.handle.store(0);
        voice.stopRequested = false;
        // Freed last, once the slot is empty.
        voice.state.store(Voice::Free, std::memory_order_release);
    }
    // Signals go out after the loop, when the slots are consistent again, so a connected slot may
    // call play() or stop() directly. A voice adds at most one entry to each array.
    for (int i = 0; i < joinCount; ++i)
        emit voiceJoined(joined[static_cast<std::size_t>(i)]);
    for (int i = 0; i < count; ++i)
        emit voiceEnded(ended[static_cast<std::size_t>(i)]);
}

void Engine::render(float* out, int frames) noexcept
{
    // Mixing here as well would run the voices from two threads at once, so the caller gets
    // silence.
    if (m_output) { // the device owns the mixer
        std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * 2, 0.0f);
        return;
    }
    mix(out, frames);
}

void Engine::deviceRender(float* out, int frames) noexcept
{
    const auto start = std::chrono::steady_clock::now();
    const std::uint32_t joins = m_joinsMixed;
    mix(out, frames);
    const std::chrono::duration<float, std::micro> spent = std::chrono::steady_clock::now() - start;
    const std::uint64_t n = m_callbackCount.fetch_add(1, std::memory_order_relaxed);
    // The array is a ring: with 4096 slots, callback number 4096 (counted from 0) overwrites slot
    // 0.
    m_callbackTimes[n % m_callbackTimes.size()].store(spent.count(), std::memory_order_relaxed);
    if (m_joinsMixed != joins) {
        const std::uint64_t j = m_jointCount.fetch_add(1, std::memory_order_relaxed);
        m_jointTimes[j % m_jointTimes.size()].store(spent.count(), std::memory_order_relaxed);
    }
}

std::vector<float> Engine::jointCallbackMicroseconds() const
{
    const std::uint64_t n = std::min<std::uint64_t>(m_jointCount.load(), m_jointTimes.size());
    std::vector<float> times;
    for (std::uint64_t i = 0; i < n; ++i)
        times.push_back(m_jointTimes[static_cast<std::size_t>(i)].load(std::memory_order_relaxed));
    return times;
}

// Values come in slot order, so once the ring has wrapped, the first is not necessarily the
// oldest.
std::vector<float> Engine::callbackMicroseconds() const
{
    const std::uint64_t n = std::min<std::uint64_t>(m_callbackCount.load(), m_callbackTimes.size());
    std::vector<float> times;
    times.reserve(static_cast<std::size_t>(n));
    for (std::uint64_t i = 0; i < n; ++i)
        times.push_back(m_callbackTimes[static_cast<std::size_t>(i)].load(std::memory_order_relaxed));
    return times;
}

// The buffer is cleared first because voices add to it. Say 10000 frames are wanted and a voice
// with a queued source has 300 left: the first step is cut to 300 frames, the next finds none
// left, joins and goes on with up to 4096. A step is at least one frame long, so the loop ends.
void Engine::mix(float* out, int frames) noexcept
{
    std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * 2, 0.0f);
    for (int done = 0; done < frames;) {
        int n = std::min(kBlock, frames - done);
        // A block ends at a voice's joint, so the next source's sound starts at its first frame.
        for (Voice& voice : m_voices)
            n = untilJoint(voice, n);
        float* block = out + static_cast<std::ptrdiff_t>(done) * 2;
        for (Voice& voice : m_voices)
            mixVoice(voice, block, n);
        if (m_equalizerActive.load(std::memory_order_relaxed))
            m_equalizer.process(block, n);
        if (m_limiterActive.load(std::memory_order_relaxed))
            m_limiter.process(block, n);
        applyOutputGain(block, n);
        done += n;
    }
}

void Engine::applyOutputGain(float* out, int frames) noexcept
{
    const float target = m_outputGain.load(std::memory_order_relaxed);
    if (m_outputGainNow == target) {
        if (target != 1.0f)
            for (int i = 0; i < 2 * frames; ++i)
                out[i] *= target;
        return;
    }
    // Glides to the new gain as the voices' volumes do, so a change never clicks.
    const float step = static_cast<float>(1.0 - std::exp(-1.0 / (kVolumeSeconds * m_rate)));
    // At 44100 Hz the time constant is 441 frames, so a frame closes about 1/441 of the remaining
    // distance and 441 frames about 63 % of it. The current gain is a member, so a glide carries
    // on across blocks.
    for (int i = 0; i < frames; ++i) {
        if (m_outputGainNow != target) {
            m_outputGainNow += (target - m_outputGainNow) * step;
            if (std::abs(target - m_outputGainNow) < 1e-5f)
                m_outputGainNow = target;
        }
        out[2 * i] *= m_outputGainNow;
        out[2 * i + 1] *= m_outputGainNow;
    }
}

int Engine::untilJoint(Voice& voice, int frames) noexcept
{
    if (voice.state.load(std::memory_order_acquire) != Voice::Active || !voice.next.load(std::memory_order_acquire))
        return frames;
    Source& source = *voice.source;
    // Waiting until the frames are there or decoding has ended means a shorter remainder is known
    // exactly, so the joint falls on the right frame.
    if (!m_output && m_options.waitForStreams)
        source.waitForFrames(static_cast<std::size_t>(frames), 5000);
    // Until the decoder reaches the end this is SIZE_MAX, and the minimum below leaves the block
    // uncut.
    const std::size_t left = source.framesLeft();
    if (left == 0) {
        join(voice);
        return frames;
    }
    return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(frames), left));
}

void Engine::join(Voice& voice) noexcept
{
    Source* next = voice.next.exchange(nullptr, std::memory_order_acq_rel);
    if (!next)
        return; // taken back just now
    voice.source = next;
    if (const std::optional<SourceSound>& sound = next->sound()) {
        // Target and current volume are set together, so the new source starts at its own level
        // instead of gliding from the old one.
        voice.volume.store(sound->volume, std::memory_order_relaxed);
        voice.volumeNow = sound->volume;
        if (sound->bandCount > 0)
            m_equalizer.snapGains(sound->gains.data(), sound->bandCount);
    }
    // Counted after voice.source has changed: the release tells settleJoin() that the old source
    // is no longer in use.
    voice.joins.fetch_add(1, std::memory_order_release);
    ++m_joinsMixed;
}

void Engine::mixVoice(Voice& voice, float* out, int frames) noexcept
{
    const int state = voice.state.load(std::memory_order_acquire);
    if (state != Voice::Active && state != Voice::Stopping)
        return;
    const bool stopping = state == Voice::Stopping;
    const float gateTarget = stopping || voice.paused.load(std::memory_order_relaxed) ? 0.0f : 1.0f;
    // With the gate closed nothing is read, so a paused source keeps its place and resumes from
    // there.
    if (gateTarget == 0.0f && voice.gate == 0.0f) {
        if (stopping)
            voice.state.store(Voice::Finished, std::memory_order_release);
        return;
    }

    const float gateStep = static_cast<float>(1.0 / (kGateSeconds * m_rate));
    // A fade-out consumes only the frames it plays.
    const int wanted = gateTarget == 0.0f ? std::min(frames, static_cast<int>(std::ceil(voice.gate / gateStep))) : frames;
    Source& source = *voice.source;
    if (!m_output && m_options.waitForStreams)
        source.waitForFrames(static_cast<std::size_t>(wanted), 5000);
    // Fewer frames than wanted can mean a pending seek or a decoder that is behind, not just the
    // end, hence the drained() checks below.
    const int got = static_cast<int>(source.read(m_voiceBuffer.data(), static_cast<std::size_t>(wanted)));

    const float target = voice.volume.load(std::memory_order_relaxed);
    const float volumeStep = static_cast<float>(1.0 - std::exp(-1.0 / (kVolumeSeconds * m_rate)));
    const float* in = m_voiceBuffer.data();
    if (voice.volumeNow == target && voice.gate == gateTarget) {
        const float gain = target * voice.gate;
        for (int i = 0; i < 2 * got; ++i)
            out[i] += in[i] * gain;
    } else {
        for (int i = 0; i < got; ++i) {
            if (voice.volumeNow != target) {
                voice.volumeNow += (target - voice.volumeNow) * volumeStep;
                if (std::abs(target - voice.volumeNow) < 1e-5f)
                    voice.volumeNow = target;
            }
            // Clamping makes the gate land on exactly 0 or 1, which the equality tests on it rely
            // on.
            if (voice.gate != gateTarget)
                voice.gate = gateTarget > voice.gate ? std::min(1.0f, voice.gate + gateStep)
                                                     : std::max(0.0f, voice.gate - gateStep);
            const float gain = voice.volumeNow * voice.gate;
            out[2 * i] += in[2 * i] * gain;
            out[2 * i + 1] += in[2 * i + 1] * gain;
        }
    }

    if (stopping) {
        // A drained source has no frames left to move the gate, so the voice must end here without
        // waiting for it to close.
        if (voice.gate == 0.0f || (got < wanted && source.drained()))
            voice.state.store(Voice::Finished, std::memory_order_release);
        return;
    }
    // With a source queued the voice stays Active, and untilJoint() joins it at the next block.
    if (got < wanted && source.drained() && !voice.next.load(std::memory_order_acquire)) {
        // Set before the state changes, so deliverEvents() sees it once it reads Finished. If
        // stop() has already moved the voice to Stopping, the exchange fails and the stopping
        // branch finishes it later.
        voice.endedByItself.store(true, std::memory_order_relaxed);
        int expected = Voice::Active;
        voice.state.compare_exchange_strong(expected, Voice::Finished, std::memory_order_acq_rel);
    }
}

} // namespace zedaz::audio
