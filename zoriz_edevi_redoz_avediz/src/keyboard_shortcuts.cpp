/*
 * Turns key presses and the mouse's side buttons inside one window into player and navigation
 * actions, and builds the sheet that lists them. The application-wide filter sees a press at the
 * focused control first and again at each parent it climbs to unused. On the way up handleFirst()
 * holds back the keys that controls need; at the window itself handle(), the full key table,
 * decides alone. Going back and forward asks for a modal in front first, then the shared
 * NavHistory about the top screen of the stack.
 */
#include "keyboard_shortcuts.h"

#include "icon_button.h"
#include "kit_text.h"
#include "music_player.h"
#include "nav_history.h"
#include "nav_stack.h"
#include "zedaz_app_bar.h"
#include "zedaz_overlay.h"
#include "zedaz_sheets.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

namespace zedaz {

using namespace std::chrono_literals;

namespace {

// Both titles are shown in the sheet and also searched for: as tooltips of the home screen's
// buttons, and the first as the accessible name of an app bar's title. If the wording differs
// there, Ctrl+O or Ctrl+, finds no button and does nothing.
const QString settingsTitle = QStringLiteral("Music settings");
const QString addFilesTitle = QStringLiteral("Add music files");

// Read-only fields count as plain controls, so the arrows stay the player's there. Spin boxes and
// editable combo boxes are asked for by their own class, because they hold the focus in place of
// the line edit inside them.
bool isTextField(const QWidget* widget)
{
    if (!widget)
        return false;
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    return false;
}

// A key cap: the key's name on a tonal rounded box.
QLabel* keyCap(const QString& keys, QWidget* parent)
{
    auto* label = kitLabel(keys, TextStyle::labelLarge, 700, &ColorScheme::onSecondaryContainer, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(10, 4, 10, 4);
    // The colour goes into the style sheet as fixed text, so a cap keeps the scheme of the moment
    // it was made; the sheet makes new caps when it is built.
    label->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; }")
                             .arg(AppTheme::scheme().secondaryContainer.name(QColor::HexArgb)));
    return label;
}

} // namespace

// Text for the reader only: the keys are decided in handle(), handleFirst() and eventFilter(), so
// a changed key or step, such as the 5 seconds, has to be changed here too.
QList<ShortcutRow> keyboardShortcutRows()
{
    return {
        {QStringLiteral("Space"), QStringLiteral("Play or pause (not while typing)")},
        {QStringLiteral("Ctrl+Left"), QStringLiteral("Previous song")},
        {QStringLiteral("Ctrl+Right"), QStringLiteral("Next song")},
        {QStringLiteral("Shift+Left"), QStringLiteral("Back 5 seconds")},
        {QStringLiteral("Shift+Right"), QStringLiteral("On 5 seconds")},
        {QStringLiteral("Ctrl+Up"), QStringLiteral("Volume up")},
        {QStringLiteral("Ctrl+Down"), QStringLiteral("Volume down")},
        {QStringLiteral("Ctrl+F"), QStringLiteral("Search songs")},
        {QStringLiteral("Ctrl+O"), addFilesTitle},
        {QStringLiteral("Ctrl+,"), settingsTitle},
        {QStringLiteral("Ctrl+Q"), QStringLiteral("Quit")},
        {QStringLiteral("F1"), QStringLiteral("Show hints")},
        {QStringLiteral("Esc"), QStringLiteral("Close the sheet or dialog in front, or go back")},
        {QStringLiteral("Alt+Left"), QStringLiteral("Back")},
        {QStringLiteral("Alt+Right"), QStringLiteral("Forward")},
        {QStringLiteral("Media keys"), QStringLiteral("Play, pause, stop, next and previous, also from the desktop")},
    };
}

void showKeyboardShortcuts(QWidget* context)
{
    ZedazSheetOptions options;
    options.dragHandle = true;
    zedazSheetValue(
        context,
        [] {
            auto* sheet = new QWidget;
            sheet->setObjectName(QStringLiteral("keyboardShortcuts"));
            auto* column = new QVBoxLayout(sheet);
            column->setContentsMargins(20, 8, 20, 20);
            column->setSpacing(12);
            column->addWidget(kitLabel(QStringLiteral("Keyboard shortcuts"), TextStyle::titleLarge, 700,
                                       &ColorScheme::onSurface, sheet));
            auto* grid = new QGridLayout;
            grid->setHorizontalSpacing(16);
            grid->setVerticalSpacing(8);
            int row = 0;
            for (const ShortcutRow& shortcut : keyboardShortcutRows()) {
                grid->addWidget(keyCap(shortcut.keys, sheet), row, 0, Qt::AlignLeft | Qt::AlignVCenter);
                grid->addWidget(kitLabel(shortcut.action, TextStyle::bodyLarge, -1, &ColorScheme::onSurface, sheet),
                                row, 1);
                ++row;
            }
            // Spare width goes to the action column, which keeps the descriptions close to their
            // key caps.
            grid->setColumnStretch(1, 1);
            column->addLayout(grid);
            return sheet;
        },
        options);
}

