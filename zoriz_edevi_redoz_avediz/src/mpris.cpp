/*
 * Puts the music player on D-Bus for the desktop's media controls, following the MPRIS interfaces.
 * Two adaptors pass bus calls and property reads to MprisService, which reads its answers from
 * MusicPlayer and drives it. News travels the other way: the player's signals run publish(), which
 * compares a new snapshot with the last one in m_shown and sends the differences. The player knows
 * playing and paused; m_stopped adds the third state the desktop expects. Covers are read in the
 * background, written to a cache folder and announced by another publish(). On Windows the bus
 * code is left out.
 */
#include "mpris.h"

#include "desktop_session.h"
#include "details/music_art.h"
#include "library/library_scan.h"
#include "music_player.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <QtGlobal>

#ifndef Q_OS_WIN
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#endif

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace zedaz {

using namespace std::chrono_literals;

namespace {

const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// Pictures kept in the art folder; older ones are removed.
constexpr int artFilesKept = 16;

// Gives 32 hex digits for an id of any form, which fit both a file name and a bus object path,
// where only letters, digits and underscores may stand between the slashes.
QString idHash(const QString& id)
{
    return QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Md5).toHex());
}

QStringList supportedMimeTypes()
{
    // The menu entry's MimeType list, taken in by the build.
    return QStringLiteral(ZEDAZ_MIME_TYPES).split(u',');
}

// What the bus needs of a metadata map: a fingerprint to tell a change.
QString fingerprint(const QVariantMap& metadata)
{
    // Separator characters end each field and divide list entries, so the artists "a" and "b" do
    // not read the same as one artist "ab".
    QString text;
    for (auto it = metadata.cbegin(); it != metadata.cend(); ++it) {
        text += it.key() + u'=';
        const QVariant& value = it.value();
#ifndef Q_OS_WIN
        // toString() gives an empty text for an object path and for a list of two or more entries,
        // so both are spelled out; otherwise a change in them could go unseen.
        if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
            text += value.value<QDBusObjectPath>().path();
        else
#endif
        if (value.metaType() == QMetaType::fromType<QStringList>())
            text += value.toStringList().join(u'\x1f');
        else
            text += value.toString();
        text += u'\x1e';
    }
    return text;
}

} // namespace

#ifndef Q_OS_WIN

// org.mpris.MediaPlayer2
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

public:
    explicit MprisRootAdaptor(MprisService* service)
        : QDBusAbstractAdaptor(service)
        , m_service(service)
    {
    }
    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Zoriz Edevi Redoz Avediz"); }
    QString desktopEntry() const { return QStringLiteral("zoriz_edevi_redoz_avediz"); }
    QStringList supportedUriSchemes() const { return {QStringLiteral("file")}; }
    QStringList supportedMimeTypes() const { return zedaz::supportedMimeTypes(); }

public slots:
    void Raise() { m_service->raise(); }
    void Quit() { m_service->quit(); }

private:
    MprisService* m_service;
};

// org.mpris.MediaPlayer2.Player
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)

public:
    MprisPlayerAdaptor(MprisService* service, QString connectionName)
        : QDBusAbstractAdaptor(service)
        , m_service(service)
        , m_connectionName(std::move(connectionName))
    {
    }
    QString playbackStatus() const { return m_service->playbackStatus(); }
    QString loopStatus() const { return m_service->loopStatus(); }
    void setLoopStatus(const QString& status) { m_service->setLoopStatus(status); }
    double rate() const { return 1.0; }
    // A written rate is dropped: the lowest and highest rate also read 1.0, so there is no other
    // to choose.
    void setRate(double) {}
    bool shuffle() const { return m_service->shuffle(); }
    void setShuffle(bool on) { m_service->setShuffle(on); }
    QVariantMap metadata() const { return m_service->metadata(); }
    double volume() const { return m_service->volume(); }
    void setVolume(double volume) { m_service->setVolume(volume); }
    qlonglong position() const { return m_service->positionUs(); }
    bool canGoNext() const { return m_service->canGoNext(); }
    bool canGoPrevious() const { return m_service->canGoPrevious(); }
    bool canPlay() const { return m_service->canPlay(); }
    bool canPause() const { return m_service->canPause(); }
    bool canSeek() const { return m_service->canSeek(); }
    bool canControl() const { return true; }

