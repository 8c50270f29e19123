/*
 * Turns a file path into a song record that later steps copy rather than change, and answers
 * questions about it. parse splits the path once into offsets; the fromFile functions add time,
 * size and tag details; the accessors then prefer a tag's value and fall back to the file name's.
 * New details go through setDetails on a fresh copy, so holders of the earlier record see no
 * change. Tag texts and the blocks for rare fields come from stores kept for the whole run. The
 * remaining functions name play modes and sort orders, classify extensions and convert sound
 * settings to and from JSON.
 */
#include "library/song.h"
#include "details/tag_reader.h"
#include "library/music_json.h"
#include "library/song_data.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QMutex>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_set>

namespace zedaz {

// On a 64-bit build the count and ranks take 24 bytes, the text 24, the pointer 8, size and time
// 16, the three offsets 12 and the flags 3: 87, padded to 88. One more flag fits; anything larger
// breaks this check.
static_assert(sizeof(SongData) <= 88, "a song's data fits a 96-byte heap block");
// Three pointers take 24 bytes on a 64-bit build and the three numbers 8, which leaves 8 for the
// loudness.
static_assert(sizeof(SongDetails) <= 40, "a song's details with its loudness stay small");

namespace {

bool isSeparator(QChar c)
{
    // Both kinds count on every platform, so parse and inSoundFolder cut a path at the same
    // places.
    return c == u'/' || c == u'\\';
}

// The folder names of the sound-folder rule, as whole lower-case ASCII names.
bool isSoundFolderName(QLatin1StringView name)
{
    // These spell out the fixed alternatives of soundFolderExpression. A name added here must be
    // added there too, or ASCII and other folder names follow different rules. "voice " with its
    // trailing space is there because the expression makes the space and the word after it
    // optional separately.
    static const QLatin1StringView names[] = {
        QLatin1StringView("recording"), QLatin1StringView("recordings"),
        QLatin1StringView("voice"), QLatin1StringView("voice "),
        QLatin1StringView("voicerecorder"), QLatin1StringView("voice recorder"),
        QLatin1StringView("voicememo"), QLatin1StringView("voice memo"),
        QLatin1StringView("voicememos"), QLatin1StringView("voice memos"),
        QLatin1StringView("voicenote"), QLatin1StringView("voice note"),
        QLatin1StringView("voicenotes"), QLatin1StringView("voice notes"),
        QLatin1StringView("soundrecorder"), QLatin1StringView("sound recorder"),
        QLatin1StringView("callrecording"), QLatin1StringView("call recording"),
        QLatin1StringView("callrecordings"), QLatin1StringView("call recordings"),
        QLatin1StringView("ringtone"), QLatin1StringView("ringtones"),
        QLatin1StringView("notification"), QLatin1StringView("notifications"),
        QLatin1StringView("alarm"), QLatin1StringView("alarms"),
        QLatin1StringView("podcast"), QLatin1StringView("podcasts"),
        QLatin1StringView("audiobook"), QLatin1StringView("audiobooks"),
        QLatin1StringView("telegram audio"),
    };
    for (const auto& candidate : names) {
        if (name == candidate)
            return true;
    }
    // The one open-ended name: anything may stand between the two words, as in "whatsapp business
    // audio". 13 is the 8 letters of the first word plus the 5 of the second.
    return name.size() >= 13 && name.startsWith(QLatin1StringView("whatsapp"))
        && name.endsWith(QLatin1StringView("audio"));
}

// The rule as one expression; used for folder names outside ASCII, where case-insensitive
// matching follows Unicode rules that the table above does not model.
const QRegularExpression& soundFolderExpression()
{
    // The separators are part of the pattern, so that "my recordings" does not match through its
    // ending. Callers with a bare folder name must therefore put a separator on both sides.
    static const QRegularExpression expression(
        QStringLiteral(R"([\\/](recordings?|voice ?(recorder|memos?|notes?)?|sound ?recorder|call ?recordings?|whatsapp[^\\/]*audio|ringtones?|notifications?|alarms?|podcasts?|audiobooks?|telegram audio)[\\/])"),
        QRegularExpression::CaseInsensitiveOption);
    return expression;
}

// Decides for one folder name, without its separators. Plain ASCII names are lowered into a stack
// buffer and looked up in the table, which spares a string and an expression match for nearly
// every folder of a scan.
bool isSoundFolderComponent(QStringView component)
{
    // Every name of the rule has at least five letters, and case-insensitive matching pairs
    // one character with one character.
    if (component.size() < 5)
        return false;
    // Longer names would overrun the buffer below, and the open-ended WhatsApp rule can still
    // match them, so they go to the expression instead of being refused.
    if (component.size() > 255)
        return soundFolderExpression().match(
            QStringLiteral("/") + component.toString() + QStringLiteral("/")).hasMatch();
    char lower[256];
    for (qsizetype i = 0; i < component.size(); ++i) {
        const char16_t c = component[i].unicode();
        // The first character outside ASCII sends the whole name to the expression; what was
        // lowered so far is dropped.
        if (c >= 0x80)
            return soundFolderExpression().match(
                QStringLiteral("/") + component.toString() + QStringLiteral("/")).hasMatch();
        lower[i] = static_cast<char>(c >= u'A' && c <= u'Z' ? c + 32 : c);
    }
    return isSoundFolderName(QLatin1StringView(lower, component.size()));
}

// The one record behind every default-made Song. The extra reference taken here keeps its count
// from reaching zero, so no Song going away deletes it. It is shared, so nothing may write to its
// fields.
const SongData& emptyData()
{
    static const SongData* data = [] {
        auto* d = new SongData;
        d->ref.ref(); // never freed
        return d;
    }();
    return *data;
}

// Makes a record with a reference count of zero; the caller must hand it to a Song, which takes
// the first reference. For "/m/Abba - Waterloo.mp3" nameStart is 3, artistLength 4 and
// extensionStart 19, so the title runs from 3 + 4 + 3 = 10 up to the dot at 18.
SongData* parse(const QString& path)
{
    auto* d = new SongData;
    d->text = path;
    qsizetype nameStart = 0;
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (isSeparator(path[i])) {
            nameStart = i + 1;
            break;
        }
    }
    const QStringView name = QStringView(path).mid(nameStart);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at the very start of the name, as in ".hidden", begins no extension; the whole name is
    // then the title.
    const qsizetype baseLength = dot >= 1 ? dot : name.size();
    if (dot >= 1)
        d->extensionStart = static_cast<qint32>(nameStart + dot + 1);
    // Only the part before the extension is searched, and the first " - " wins: "A - B - C.mp3"
    // has artist "A" and title "B - C". A name that starts with " - " gets no artist, since the
    // artist would be empty.
    const qsizetype dash = name.first(baseLength).indexOf(u" - ");
    d->nameStart = static_cast<qint32>(nameStart);
    if (dash >= 1)
        d->artistLength = static_cast<qint32>(dash);
    if (d->extensionStart >= 0) {
        const QString extension = QStringView(path).mid(d->extensionStart).toString().toLower();
        d->isVideo = isVideoExtension(extension);
    }
    // Worked out once here and kept as a flag, so that isSound needs no walk through the path.
    d->inSoundFolder = inSoundFolder(path);
    return d;
}

} // namespace