KeyboardShortcuts::KeyboardShortcuts(QWidget* window, NavStack* stack, MusicPlayer& music)
    : QObject(window)
    , m_window(window)
    , m_stack(stack)
    , m_music(music)
{
    // Seen before the focused control: most of the player's keys win over the control's own
    // use of them. Space waits until it reaches the window unused.
    qApp->installEventFilter(this);
}

KeyboardShortcuts::~KeyboardShortcuts()
{
    qApp->removeEventFilter(this);
}

bool KeyboardShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
        || type == QEvent::MouseButtonDblClick;
    // The native window object that relays the input is no widget and is passed over, so a press
    // is looked at from the first widget on.
    if ((type != QEvent::KeyPress && !mouse) || !m_window || !watched->isWidgetType())
        return false;
    auto* receiver = static_cast<QWidget*>(watched);
    if (receiver->window() != m_window)
        return false;
    if (mouse) {
        // The mouse's side buttons: acted on when pressed, their release and double click
        // swallowed with them.
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        if (button != Qt::BackButton && button != Qt::ForwardButton)
            return false;
        if (type == QEvent::MouseButtonPress && button == Qt::BackButton)
            goBack(false);
        else if (type == QEvent::MouseButtonPress)
            goForward();
        // Swallowed even when there was nowhere to go, so the control under the pointer does not
        // react to a side button.
        return true;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    // When handle() has no use for a key at the window, the next line gives false as well and Qt
    // carries on with it.
    if (receiver == m_window && handle(key))
        return true;
    return receiver != m_window && handleFirst(key, receiver);
}

// Example: Space on a focused button is left to the button, which uses it. On a control that
// ignores Space, the press climbs to the window and plays or pauses there.
bool KeyboardShortcuts::handleFirst(QKeyEvent* event, QWidget* receiver)
{
    // Text fields keep their own uses of the arrows (word moves, selection) and Space.
    const int key = event->key();
    // Arrows on the number pad carry the keypad flag, which would make the exact comparisons below
    // fail; without it Ctrl+Left there is the same as on the main keys.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_Space && modifiers == Qt::NoModifier)
        return false;
    // Escape goes back only when the control in front has no use for it.
    if (key == Qt::Key_Escape && modifiers == Qt::NoModifier)
        return false;
    // Alt with an arrow is not held back, so Alt+Left leaves the screen even while typing. Ctrl+Up
    // and Ctrl+Down are not in the test either and change the volume from within a text field.
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && modifiers != Qt::AltModifier && isTextField(receiver))
        return false;
    return handle(event);
}

// True means the key is used up, also when there was nothing to do, as for Pause on a paused song.
// The media keys count with any modifier held; most of the others need exactly the modifiers
// given.
bool KeyboardShortcuts::handle(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    switch (key) {
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_MediaPlay: // the keyboard's one play key plays or pauses, as in every player
        m_music.toggle();
        return true;
    case Qt::Key_MediaPause:
        // toggle() goes both ways, so without this test Pause would start a paused song.
        if (m_music.playback().playing())
            m_music.toggle();
        return true;
    case Qt::Key_MediaStop:
        stop();
        return true;
    case Qt::Key_MediaNext:
        m_music.next();
        return true;
    case Qt::Key_MediaPrevious:
        m_music.previous();
        return true;
    default:
        break;
    }

    if (key == Qt::Key_Space && modifiers == Qt::NoModifier) {
        // The press may have arrived at the window by now, so the text field is looked for by
        // focus and not by receiver.
        if (isTextField(QApplication::focusWidget()))
            return false;
        m_music.toggle();
        return true;
    }
    if (modifiers == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_Left:
            m_music.previous();
            return true;
        case Qt::Key_Right:
            m_music.next();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            // Counted from the volume now in use: at 40 percent Ctrl+Up asks for 45 and Ctrl+Down
            // for 35. A key held down repeats its press and so steps on.
            m_music.setVolume(m_music.outputVolume().percent() + (key == Qt::Key_Up ? volumeStep : -volumeStep));
            return true;
        case Qt::Key_F:
            focusSearch();
            return true;
        case Qt::Key_O:
            clickHomeButton(addFilesTitle);
            return true;
        case Qt::Key_Comma:
            openSettings();
            return true;
        case Qt::Key_Q:
            if (m_window)
                m_window->close();
            return true;
        // Other Ctrl keys go on to the control, so copy and paste in a text field keep working.
        default:
            return false;
        }
    }
    if (modifiers == Qt::ShiftModifier && (key == Qt::Key_Left || key == Qt::Key_Right)) {
        m_music.seekBy(key == Qt::Key_Left ? -5000ms : 5000ms);
        return true;
    }
    if (key == Qt::Key_F1 && modifiers == Qt::NoModifier) {
        showHints();
        return true;
    }
    // False while a modal is open or nothing can be left, so Escape then stays unused here.
    if (key == Qt::Key_Escape && modifiers == Qt::NoModifier)
        return goBack(true);
    if ((key == Qt::Key_Left && modifiers == Qt::AltModifier) || key == Qt::Key_Back)
        return goBack(false);
    if ((key == Qt::Key_Right && modifiers == Qt::AltModifier) || key == Qt::Key_Forward)
        return goForward();
    return false;
}

