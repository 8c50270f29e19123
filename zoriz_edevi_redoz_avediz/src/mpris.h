#pragma once
// The desktop's media controls: the player as an MPRIS 2 service on the session bus
// (org.mpris.MediaPlayer2 and its .Player interface at /org/mpris/MediaPlayer2), which is what
// makes the keyboard's media keys, the shell's media widget, playerctl and headset buttons
// work. Every call goes to MusicPlayer's own operations.
//
// Play modes as MPRIS sees them (it has loop and shuffle, the player has three modes):
//   inOrder   -> LoopStatus "Playlist", Shuffle false
//   random    -> LoopStatus "Playlist", Shuffle true (random never stops)
//   stopAtEnd -> LoopStatus "None",     Shuffle false
// Setting Shuffle true picks random; false picks inOrder (from random). LoopStatus "None" picks
// stopAtEnd; "Playlist" and "Track" (which has no mode of its own) pick inOrder from stopAtEnd
// and leave the other modes alone.
//
// Stop pauses and goes back to the start of the song, and the status reads "Stopped" until
// playback starts again: the queue stays as it is. Volume is the player's own volume (0 to 1).
//
// The Can* properties say whether the call would do something now: Next not at the last song
// of stopAtEnd, Previous with a current song (it goes back or to the start), Play with a current
// song or a library to start, Pause and Seek with a current song (of a known length, for Seek).
//
// PropertiesChanged carries every change except the position, which is only read on request;
// Seeked reports jumps (a seek from here or from the player's own controls, and Previous
// going back to the start of the song).

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

namespace zedaz {

class MusicPlayer;
class Song;

class MprisService : public QObject {
    Q_OBJECT
public:
    static constexpr const char* objectPath = "/org/mpris/MediaPlayer2";
    static constexpr const char* serviceBase = "org.mpris.MediaPlayer2.zoriz_edevi_redoz_avediz";

    struct Hooks {
        std::function<void()> raise;                   // bring the window to the front
        std::function<void()> quit;                    // end the player as closing its window does
        std::function<void(const QStringList&)> open;  // open local files (OpenUri)
    };

    // Registers on the bus at `busAddress`, or on the session bus when it is empty. Without a
    // bus the player goes on without media controls; that is logged once.
    MprisService(MusicPlayer& music, Hooks hooks, const QString& busAddress = QString(),
                 QObject* parent = nullptr);
    ~MprisService() override;

    bool registered() const { return !m_service.isEmpty(); }
    // The bus name it took ("org.mpris.MediaPlayer2.zoriz_edevi_redoz_avediz", or with an
    // ".instance<pid>" suffix when another process holds that one); empty when not registered.
    const QString& service() const { return m_service; }

    // What the Player interface answers now.
    QString playbackStatus() const;
    QString loopStatus() const;
    bool shuffle() const;
    QVariantMap metadata() const;
    qlonglong positionUs() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canPause() const;
    bool canSeek() const;
    double volume() const;

    // The calls of the interfaces.
    void raise();
    void quit();
    void play();
    void pause();
    void playPause();
    void stop();
    void next();
    void previous();
    void seek(qlonglong offsetUs);
    void setPosition(const QString& trackId, qlonglong positionUs);
    // Why the address cannot be opened (not a local file, a missing file, not a media file), or
    // none. A local file that cannot be opened is handed on all the same, so the window says so.
    std::optional<QString> openUri(const QString& uri);
    void setLoopStatus(const QString& status);
    void setShuffle(bool on);
    // Clamped to 0..1, as the interface asks for a negative value.
    void setVolume(double volume);

    // The track id of a song: an object path that stays the same for the same file.
    static QString trackId(const Song& song);

    // The folder the cover pictures for the media widgets are written to.
    static QString artFolder();
    // The cover written for the song with this id, as a file address; empty until it is written.
    QString artUrl(const QString& songId) const { return songId == m_artFor ? m_artUrl : QString(); }

signals:
    // The cover of the song with this id was written (artUrl() has it).
    void artWritten(const QString& songId);

private:
    // Compares what the interfaces show with what they showed and signals the changes.
    void publish();
    void emitSeeked(std::chrono::milliseconds position);
    void fetchArt(const Song& song);

    MusicPlayer& m_music;
    Hooks m_hooks;
    QString m_connectionName;
    QString m_service;
    QVariantMap m_shown;           // the last properties signalled, by name
    bool m_stopped = false;        // after Stop, until playback starts again
    QString m_artFor;              // the song whose art was asked for
    QString m_artUrl;              // its art, once written
    QString m_lastTrack;           // the current song at the last look
};

} // namespace zedaz