QString label(PlayMode mode)
{
    switch (mode) {
    case PlayMode::inOrder: return QStringLiteral("Next song, never stop");
    case PlayMode::random: return QStringLiteral("Random song, never stop");
    case PlayMode::stopAtEnd: return QStringLiteral("Stop at end of queue");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new mode is left out.
    return {};
}

QString shortLabel(PlayMode mode)
{
    switch (mode) {
    case PlayMode::inOrder: return QStringLiteral("Never stop");
    case PlayMode::random: return QStringLiteral("Random");
    case PlayMode::stopAtEnd: return QStringLiteral("Stop at end");
    }
    return {};
}

QString description(PlayMode mode)
{
    switch (mode) {
    case PlayMode::inOrder: return QStringLiteral("Plays the queue in order, then starts it again");
    case PlayMode::random: return QStringLiteral("Picks a random song from the queue each time");
    case PlayMode::stopAtEnd: return QStringLiteral("Plays the queue in order and stops after the last song");
    }
    return {};
}

// These words are stored, unlike the labels above: changing one makes playModeNamed miss values
// saved earlier.
QString name(PlayMode mode)
{
    switch (mode) {
    case PlayMode::inOrder: return QStringLiteral("inOrder");
    case PlayMode::random: return QStringLiteral("random");
    case PlayMode::stopAtEnd: return QStringLiteral("stopAtEnd");
    }
    return {};
}

// Goes through name() for each mode, so the two directions cannot drift apart. Letter case counts:
// "Random" gives nullopt. A new mode must also join allPlayModes to be found.
std::optional<PlayMode> playModeNamed(const QString& text)
{
    for (PlayMode mode : allPlayModes) {
        if (name(mode) == text)
            return mode;
    }
    return std::nullopt;
}

QString label(SongOrder order)
{
    switch (order) {
    case SongOrder::title: return QStringLiteral("Song name");
    case SongOrder::artist: return QStringLiteral("Artist");
    case SongOrder::album: return QStringLiteral("Album");
    case SongOrder::added: return QStringLiteral("Download date");
    case SongOrder::plays: return QStringLiteral("Times played");
    case SongOrder::lastPlayed: return QStringLiteral("Last played");
    case SongOrder::year: return QStringLiteral("Release date");
    case SongOrder::length: return QStringLiteral("Length");
    case SongOrder::size: return QStringLiteral("File size");
    case SongOrder::folder: return QStringLiteral("Folder");
    }
    return {};
}

QString hint(SongOrder order)
{
    switch (order) {
    case SongOrder::title: return QStringLiteral("A to Z");
    case SongOrder::artist: return QStringLiteral("A to Z, then song name");
    case SongOrder::album: return QStringLiteral("A to Z, in track order");
    case SongOrder::added: return QStringLiteral("Newest first");
    case SongOrder::plays: return QStringLiteral("Most played first");
    case SongOrder::lastPlayed: return QStringLiteral("Most recently played first");
    case SongOrder::year: return QStringLiteral("Newest first");
    case SongOrder::length: return QStringLiteral("Longest first");
    case SongOrder::size: return QStringLiteral("Largest first");
    case SongOrder::folder: return QStringLiteral("A to Z, then song name");
    }
    return {};
}

QString plainWord(SongOrder order)
{
    // The cases pair with those of reversedWord: one order must give opposite words in the two, as
    // "Longest" and "Shortest" for length.
    switch (order) {
    case SongOrder::title:
    case SongOrder::artist:
    case SongOrder::album:
    case SongOrder::folder: return QStringLiteral("A \u2192 Z");
    case SongOrder::added:
    case SongOrder::year: return QStringLiteral("Newest");
    case SongOrder::plays: return QStringLiteral("Most");
    case SongOrder::lastPlayed: return QStringLiteral("Recent");
    case SongOrder::length: return QStringLiteral("Longest");
    case SongOrder::size: return QStringLiteral("Largest");
    }
    return {};
}

QString reversedWord(SongOrder order)
{
    switch (order) {
    case SongOrder::title:
    case SongOrder::artist:
    case SongOrder::album:
    case SongOrder::folder: return QStringLiteral("Z \u2192 A");
    case SongOrder::added:
    case SongOrder::lastPlayed:
    case SongOrder::year: return QStringLiteral("Oldest");
    case SongOrder::plays: return QStringLiteral("Least");
    case SongOrder::length: return QStringLiteral("Shortest");
    case SongOrder::size: return QStringLiteral("Smallest");
    }
    return {};
}

const QStringList& audioExtensions()
{
    static const QStringList list{QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("aac"),
                                  QStringLiteral("flac"), QStringLiteral("ogg"), QStringLiteral("opus"),
                                  QStringLiteral("wav"), QStringLiteral("wma")};
    return list;
}

const QStringList& videoExtensions()
{
    static const QStringList list{QStringLiteral("mp4"), QStringLiteral("m4v"), QStringLiteral("mov"),
                                  QStringLiteral("mkv"), QStringLiteral("webm"), QStringLiteral("avi"),
                                  QStringLiteral("3gp"), QStringLiteral("wmv")};
    return list;
}

// Compares exactly, so the caller must lower the extension first: "MP3" gives false. The same
// holds for isVideoExtension, which is why parse lowers the text before asking.
bool isAudioExtension(QStringView lowerExtension)
{
    for (const QString& extension : audioExtensions()) {
        if (lowerExtension == extension)
            return true;
    }
    return false;
}

bool isVideoExtension(QStringView lowerExtension)
{
    for (const QString& extension : videoExtensions()) {
        if (lowerExtension == extension)
            return true;
    }
    return false;
}

// Tests what lies between two separators, so neither the file name nor a first part without a
// separator before it counts. In "/music/Ringtones/a.mp3" the separators are at 0, 6 and 16;
// "music" fails, "Ringtones" matches. "Ringtones/a.mp3" gives false.
bool inSoundFolder(QStringView path)
{
    qsizetype start = -1;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!isSeparator(path[i]))
            continue;
        if (start >= 0 && isSoundFolderComponent(path.mid(start, i - start)))
            return true;
        start = i + 1;
    }
    return false;
}

