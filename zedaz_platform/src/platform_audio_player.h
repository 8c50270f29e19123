#pragma once
// The platform audio player: plays one device file or address at a time through Qt
// Multimedia (M4A, AAC, Opus, WMA and whatever else the media framework decodes) and
// reports play state, position, length and completion as signals. Made, used and
// signalled on the UI thread only.

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace zedaz {

class PlatformAudioPlayer : public QObject {
    Q_OBJECT
public:
    enum class State { stopped, playing, paused };

    // What to play: a file on this device, or an address the media framework resolves.
    struct Source {
        enum class Kind { file, address };
        Kind kind = Kind::address;
        QString value;

        static Source file(const QString& path) { return {Kind::file, path}; }
        static Source address(const QString& address) { return {Kind::address, address}; }
    };

    // The answer to a play request: ok, or the player's error text.
    struct Result {
        bool ok = true;
        QString error;
    };

    // `playerId` names the one player that every request addresses ("zedaz-music" for music).
    explicit PlatformAudioPlayer(const QString& playerId, QObject* parent = nullptr);
    ~PlatformAudioPlayer() override;

    QString playerId() const { return m_playerId; }
    State state() const { return m_state; }
    std::chrono::milliseconds position() const;
    std::chrono::milliseconds duration() const;

    // Replaces the source and plays it. Finishes once the source is loaded and playing,
    // or with the error that kept it from playing. A play overtaken by a later play or a
    // stop finishes ok without playing: the later request decides.
    QCoro::Task<Result> play(Source source);
    // Stop, pause, resume and seek act at once and are safe at any time; none of them
    // reports completion.
    void stop();
    void pause();
    void resume();
    void seek(std::chrono::milliseconds position);

Q_SIGNALS:
    void stateChanged(zedaz::PlatformAudioPlayer::State state);
    void positionChanged(std::chrono::milliseconds position);
    void durationChanged(std::chrono::milliseconds duration);
    // The source played to its end.
    void completed();

    // Internal: a pending play learns that its request `request` settled.
    void requestSettled(quint64 request, bool ok, const QString& error);

private:
    void setState(State state);
    void onStatus(int status);
    void onError(const QString& error);

    QString m_playerId;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
    State m_state = State::stopped;
    quint64 m_request = 0;   // the latest play or stop
    bool m_loading = false;  // the latest play waits for its source to load
};

} // namespace zedaz

Q_DECLARE_METATYPE(zedaz::PlatformAudioPlayer::State)