public slots:
    void Next() { m_service->next(); }
    void Previous() { m_service->previous(); }
    void Pause() { m_service->pause(); }
    void PlayPause() { m_service->playPause(); }
    void Stop() { m_service->stop(); }
    void Play() { m_service->play(); }
    void Seek(qlonglong Offset) { m_service->seek(Offset); }
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position)
    {
        m_service->setPosition(TrackId.path(), Position);
    }
    // Qt fills in `message` itself; it is not an argument that the caller on the bus sends.
    void OpenUri(const QString& Uri, const QDBusMessage& message)
    {
        const std::optional<QString> why = m_service->openUri(Uri);
        if (!why)
            return;
        // Marked as delayed so that Qt does not send its own empty reply after the slot; the error
        // below is then the one answer the caller gets.
        message.setDelayedReply(true);
        QDBusConnection(m_connectionName).send(message.createErrorReply(QDBusError::NotSupported, *why));
    }

signals:
    void Seeked(qlonglong Position);

private:
    MprisService* m_service;
    QString m_connectionName;
};

#endif

// On each failure the constructor returns with m_service still empty. The destructor, publish()
// and emitSeeked() take that as "not on the bus" and do nothing.
MprisService::MprisService(MusicPlayer& music, Hooks hooks, const QString& busAddress, QObject* parent)
    : QObject(parent)
    , m_music(music)
    , m_hooks(std::move(hooks))
{
#ifndef Q_OS_WIN
    // The connection's name holds this object's address, so two services in one process do not
    // share a connection to a given bus.
    QDBusConnection bus = busAddress.isEmpty()
        ? QDBusConnection::sessionBus()
        : QDBusConnection::connectToBus(busAddress, QStringLiteral("zedaz-mpris-%1").arg(quintptr(this), 0, 16));
    m_connectionName = bus.name();
    if (!bus.isConnected()) {
        qDebug().noquote() << "mpris: no session bus, the desktop's media controls are off: "
                                  + bus.lastError().message();
        return;
    }
    // Made before registerObject(), which exports the adaptors it finds among this object's
    // children. As children they are also deleted with the service, so no pointer to them is kept.
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this, m_connectionName);
    // The object comes before the name: a desktop that sees the name appear can ask for the player
    // at once.
    if (!bus.registerObject(QString::fromLatin1(objectPath), this, QDBusConnection::ExportAdaptors)) {
        qDebug().noquote() << "mpris: cannot register the player object: " + bus.lastError().message();
        return;
    }
    // A second player of another user session on the same bus takes a name of its own.
    QString name = QString::fromLatin1(serviceBase);
    if (!bus.registerService(name)) {
        // For process 4321 the name ends in ".instance4321".
        name += QStringLiteral(".instance%1").arg(::getpid());
        if (!bus.registerService(name)) {
            qDebug().noquote() << "mpris: cannot take a bus name: " + bus.lastError().message();
            bus.unregisterObject(QString::fromLatin1(objectPath));
            return;
        }
    }
    m_service = name;
    // This first call fills m_shown and sends no change signal; the signals connected below are
    // then measured against it. It also starts reading the cover when a song is current already.
    publish();
    for (const auto changed : {&MusicPlayer::libraryChanged, &MusicPlayer::queueChanged, &MusicPlayer::playbackChanged,
                               &MusicPlayer::soundChanged})
        connect(&m_music, changed, this, &MprisService::publish);
    connect(&m_music, &MusicPlayer::seeked, this, &MprisService::emitSeeked);