// The cast only fits the pointer's type; the shared record must still be treated as constant.
Song::Song() : d(const_cast<SongData*>(&emptyData())) {}
Song::Song(SongData* data) : d(data) {}
Song::~Song() = default;
Song::Song(const Song&) noexcept = default;
Song& Song::operator=(const Song&) noexcept = default;
// A move copies the pointer and takes a reference instead of emptying the source. The methods use
// d without a null check, so a moved-from song must keep a record.
Song::Song(Song&& other) noexcept : d(other.d) {}
Song& Song::operator=(Song&& other) noexcept
{
    d = other.d;
    return *this;
}

Song Song::fromFile(const QString& path, const std::optional<QDateTime>& added, const QString& uri)
{
    SongData* d = parse(path);
    if (added)
        d->addedMs = added->toMSecsSinceEpoch();
    // Null, not empty, is what marks a missing uri. With a uri the size stays 0 and the file
    // system is not asked.
    if (!uri.isNull()) {
        d->rare = std::make_unique<SongRareFields>();
        d->rare->uri = uri;
    } else {
        const qint64 size = QFileInfo(path).size();
        d->size = size > 0 ? size : 0;
    }
    return Song(d);
}

Song Song::fromFile(const QString& path, std::optional<qint64> addedMs, qint64 size)
{
    SongData* d = parse(path);
    if (addedMs)
        d->addedMs = *addedMs;
    d->size = size > 0 ? size : 0;
    return Song(d);
}