// Looked up afresh at each press, since sheets and dialogs come and go; without a stack or an
// overlay nothing is in front.
QWidget* KeyboardShortcuts::frontModal() const
{
    const ZedazOverlay* overlay = m_stack ? ZedazOverlay::of(m_stack) : nullptr;
    return overlay ? overlay->topModal() : nullptr;
}

// `escape` tells a real Escape press from Alt+Left, the Back key and the mouse. The result says
// whether the press was used.
bool KeyboardShortcuts::goBack(bool escape)
{
    if (QWidget* modal = frontModal()) {
        // Escape reaches the sheet or dialog by itself; Back closes it as Escape does (one
        // that may not be dismissed stays).
        if (escape)
            return false;
        // The sent press passes through this filter too. handleFirst() lets Escape by, and should
        // it climb to the window, goBack(true) returns false while the modal is open, so it cannot
        // go round in circles.
        QKeyEvent close(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(modal, &close);
        // Used up even when the modal stays, so the screen behind it does not move.
        return true;
    }
    QWidget* screen = topScreen();
    if (!screen || !NavHistory::instance().canBack(screen))
        return false;
    NavHistory::instance().back(screen);
    return true;
}

// A modal blocks Forward without being closed by it.
bool KeyboardShortcuts::goForward()
{
    QWidget* screen = topScreen();
    if (frontModal() || !screen || !NavHistory::instance().canForward(screen))
        return false;
    NavHistory::instance().forward(screen);
    return true;
}

// Callers have to check for nullptr: the stack may be gone or empty.
QWidget* KeyboardShortcuts::topScreen() const
{
    if (!m_stack || !m_stack->top())
        return nullptr;
    return m_stack->top()->widget();
}

void KeyboardShortcuts::focusSearch()
{
    QWidget* screen = topScreen();
    if (!screen)
        return;
    if (auto* field = screen->findChild<QLineEdit*>(QStringLiteral("musicSearch"))) {
        field->setFocus(Qt::ShortcutFocusReason);
        // With the old text selected, the first letter typed starts a new search.
        field->selectAll();
    }
}

void KeyboardShortcuts::openSettings()
{
    if (!m_stack || m_stack->routes().isEmpty())
        return;
    // Already there: nothing to open.
    if (QWidget* screen = topScreen()) {
        // Without this check Ctrl+, on the settings screen would click the home screen's button
        // once more.
        if (auto* bar = screen->findChild<ZedazAppBar*>(); bar && bar->titleArea()->accessibleName() == settingsTitle)
            return;
    }
    clickHomeButton(settingsTitle);
}

// The first route is the home screen, which stays reachable here while other screens cover it. The
// first button that matches is clicked and the search ends.
void KeyboardShortcuts::clickHomeButton(const QString& tooltip)
{
    if (!m_stack || m_stack->routes().isEmpty())
        return;
    QWidget* home = m_stack->routes().first()->widget();
    if (!home)
        return;
    for (auto* button : home->findChildren<IconButton*>()) {
        if (button->toolTip() == tooltip) {
            button->click();
            return;
        }
    }
}

// With a stop function set, that function does everything. The fallback pauses first, so the song
// does not sound again from its start.
void KeyboardShortcuts::stop()
{
    if (m_stop) {
        m_stop();
        return;
    }
    if (m_music.playback().playing())
        m_music.toggle();
    m_music.seek(0ms);
}

void KeyboardShortcuts::showHints()
{
    if (QWidget* screen = topScreen()) {
        if (auto* bar = screen->findChild<ZedazAppBar*>())
            bar->showHints();
    }
}

} // namespace zedaz