#else
    Q_UNUSED(busAddress);
#endif
}

MprisService::~MprisService()
{
#ifndef Q_OS_WIN
    if (m_service.isEmpty())
        return;
    QDBusConnection bus(m_connectionName);
    bus.unregisterService(m_service);
    bus.unregisterObject(QString::fromLatin1(objectPath));
    // The session bus connection is shared by the whole process and stays open; one made for a
    // given address is closed here.
    if (m_connectionName != QDBusConnection::sessionBus().name())
        QDBusConnection::disconnectFromBus(m_connectionName);
#endif
}

// The same song gives the same path each time, which lets setPosition() recognise the song a
// caller means.
QString MprisService::trackId(const Song& song)
{
    return QStringLiteral("/org/zoriz_edevi_redoz_avediz/track/t") + idHash(song.id());
}

QString MprisService::artFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath(QStringLiteral("mpris-art"));
}

// After stop() the player is merely paused at the start, so the flag is what tells "Stopped" from
// "Paused".
QString MprisService::playbackStatus() const
{
    if (!m_music.queue().current() || m_stopped)
        return QStringLiteral("Stopped");
    return m_music.playback().playing() ? QStringLiteral("Playing") : QStringLiteral("Paused");
}

// Playing in order and at random both go round and report "Playlist"; "Track" is not reported.
QString MprisService::loopStatus() const
{
    return m_music.playback().mode() == PlayMode::stopAtEnd ? QStringLiteral("None") : QStringLiteral("Playlist");
}

bool MprisService::shuffle() const
{
    return m_music.playback().mode() == PlayMode::random;
}

QVariantMap MprisService::metadata() const
{
    QVariantMap map;
    const std::optional<Song> song = m_music.queue().current();
    if (!song) {
        // An empty track, as the interface asks for when nothing is current.
#ifndef Q_OS_WIN
        map.insert(QStringLiteral("mpris:trackid"),
                   QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"))));
#endif
        return map;
    }
#ifndef Q_OS_WIN
    map.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackId(*song))));
#endif
    // The player's own length wins once it is known, until then the one kept with the song.
    // Without either the field is left out. The bus counts in microseconds: 215000 ms goes out as
    // 215000000.
    const qint64 fromPlayback = m_music.playback().duration().count();
    const qint64 lengthMs = fromPlayback > 0 ? fromPlayback : song->duration().count();
    if (lengthMs > 0)
        map.insert(QStringLiteral("mpris:length"), qlonglong(lengthMs) * 1000);
    map.insert(QStringLiteral("xesam:title"), m_music.library().titleOf(*song));
    // The interface defines the artist as a list, so a single name is wrapped in one.
    if (const std::optional<QString> artist = song->artist(); artist && !artist->isEmpty())
        map.insert(QStringLiteral("xesam:artist"), QStringList{*artist});
    if (const std::optional<QString> album = song->album(); album && !album->isEmpty())
        map.insert(QStringLiteral("xesam:album"), *album);
    // A valid URI: spaces and letters beyond ASCII percent-encoded.
    if (const std::optional<QString> path = song->path())
        map.insert(QStringLiteral("xesam:url"), QString::fromLatin1(QUrl::fromLocalFile(*path).toEncoded()));
    else if (const std::optional<QString> uri = song->uri())
        map.insert(QStringLiteral("xesam:url"), QString::fromLatin1(QUrl(*uri).toEncoded()));
    // The picture belongs to the song fetchArt() last ran for. A desktop that reads the metadata
    // just after a song change, before publish() has run, gets no picture and not the previous
    // song's.
    if (m_artFor == song->id() && !m_artUrl.isEmpty())
        map.insert(QStringLiteral("mpris:artUrl"), m_artUrl);
    return map;
}