namespace {

// Puts the details on a song being made: out of line only when there is something to keep.
void setDetails(SongData& data, SongDetails details)
{
    // A title equal to the file name's costs nothing when it is not stored.
    const qsizetype titleStart = data.titleStart();
    // Compares with the file name's own title, not with an earlier tag title. Dropping it here
    // means that a song whose tags repeat only its title has no tags by hasTags, while detailsRead
    // is true.
    if (details.title && QStringView(data.text).mid(titleStart, data.baseEnd() - titleStart) == *details.title)
        details.title = nullptr;
    data.detailsRead = true;
    // A changed title, artist or album makes earlier sort ranks wrong, so the record must not pass
    // for ranked.
    data.rankEpoch = 0;
    // A uri is the song's id and lives in the same block, so the block must stay even when the
    // details are empty.
    if (details.holdsNothing() && !data.hasUri()) {
        data.rare.reset();
        return;
    }
    if (!data.rare)
        data.rare = std::make_unique<SongRareFields>();
    // Replaces the details as a whole and leaves the uri beside them alone.
    data.rare->details = details;
}

// A lock held for a few instructions: cheaper than a mutex where it is taken once per song.
class SpinLock {
public:
    // Not recursive: a thread that takes it twice waits for itself. The acquire here and the
    // release in unlock make the pool's fields written by one holder visible to the next.
    void lock() noexcept
    {
        while (m_held.test_and_set(std::memory_order_acquire)) {
            // Waits on plain reads, which do not contend for the cache line as repeated writes
            // would, and gives up the time slice if the holder was suspended.
            while (m_held.test(std::memory_order_relaxed))
                std::this_thread::yield();
        }
    }
    void unlock() noexcept { m_held.clear(std::memory_order_release); }

private:
    // Clear from the start: since C++20 the default constructor of atomic_flag clears it.
    std::atomic_flag m_held;
};

#if defined(__SANITIZE_ADDRESS__)
#define ZEDAZ_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test needs an #if of its own, because a preprocessor without __has_feature cannot
// parse the call even behind a defined() on the same line.
#define ZEDAZ_ADDRESS_SANITIZER 1
#endif
#endif

// Blocks of one size, handed out from chunks and kept on a free list once given back; the
// chunks stay for the whole run, like the library they hold. Under the address sanitizer
// every block comes from the heap, so that a block used after its song is gone is caught.
class BlockPool {
public:
    // A free block stores the list's link in its own memory, so no block may be smaller than that
    // link.
    explicit BlockPool(size_t blockSize) : m_blockSize(std::max(blockSize, sizeof(FreeBlock))) {}

