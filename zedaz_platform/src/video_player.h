#pragma once
// The platform video player: one video from a file, a network address or a content address,
// its value (initialised, playing, position, length, volume, picture shape) and the picture it
// shows now. Screens make players through VideoPlayer::create; the program installs the
// desktop implementation at start-up (registerDesktopVideoPlayer), and without one no player
// can be made. Made, used and signalled on the UI thread only; changed() tells listeners of
// every change of the value, pictureChanged() of every new picture.

#include <QImage>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace zedaz {

// Where a video is.
struct VideoSource {
    enum class Kind { file, network, content };
    Kind kind = Kind::file;
    QString value;

    static VideoSource file(const QString& path) { return {Kind::file, path}; }
    static VideoSource network(const QString& address) { return {Kind::network, address}; }
    static VideoSource content(const QString& address) { return {Kind::content, address}; }
    // An address that starts with "blob:" or "http" is a network address, one that starts
    // with "content:" a content address, anything else a file path.
    static VideoSource fromAddress(const QString& address);

    bool operator==(const VideoSource&) const = default;
};

struct VideoValue {
    bool initialized = false;
    bool playing = false;
    std::chrono::microseconds position{0};
    // 0 when the length is not known.
    std::chrono::microseconds duration{0};
    // 0 (silent) to 1.
    double volume = 1.0;
    // The picture's width ÷ height; 0 until its shape is known.
    double aspectRatio = 0.0;

    bool operator==(const VideoValue&) const = default;
};

class VideoPlayer : public QObject {
    Q_OBJECT
public:
    // The answer to initialise: ok, or the player's error text.
    struct Result {
        bool ok = true;
        QString error;
    };
    using Factory = std::function<std::unique_ptr<VideoPlayer>(const VideoSource&)>;

    // A player for the source, not yet initialised; nullptr when no implementation is installed.
    static std::unique_ptr<VideoPlayer> create(const VideoSource& source);
    // Replaces the implementation; an empty factory removes it.
    static void install(Factory factory);

    ~VideoPlayer() override = default;

    const VideoSource& source() const { return m_source; }
    const VideoValue& value() const { return m_value; }

    // Opens the source and shows its first picture. Fails for media that cannot be opened;
    // the player can then only be released.
    virtual QCoro::Task<Result> initialize() = 0;
    // Each of these acts at once; the value follows as the media framework reports it.
    virtual QCoro::Task<void> play() = 0;
    virtual QCoro::Task<void> pause() = 0;
    // Clamped to 0 … the length (when it is known).
    virtual QCoro::Task<void> seekTo(std::chrono::microseconds position) = 0;
    // Clamped to 0 … 1.
    virtual QCoro::Task<void> setVolume(double volume) = 0;

    // The picture shown now; null before the first one. With a size, the picture made at that
    // size (in pixels) for painting it one to one, which costs far less than scaling it while
    // painting; a picture of another size means it could not be made so and is to be scaled.
    virtual QImage picture(QSize size = {}) = 0;
    // How many pictures the media framework handed over since the player was made.
    virtual quint64 picturesReceived() const = 0;

Q_SIGNALS:
    void changed();
    void pictureChanged();

protected:
    explicit VideoPlayer(VideoSource source, QObject* parent = nullptr);
    // Stores the value and tells the listeners when it differs.
    void setValue(const VideoValue& value);

private:
    VideoSource m_source;
    VideoValue m_value;
};

} // namespace zedaz
