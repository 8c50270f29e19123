#pragma once
// The transport row: [shuffle], back 5 s, previous, play/pause, next, on 5 s and the mode
// button, in the now-playing bar (small) and the full player (big). The row shrinks every
// control by one factor when it lacks room. No control is ever disabled: what a call does at
// the ends of the queue or with no song is the service's business.

#include <QWidget>

namespace zedaz {

class ModeButton;
class MusicPlayer;
class ScaledButton;
class ShuffleQueueButton;

class TransportControls : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `shuffle` (may be nullptr) and `mode`.
    TransportControls(MusicPlayer& music, bool big, ShuffleQueueButton* shuffle, ModeButton* mode,
                      QWidget* parent = nullptr);

    bool big() const { return m_big; }
    // The play/pause circle ("Play" or "Pause").
    ScaledButton* playButton() const { return m_play; }
    // The control whose tooltip or spoken name is `name`, or nullptr.
    QWidget* control(const QString& name) const;
    // The factor the controls are drawn at now (1 when they fit).
    qreal scale() const { return m_scale; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize naturalSize() const;
    void layoutControls();
    void refresh();

    MusicPlayer& m_music;
    bool m_big;
    QList<ScaledButton*> m_buttons;
    ScaledButton* m_play = nullptr;
    qreal m_scale = 1.0;
    QSize m_laidOutFor;
};

} // namespace zedaz