    // Takes the block given back last, else cuts the next one from the current chunk. Sizes above
    // the block size go to the general heap.
    void* take(size_t size)
    {
#ifndef ZEDAZ_ADDRESS_SANITIZER
        if (size <= m_blockSize) {
            std::lock_guard lock(m_lock);
            if (FreeBlock* block = m_free) {
                m_free = block->next;
                return block;
            }
            // A used-up chunk needs no record: its blocks are all handed out or on the free list.
            // If the allocation throws, nothing has been changed yet and the guard frees the lock.
            if (m_left == 0) {
                m_next = static_cast<char*>(::operator new(m_blockSize * blocksPerChunk));
                m_left = blocksPerChunk;
            }
            void* block = m_next;
            m_next += m_blockSize;
            --m_left;
            return block;
        }
#endif
        return ::operator new(size);
    }

    // The size must be the one passed to take, since it alone tells a pool block from a heap
    // block. A block of the wrong origin would corrupt the free list or the heap.
    void give(void* block, [[maybe_unused]] size_t size) noexcept
    {
        if (!block)
            return;
#ifndef ZEDAZ_ADDRESS_SANITIZER
        if (size <= m_blockSize) {
            std::lock_guard lock(m_lock);
            // Writes the link over the dead object, so the block's old contents are gone from here
            // on.
            m_free = new (block) FreeBlock{m_free};
            return;
        }
#endif
        ::operator delete(block);
    }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    static constexpr size_t blocksPerChunk = 1024;

    const size_t m_blockSize;
    SpinLock m_lock;
    FreeBlock* m_free = nullptr;
    char* m_next = nullptr;
    size_t m_left = 0;
};

BlockPool& rareFieldsPool()
{
    static auto* pool = new BlockPool(sizeof(SongRareFields)); // never freed: blocks may outlive statics
    return *pool;
}

} // namespace

// make_unique and the copy in SongData come through here. The matching delete receives the
// object's size from the language, so both sides choose the same branch of the pool.
void* SongRareFields::operator new(size_t size)
{
    return rareFieldsPool().take(size);
}

void SongRareFields::operator delete(void* block, size_t size) noexcept
{
    rareFieldsPool().give(block, size);
}