// The position is not part of what publish() sends, as it changes all the time: the desktop reads
// it here and learns of jumps through Seeked.
qlonglong MprisService::positionUs() const
{
    return m_music.queue().current() ? qlonglong(m_music.playback().position().count()) * 1000 : 0;
}

// With three songs and the last one current, stopAtEnd gives 2 + 1 < 3, which is false, so Next is
// off.
bool MprisService::canGoNext() const
{
    const PlayQueue& queue = m_music.queue();
    if (!queue.current())
        return false;
    // stopAtEnd ends at the last song; the other modes go round (or draw another song).
    return m_music.playback().mode() != PlayMode::stopAtEnd || queue.index() + 1 < queue.order().size();
}

bool MprisService::canGoPrevious() const
{
    // Previous goes to the song before, or back to the start of this one. (At the very start of
    // the first song that changes nothing, but saying so would signal a change as every first
    // song begins to play.)
    return m_music.queue().current().has_value();
}

bool MprisService::canPlay() const
{
    // Play with nothing current starts the library, when it holds songs.
    return m_music.queue().current() || !m_music.views().songs().isEmpty();
}

bool MprisService::canPause() const
{
    // Whether a song is loaded, paused or not, as the interface asks.
    return m_music.queue().current().has_value();
}

// Needs a known length, so this can turn true some time after the song became current.
bool MprisService::canSeek() const
{
    return m_music.queue().current() && m_music.playback().duration() > 0ms;
}

double MprisService::volume() const
{
    return m_music.outputVolume().percent() / 100.0;
}

void MprisService::setVolume(double volume)
{
    // lround() has no defined result for NaN, so such a value is dropped before the conversion.
    // Others are held to the range: 0.456 becomes 46 percent and 1.5 becomes 100.
    if (std::isnan(volume))
        return;
    m_music.setVolume(int(std::lround(std::clamp(volume, 0.0, 1.0) * 100)));
}

void MprisService::raise()
{
    if (m_hooks.raise)
        m_hooks.raise();
}

void MprisService::quit()
{
    if (m_hooks.quit)
        m_hooks.quit();
}

// After Stop the flag has to go as well as the music start. It is cleared before toggle(), so a
// status read in between is not "Stopped", and publish() then tells the desktop. With nothing
// current the call falls through to toggle().
void MprisService::play()
{
    if (m_stopped && m_music.queue().current()) {
        m_stopped = false;
        if (!m_music.playback().playing())
            m_music.toggle();
        publish();
        return;
    }
    if (!m_music.playback().playing())
        m_music.toggle();
}

// The test keeps a second Pause from starting the music again.
void MprisService::pause()
{
    if (m_music.playback().playing())
        m_music.toggle();
}

void MprisService::playPause()
{
    // play() is needed here because it also clears the flag, which toggle() knows nothing of.
    if (m_stopped)
        play();
    else
        m_music.toggle();
}

// A second Stop, or one with no song, changes nothing.
void MprisService::stop()
{
    if (!m_music.queue().current() || m_stopped)
        return;
    if (m_music.playback().playing())
        m_music.toggle();
    // Set after the pause, because publish() drops the flag when it finds music playing, and
    // before the seek, so that a publish() during the seek reports "Stopped" already.
    m_stopped = true;
    m_music.seek(0ms);
    publish();
}

void MprisService::next()
{
    m_music.next();
}

void MprisService::previous()
{
    m_music.previous();
}

// Offsets are microseconds, and parts of a millisecond are cut off. In a song of 180 s at 175 s,
// an offset of 10000000 gives 185 s and skips to the next song; at 10 s, an offset of -15000000
// gives -5 s, which is held at 0. With no known length the end is not checked.
void MprisService::seek(qlonglong offsetUs)
{
    if (!m_music.queue().current())
        return;
    const std::chrono::milliseconds target = m_music.playback().position() + std::chrono::milliseconds(offsetUs / 1000);
    if (m_music.playback().duration() > 0ms && target >= m_music.playback().duration()) {
        m_music.next(); // past the end acts as Next
        return;
    }
    m_music.seek(std::max(target, 0ms)); // the service reports the jump (Seeked)
}

