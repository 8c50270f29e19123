#pragma once
// The window's keyboard. Space plays or pauses when it reaches the window unused: never while
// a text field has the focus, and a focused button, chip or list row uses it itself. The
// other keys are the player's whatever has the focus, except that a text field keeps its
// arrows: Ctrl+F goes to the search field; Ctrl+Left/Right skip; Shift+Left/Right seek by
// 5 seconds; Ctrl+Up/Down change the volume by 5 percent; Ctrl+O adds music files; Ctrl+,
// opens the music settings; Ctrl+Q quits; F1 shows the hints. The media keys: Play (the
// keyboard's one play key) plays or pauses, Pause pauses, Stop stops as the desktop's media
// controls do, Next and Previous skip.
// Going back and forward: Escape, Alt+Left and the mouse's Back button do what the app bar's
// Back does on the screen in front (leave a pushed screen, or close what it has open);
// Alt+Right and the mouse's Forward button what its Forward does. A sheet, dialog, menu or the
// hints in front close first: Escape is theirs, and Back closes them as Escape would.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QList>

#include <functional>

class QKeyEvent;
class QWidget;

namespace zedaz {

class MusicPlayer;
class NavStack;

struct ShortcutRow {
    QString keys;
    QString action;
};

// The rows of the "Keyboard shortcuts" sheet, in order.
QList<ShortcutRow> keyboardShortcutRows();

// Opens the "Keyboard shortcuts" sheet over the screen of `context`.
void showKeyboardShortcuts(QWidget* context);

class KeyboardShortcuts : public QObject {
    Q_OBJECT
public:
    // Listens to the keys that reach `window`, whose screens live on `stack`.
    KeyboardShortcuts(QWidget* window, NavStack* stack, MusicPlayer& music);
    ~KeyboardShortcuts() override;

    // Carries out the key's action; false when the key is not one of the player's.
    bool handle(QKeyEvent* event);

    // What the Stop media key does: the media controls' Stop, so the desktop sees it; without
    // one it pauses at the start of the song.
    void setStop(std::function<void()> stop) { m_stop = std::move(stop); }

    // The volume's step for Ctrl+Up and Ctrl+Down, in percent.
    static constexpr int volumeStep = 5;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A key on its way to the focused control `receiver`, before the control sees it.
    bool handleFirst(QKeyEvent* event, QWidget* receiver);
    QWidget* topScreen() const;
    // The sheet, dialog, menu or hints overlay in front of the screens, or nullptr.
    QWidget* frontModal() const;
    bool goBack(bool escape);
    bool goForward();
    void focusSearch();
    void openSettings();
    // Clicks the home screen's button with this tooltip (it knows what to open).
    void clickHomeButton(const QString& tooltip);
    void stop();
    void showHints();

    QPointer<QWidget> m_window;
    QPointer<NavStack> m_stack;
    MusicPlayer& m_music;
    std::function<void()> m_stop;
};

} // namespace zedaz