// Equal texts give the same pointer, so two pointers from here can be compared in place of their
// texts. An empty text that is not null still gets a pointer, and so counts as a present tag.
const QString* sharedText(const QString& text)
{
    if (text.isNull())
        return nullptr;
    struct Hash {
        size_t operator()(const QString& s) const { return qHash(s); }
    };
    static QMutex mutex;
    static auto* texts = new std::unordered_set<QString, Hash>; // never freed: songs point into it
    QMutexLocker lock(&mutex);
    // The set keeps its elements in nodes that do not move when it grows, so the pointer stays
    // valid after later inserts. Erasing an entry would leave songs pointing at freed memory.
    return &*texts->insert(text).first;
}

Song Song::fromFile(const QString& path, std::optional<qint64> addedMs, qint64 size, const SongDetails& details)
{
    SongData* d = parse(path);
    if (addedMs)
        d->addedMs = *addedMs;
    d->size = size > 0 ? size : 0;
    setDetails(*d, details);
    return Song(d);
}

// The copy starts with a reference count of its own and fresh ranks; this record is only read. The
// text pointers in the details must stay valid for the whole run, as those of sharedText do.
Song Song::withDetails(const SongDetails& details) const
{
    auto* data = new SongData(*d);
    setDetails(*data, details);
    return Song(data);
}

Song Song::withTags(const SongTags& tags) const
{
    return withDetails(detailsOf(tags, [](const QString& text, int) { return sharedText(text); }));
}

// Starts from the current details, because setDetails replaces them all.
Song Song::withLoudness(const SongLoudness& loudness) const
{
    SongDetails details = d->rare ? d->rare->details : SongDetails{};
    details.loudness = loudness;
    const bool read = d->detailsRead;
    Song song = withDetails(details);
    // setDetails marks the tags as looked at, but a measured loudness says nothing about them, so
    // the earlier mark is put back. The write goes straight into the record, which only the new
    // song holds at this point.
    song.d->detailsRead = read;
    return song;
}

SongLoudness Song::loudness() const
{
    return d->loudness();
}

// False for a block that holds just a uri or a loudness.
bool Song::hasTags() const
{
    return d->rare && !d->rare->details.isEmpty();
}

bool Song::detailsRead() const
{
    return d->detailsRead;
}

bool Song::isNull() const { return d->id().isEmpty(); }
const QString& Song::id() const { return d->id(); }
// Returning the shared tag text copies no characters; a title from the file name is built anew on
// each call, so code that only compares can use titleView on the data.
QString Song::title() const
{
    if (const QString* title = d->tagTitle())
        return *title;
    return d->titleView().toString();
}

std::optional<QString> Song::artist() const
{
    if (const QString* artist = d->tagArtist())
        return *artist;
    if (auto view = d->artistView())
        return view->toString();
    return std::nullopt;
}

std::optional<QString> Song::album() const
{
    if (d->hasAlbum())
        return *d->tagAlbum();
    return std::nullopt;
}

std::chrono::milliseconds Song::duration() const { return std::chrono::milliseconds(d->durationMs()); }

std::optional<QDateTime> Song::added() const
{
    if (d->addedMs == SongData::noTime)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(d->addedMs);
}

// Gives 0 both for an unknown time and for the epoch itself; added() tells the two apart.
qint64 Song::addedMs() const { return d->addedMs == SongData::noTime ? 0 : d->addedMs; }
int Song::track() const { return d->track(); }
int Song::year() const { return d->year(); }
qint64 Song::size() const { return d->size; }

// A song with a uri has no path here, although its record still holds the text it was made from.
// The empty record has none either.
std::optional<QString> Song::path() const
{
    if (d->hasUri() || d->text.isNull())
        return std::nullopt;
    return d->text;
}

std::optional<QString> Song::uri() const
{
    if (d->hasUri())
        return d->rare->uri;
    return std::nullopt;
}

bool Song::isVideo() const { return d->isVideo; }

QString Song::extension() const
{
    if (d->extensionStart < 0)
        return {};
    return QStringView(d->text).mid(d->extensionStart).toString().toLower();
}

