#pragma once
// The records of the music library: one media file (`Song`), the sound settings of a song
// (`SongSound`), the equaliser on offer (`EqualizerInfo`) and the enumerations that the
// screens name (`MusicKind`, `PlayMode`, `SongOrder`). All are values: a copied Song shares
// its data and never changes, so lists of songs can be handed out freely.

#include "sound/song_loudness.h"

#include <QDateTime>
#include <QExplicitlySharedDataPointer>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <optional>

namespace zedaz {

enum class MusicKind { song, sound, video };

enum class PlayMode { inOrder, random, stopAtEnd };
inline constexpr std::array<PlayMode, 3> allPlayModes{PlayMode::inOrder, PlayMode::random, PlayMode::stopAtEnd};
QString label(PlayMode mode);
QString shortLabel(PlayMode mode);
QString description(PlayMode mode);
// The stored name ("inOrder", "random", "stopAtEnd") and its reverse.
QString name(PlayMode mode);
std::optional<PlayMode> playModeNamed(const QString& name);

enum class SongOrder { title, artist, album, added, plays, lastPlayed, year, length, size, folder };
inline constexpr std::array<SongOrder, 10> allSongOrders{
    SongOrder::title, SongOrder::artist, SongOrder::album, SongOrder::added, SongOrder::plays,
    SongOrder::lastPlayed, SongOrder::year, SongOrder::length, SongOrder::size, SongOrder::folder};
QString label(SongOrder order);
QString hint(SongOrder order);
QString plainWord(SongOrder order);
QString reversedWord(SongOrder order);

// Extensions in lower case, without the dot.
const QStringList& audioExtensions();
const QStringList& videoExtensions();
bool isAudioExtension(QStringView lowerExtension);
bool isVideoExtension(QStringView lowerExtension);

// True when some folder of the path, between two separators, names a place where sounds
// live (recordings, voice memos, ringtones, alarms, podcasts, ...), in any letter case.
bool inSoundFolder(QStringView path);

class SongData;
struct SongDetails;
struct SongTags;

class Song {
public:
    // An empty record (no id); real songs come from fromFile.
    Song();
    ~Song();
    Song(const Song&) noexcept;
    Song& operator=(const Song&) noexcept;
    Song(Song&&) noexcept;
    Song& operator=(Song&&) noexcept;

    // Title and artist come from the file name "Artist - Title.ext". The size is read from
    // the file system when there is no uri; a missing file gives 0.
    static Song fromFile(const QString& path, const std::optional<QDateTime>& added = std::nullopt,
                         const QString& uri = QString());
    // As fromFile, with a size already known (the scan reads it with the modification time).
    static Song fromFile(const QString& path, std::optional<qint64> addedMs, qint64 size);
    // As above, with the details of its tags already known (kept from an earlier reading).
    static Song fromFile(const QString& path, std::optional<qint64> addedMs, qint64 size, const SongDetails& details);

    // The same file with the details of its tags: album, track, year and length, and the
    // title and artist where the tags hold them (else those of the file name stay). A new
    // record; this one is unchanged.
    Song withTags(const SongTags& tags) const;
    // As withTags, with details whose texts are shared already.
    Song withDetails(const SongDetails& details) const;
    // The same file with this loudness, its other details kept. A new record.
    Song withLoudness(const SongLoudness& loudness) const;
    // How loud it is, as its tags say or as measured.
    SongLoudness loudness() const;
    // Whether the song carries details read from its tags.
    bool hasTags() const;
    // Whether its tags were looked at, also when they held nothing (so they need no reading).
    bool detailsRead() const;

    bool isNull() const;
    const QString& id() const;
    QString title() const;
    std::optional<QString> artist() const;
    std::optional<QString> album() const;
    std::chrono::milliseconds duration() const;
    std::optional<QDateTime> added() const;
    // Milliseconds since the epoch; 0 when unknown.
    qint64 addedMs() const;
    int track() const;
    int year() const;
    qint64 size() const;
    std::optional<QString> path() const;
    std::optional<QString> uri() const;
    bool isVideo() const;
    // Lower-case extension without the dot; empty when the name has none.
    QString extension() const;

    std::optional<QString> folder() const;
    QString albumOrUnknown() const;
    QString artistOrUnknown() const;
    bool isSound() const;

    // The same song: equal ids.
    bool operator==(const Song& other) const { return id() == other.id(); }
    // The same record object, for the places that compare songs by identity.
    bool isSameObject(const Song& other) const { return d == other.d; }
    const SongData* data() const { return d.data(); }

private:
    explicit Song(SongData* data);
    QExplicitlySharedDataPointer<SongData> d;
};

// Lets go of a long list of songs on a background worker when it is the list's last holder:
// dropping the last references to 100,000 songs visits every song's record, milliseconds
// that the UI thread need not spend. A shared or short list goes at once. Any thread.
void dropInBackground(QList<Song>&& songs);

struct SongSound {
    bool on = false;
    QList<int> levels;
    int amplifyMb = 0;

    // {"on": bool, "l": [int...], "a": int}
    QJsonObject toJson() const;
    // Fails (nullopt) when a value has the wrong type; numbers are truncated to integers.
    static std::optional<SongSound> fromJson(const QJsonObject& json);
    SongSound copyWith(std::optional<int> amplifyMb, std::optional<QList<int>> levels = std::nullopt,
                       std::optional<bool> on = std::nullopt) const;

    bool operator==(const SongSound&) const = default;
};

// A named playlist: song ids in playlist order.
struct Playlist {
    QString name;
    QStringList ids;

    bool operator==(const Playlist&) const = default;
};

struct EqualizerInfo {
    QList<int> bands;
    int minMb = 0;
    int maxMb = 0;
    QStringList presets;

    bool operator==(const EqualizerInfo&) const = default;
};

} // namespace zedaz