void MprisService::setPosition(const QString& track, qlonglong positionUs)
{
    const std::optional<Song> song = m_music.queue().current();
    // A stale track id or a position outside the song is ignored, as the interface asks.
    if (!song || track != trackId(*song) || positionUs < 0)
        return;
    const std::chrono::milliseconds to(positionUs / 1000);
    // Unlike seek(), a target past the end does not skip to the next song; exactly the end is
    // still allowed.
    if (m_music.playback().duration() > 0ms && to > m_music.playback().duration())
        return;
    m_music.seek(to);
}

// An empty result means the file was accepted; a text is the reason, which OpenUri() returns to
// the caller as an error.
std::optional<QString> MprisService::openUri(const QString& uri)
{
    const QUrl url(uri);
    if (!url.isLocalFile() || url.toLocalFile().isEmpty())
        return QStringLiteral("Only local files can be opened: ") + uri;
    const QString path = url.toLocalFile();
    // The reason shapes the answer to the caller and nothing more: the open hook gets the path
    // whether there is one or not.
    const std::optional<QString> why = whyNotTakenIn(path, true);
    if (m_hooks.open)
        m_hooks.open({path});
    if (why)
        return notOpenedText({{path, *why}});
    return std::nullopt;
}

// "Track" is treated as "Playlist". Random play stays as it is for both, since it goes round
// already, and an unknown word changes nothing.
void MprisService::setLoopStatus(const QString& status)
{
    const PlayMode mode = m_music.playback().mode();
    if (status == QLatin1String("None")) {
        if (mode != PlayMode::stopAtEnd)
            m_music.setMode(PlayMode::stopAtEnd);
    } else if (status == QLatin1String("Playlist") || status == QLatin1String("Track")) {
        if (mode == PlayMode::stopAtEnd)
            m_music.setMode(PlayMode::inOrder);
    }
}

// Shuffle and loop share the player's one mode. Turning shuffle on under stopAtEnd therefore moves
// LoopStatus from "None" to "Playlist", and turning it off leads to playing in order, not back to
// the mode before.
void MprisService::setShuffle(bool on)
{
    const PlayMode mode = m_music.playback().mode();
    if (on && mode != PlayMode::random)
        m_music.setMode(PlayMode::random);
    else if (!on && mode == PlayMode::random)
        m_music.setMode(PlayMode::inOrder);
}

void MprisService::emitSeeked(std::chrono::milliseconds position)
{
#ifndef Q_OS_WIN
    if (m_service.isEmpty())
        return;
    // The signal has to come from the adaptor, since that is the object that carries the bus
    // interface.
    if (auto* adaptor = findChild<MprisPlayerAdaptor*>())
        emit adaptor->Seeked(qlonglong(position.count()) * 1000);
#endif
}

