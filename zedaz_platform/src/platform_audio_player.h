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
#include <optional>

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
    // Stop, pause, resume and seek are safe at any time and none of them reports
    // completion; they act at once, except that a stop or pause asked for while a source is
    // still opening takes effect as soon as it plays.
    void stop();
    void pause();
    void resume();
    void seek(std::chrono::milliseconds position);
    // The output's linear gain, from 0 to 1.
    void setVolume(double gain);
    double volume() const;

Q_SIGNALS:
    void stateChanged(zedaz::PlatformAudioPlayer::State state);
    void positionChanged(std::chrono::milliseconds position);
    void durationChanged(std::chrono::milliseconds duration);
    // The source played to its end.
    void completed();

    // Internal: the source of play request `request` opened, or failed to.
    void openingSettled(quint64 request, bool ok, const QString& error);

private:
    void setState(State state);
    void onStatus(int status);
    void onError(const QString& error);
    void settleOpening(bool ok, const QString& error);
    // Waits for the next openingSettled, at most the load limit; false when it did not come.
    QCoro::Task<bool> settled();

    QString m_playerId;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
    State m_state = State::stopped;
    quint64 m_request = 0;             // the latest play or stop
    std::optional<quint64> m_opening;  // the play whose source is being opened
    bool m_stopWhenOpened = false;     // a stop came while a source was being opened
    bool m_pauseWhenOpened = false;    // a pause came while a source was being opened
    bool m_mayRestart = false;         // the source may be restarted once if it ends at once
};

} // namespace zedaz

Q_DECLARE_METATYPE(zedaz::PlatformAudioPlayer::State)