// The separator itself is left out: "/m/a.mp3" has nameStart 3 and gives "/m". A file directly
// under the root, as "/a.mp3", or a bare name gives nullopt.
std::optional<QString> Song::folder() const
{
    if (d->hasUri())
        return std::nullopt;
    const qsizetype separator = d->nameStart - 1;
    if (separator < 1)
        return std::nullopt;
    return d->text.left(separator);
}

QString Song::albumOrUnknown() const
{
    if (d->hasAlbum() && !d->tagAlbum()->trimmed().isEmpty())
        return *d->tagAlbum();
    return QStringLiteral("Unknown album");
}

// A blank artist in the tags gives "Unknown artist" even when the file name holds one, since
// artistView prefers the tag. Trimming serves only the test; the text comes back with its spaces.
QString Song::artistOrUnknown() const
{
    if (auto view = d->artistView(); view && !view->trimmed().isEmpty())
        return d->tagArtist() ? *d->tagArtist() : view->toString();
    return QStringLiteral("Unknown artist");
}

// Without a sound folder it takes a known length under 45 seconds and no artist: a 30-second
// "ring.mp3" is a sound, "Abba - Intro.mp3" is not. An unread length is 0 and does not count, so
// the answer can change once tags are added.
bool Song::isSound() const
{
    if (!d->hasUri() && d->inSoundFolder)
        return true;
    return !d->artistView() && d->durationMs() > 0 && d->durationMs() < 45000;
}

QJsonObject SongSound::toJson() const
{
    QJsonArray array;
    for (int level : levels)
        array.append(level);
    return QJsonObject{{QStringLiteral("on"), on}, {QStringLiteral("l"), array}, {QStringLiteral("a"), amplifyMb}};
}

std::optional<SongSound> SongSound::fromJson(const QJsonObject& json)
{
    SongSound sound;
    const QJsonValue on = json.value(QStringLiteral("on"));
    // A missing value or one of another type means off; unlike the two fields below, it does not
    // make the reading fail.
    sound.on = on.isBool() && on.toBool();
    const QJsonValue levels = json.value(QStringLiteral("l"));
    if (levels.isArray()) {
        for (const QJsonValue& level : levels.toArray()) {
            // One bad level rejects the whole record, as skipping it would shift the later levels
            // to other positions. A missing or null list gives no levels.
            if (!level.isDouble())
                return std::nullopt;
            sound.levels.append(json::truncatedInt(level.toDouble()));
        }
    } else if (!levels.isUndefined() && !levels.isNull()) {
        return std::nullopt;
    }
    const QJsonValue amplify = json.value(QStringLiteral("a"));
    if (amplify.isDouble())
        sound.amplifyMb = json::truncatedInt(amplify.toDouble());
    else if (!amplify.isUndefined() && !amplify.isNull())
        return std::nullopt;
    return sound;
}

// An argument left as nullopt keeps the present value; an empty list of levels is a value and
// replaces them.
SongSound SongSound::copyWith(std::optional<int> newAmplifyMb, std::optional<QList<int>> newLevels,
                              std::optional<bool> newOn) const
{
    SongSound copy = *this;
    if (newAmplifyMb)
        copy.amplifyMb = *newAmplifyMb;
    if (newLevels)
        copy.levels = std::move(*newLevels);
    if (newOn)
        copy.on = *newOn;
    return copy;
}

void dropInBackground(QList<Song>&& songs)
{
    // Taking the list over first empties the caller's in every case, also when the function
    // returns early and the list goes at the end of this scope.
    QList<Song> list = std::move(songs);
    // A list that is not detached has another holder, so letting go only lowers its count and
    // needs no worker. The worker's assignment of an empty list then drops the songs inside the
    // task itself.
    if (list.size() < 4096 || !list.isDetached())
        return;
    (void)QtConcurrent::run([held = std::move(list)]() mutable { held = QList<Song>(); });
}

} // namespace zedaz
