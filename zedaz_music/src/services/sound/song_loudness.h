#pragma once
// How loud a song is: as its tags say (ReplayGain 2 values, or the R128 gains of an Opus
// file) or as measured by EBU R 128. Kept with the song's details and in the tag cache, so it
// is small: levels in hundredths of a decibel (LUFS for loudness, dBFS for peaks). Any thread.

#include <QString>
#include <QtGlobal>

#include <limits>
#include <optional>

namespace zedaz {

struct SongLoudness {
    static constexpr qint16 none = std::numeric_limits<qint16>::min();
    // Levels are kept within these bounds (hundredths of a decibel).
    static constexpr int lowest = -9900;
    static constexpr int highest = 2000;

    enum class Source : quint8 {
        unknown,  // not looked at yet (also every song of a cache written before loudness was kept)
        untagged, // the tags hold no values: to be measured
        tags,     // from the tags
        measured, // measured from the decoded sound
        failed,   // the file could not be measured; it is tried again once it changes
    };

    // Eight bytes, so that a song's details stay within their block. An album's peak is not
    // kept: the peak that bounds a song's gain is the song's own, in either mode.
    qint16 track = none;     // integrated loudness of the song, LUFS × 100
    qint16 trackPeak = none; // its peak, dBFS × 100 (true peak when measured)
    qint16 album = none;     // the album's loudness, from the tags only
    Source source = Source::unknown;

    bool known() const { return track != none; }
    // Whether it tells anything worth keeping with a song: a value, or that measuring failed.
    bool worthKeeping() const
    {
        return known() || album != none || source == Source::measured || source == Source::failed
            || source == Source::tags;
    }
    bool operator==(const SongLoudness&) const = default;

    // A level in decibels as kept (rounded to hundredths, clamped); none for a value that is
    // not a number.
    static qint16 level(double decibels);
    static std::optional<double> decibels(qint16 level)
    {
        return level == none ? std::nullopt : std::optional<double>(level / 100.0);
    }
};

// ReplayGain 2 takes -18 LUFS as its reference: a gain of g dB means a loudness of -18 - g.
inline constexpr double replayGainReference = -18.0;
// Opus's R128 gains are relative to -23 LUFS.
inline constexpr double r128Reference = -23.0;

// A ReplayGain gain text ("-7.03 dB", "+2,5 dB", "3.1") in dB; none when it holds no number.
std::optional<double> replayGainDecibels(const QString& text);
// A ReplayGain peak text (linear, 1.0 is full scale) in dBFS; none when it holds no positive
// number.
std::optional<double> replayGainPeakDecibels(const QString& text);
// An R128 gain text (a whole number in Q7.8, 256 to the dB) in dB; none when it is not one.
std::optional<double> r128GainDecibels(const QString& text);

} // namespace zedaz