void MprisService::fetchArt(const Song& song)
{
    // Noted before the reading starts, so that publish() begins one reading per song change: a
    // song without a cover is not tried again at each signal, and a reading that ends at once does
    // not start another.
    m_artFor = song.id();
    m_artUrl.clear();
    QPointer<MprisService> self(this);
    const QString id = song.id();
    const std::optional<QString> path = song.path();
    // The lambda captures nothing on purpose. A coroutine keeps its own copies of its parameters,
    // while captures would be gone with the temporary lambda at the first wait.
    [](QPointer<MprisService> self, QString id, std::optional<QString> path) -> QCoro::Task<void> {
        QCoro::Task<MusicArt::Picture> reading = MusicArt::of(id, path, 512);
        const MusicArt::Picture picture = co_await std::move(reading);
        // The song may have changed during the wait. A cover that arrives for the earlier song is
        // dropped, as m_artFor names the new one by then.
        if (!self || self->m_artFor != id || !picture || picture->isEmpty())
            co_return;
        const QString folder = artFolder();
        if (!QDir().mkpath(folder)) {
            qDebug().noquote() << "mpris: cannot make the art folder " + folder;
            co_return;
        }
        // PNG is told by its first bytes; other data is stored with the ending .jpg.
        const bool png = picture->startsWith("\x89PNG");
        const QString file = QDir(folder).filePath(idHash(id) + (png ? QStringLiteral(".png") : QStringLiteral(".jpg")));
        // A picture written before under this name is used again without writing.
        if (!QFileInfo::exists(file)) {
            // QSaveFile writes beside the target and puts the file in place at commit(), so the
            // desktop does not load half a picture.
            QSaveFile out(file);
            if (!out.open(QIODevice::WriteOnly) || out.write(*picture) != picture->size() || !out.commit()) {
                qDebug().noquote() << "mpris: cannot write the cover " + file + ": " + out.errorString();
                co_return;
            }
            // Only the newest few pictures stay.
            const QFileInfoList all = QDir(folder).entryInfoList(QDir::Files, QDir::Time);
            // QDir::Time lists the newest first, so the files from index 16 on are the oldest.
            for (qsizetype i = artFilesKept; i < all.size(); ++i)
                QFile::remove(all.at(i).absoluteFilePath());
        }
        self->m_artUrl = QString::fromLatin1(QUrl::fromLocalFile(file).toEncoded());
        // The new address changes the metadata's fingerprint, so the desktop hears of the same
        // song a second time, now with its picture.
        self->publish();
        emit self->artWritten(id);
    }(self, id, path);
}

// Runs on each of the player's change signals, often with nothing new for the desktop; comparing
// with m_shown keeps those runs silent.
void MprisService::publish()
{
#ifndef Q_OS_WIN
    if (m_service.isEmpty())
        return;
    const std::optional<Song> song = m_music.queue().current();
    const QString track = song ? song->id() : QString();
    // Stopped ends when music plays again, however it was started, or when another song becomes
    // current.
    if (m_stopped && (m_music.playback().playing() || track != m_lastTrack))
        m_stopped = false;
    // Comes before the snapshot below, because it clears the previous song's picture.
    if (song && m_artFor != track)
        fetchArt(*song);

    m_lastTrack = track;

    const QVariantMap meta = metadata();
    const QVariantMap now_ = {
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        {QStringLiteral("LoopStatus"), loopStatus()},
        {QStringLiteral("Shuffle"), shuffle()},
        {QStringLiteral("Metadata"), meta},
        {QStringLiteral("Volume"), volume()},
        {QStringLiteral("CanGoNext"), canGoNext()},
        {QStringLiteral("CanGoPrevious"), canGoPrevious()},
        {QStringLiteral("CanPlay"), canPlay()},
        {QStringLiteral("CanPause"), canPause()},
        {QStringLiteral("CanSeek"), canSeek()},
    };
    QVariantMap changed;
    for (auto it = now_.cbegin(); it != now_.cend(); ++it) {
        const QVariant before = m_shown.value(it.key());
        // The map is compared by its fingerprint, the plain values directly.
        const bool same = it.key() == QLatin1String("Metadata")
            ? before.isValid() && fingerprint(before.toMap()) == fingerprint(meta)
            : before == it.value();
        if (!same)
            changed.insert(it.key(), it.value());
    }
    // With no earlier snapshot every value counts as changed. That one is stored and not sent: a
    // desktop that finds the player reads the properties itself.
    const bool first = m_shown.isEmpty();
    m_shown = now_;
    if (changed.isEmpty() || first)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(objectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The last argument would name properties that changed without their value; it is empty, as
    // the values are sent along.
    signal << playerInterface << changed << QStringList();
    QDBusConnection(m_connectionName).send(signal);
#endif
}

} // namespace zedaz

#ifndef Q_OS_WIN
#include "mpris.moc"
#endif
