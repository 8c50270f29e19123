#pragma once
// The music settings screen: a column of fold cards for the library (refresh and the catalog
// songs switch), the removed songs, the music folders, the excluded folders, the global
// equaliser, the global amplify level and the evening out of loudness. Each card is a class of
// its own that reads MusicPlayer, writes through its operations and follows the changes it
// shows, touching only what changed. The screen holds the cards, runs "Refresh library" and
// asks for the equaliser's description.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include "library/song.h"

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;

namespace zedaz {

class AmplifyCard;
class CollapsibleCard;
class EqualizerCard;
class FoldersCard;
class LibraryCard;
class LoudnessCard;
class MusicButton;
class MusicPlayer;
class NavRoute;
class PacedWrite;
class RestoreCard;
class SettingRows;
class SettingTile;
class ZedazAppBar;
class ZedazFoldCard;
class ZedazSlider;
class ZedazSwitch;
class MusicSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit MusicSettingsPage(MusicPlayer& music, QWidget* parent = nullptr);
    ~MusicSettingsPage() override;

    // Pushes the screen onto the navigation stack that holds `context`; nullptr without one.
    static NavRoute* open(QWidget* context, MusicPlayer& music);

    // A control shown above the other cards (the permissions card on platforms that ask for
    // media access at run time), made for each screen; none by default.
    using PermissionsCard = std::function<QWidget*(MusicSettingsPage* screen)>;
    static void setPermissionsCard(PermissionsCard card);
    static const PermissionsCard& permissionsCard();
    // A card of the desktop's own choices (the song notifications), made for each screen and
    // shown below the others; none by default.
    static void setDesktopCard(PermissionsCard card);

    // The fold identifiers of the cards, in their order on the screen.
    static const QStringList& foldIds();

    MusicPlayer& music() const { return m_music; }
    // A refresh runs.
    bool busy() const { return m_busy; }
    // The equaliser description has arrived.
    bool ready() const;
    const std::optional<EqualizerInfo>& info() const;

    // "Refresh library": reloads the library, syncs the catalog songs and reports the result
    // in a banner while the screen is still there. A call while one runs does nothing.
    QCoro::Task<void> refresh();

    // The catalog server's host name, as the screen shows it.
    QString catalogHost() const;

    // Band labels: "63 Hz", "1 kHz", "2.5 kHz".
    static QString frequencyLabel(int hertz);
    // Millibels as decibels with one decimal ("3.0") or none ("3").
    static QString decibels(int mb, int decimals);

    // The controls, for tests and the tools that render the screen.
    ZedazAppBar* appBar() const { return m_appBar; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* permissionsCardShown() const { return m_permissions; }
    QWidget* desktopCardShown() const { return m_desktop; }
    ZedazFoldCard* libraryCard() const;
    CollapsibleCard* restoreCard() const;
    ZedazFoldCard* foldersCard() const;
    ZedazFoldCard* excludedCard() const;
    ZedazFoldCard* equalizerCard() const;
    ZedazFoldCard* amplifyCard() const;
    LoudnessCard* loudnessCard() const { return m_loudness; }
    SettingTile* refreshTile() const;
    QWidget* refreshSpinner() const;
    SettingTile* catalogTile() const;
    ZedazSwitch* catalogSwitch() const;
    QLabel* restoreText() const;
    SettingRows* restoreRows() const;
    MusicButton* restoreAllButton() const;
    SettingRows* folderRows() const;
    SettingRows* excludedRows() const;
    QLabel* foldersEmptyText() const;
    QLabel* excludedEmptyText() const;
    MusicButton* addFolderButton() const;
    MusicButton* addExcludedButton() const;
    SettingTile* equalizerTile() const;
    ZedazSwitch* equalizerSwitch() const;
    QWidget* presetChips() const;
    QList<ZedazSlider*> bandSliders() const;
    QList<QLabel*> bandValues() const;
    QLabel* amplifyText() const;
    ZedazSlider* amplifySlider() const;
    PacedWrite& equalizerWrites() const;
    PacedWrite& amplifyWrites() const;

    // The screen's Tab stops in reading order: the app bar, then the cards' controls from the
    // top, whatever order the cards made them in.
    QList<QWidget*> tabStops() const;

signals:
    // A refresh ended (also when its banner was skipped).
    void refreshed();

protected:
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void build();
    QCoro::Task<void> askEqualizer();
    static QCoro::Task<void> refreshNow(QPointer<MusicSettingsPage> page, MusicPlayer& music);
    bool gone() const { return m_gone; }

    MusicPlayer& m_music;
    bool m_busy = false;
    bool m_asked = false;
    bool m_gone = false;

    ZedazAppBar* m_appBar = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_permissions = nullptr;
    QWidget* m_desktop = nullptr;

    LibraryCard* m_library = nullptr;
    RestoreCard* m_restore = nullptr;
    FoldersCard* m_folders = nullptr;
    FoldersCard* m_excluded = nullptr;
    EqualizerCard* m_equalizer = nullptr;
    AmplifyCard* m_amplify = nullptr;
    LoudnessCard* m_loudness = nullptr;
};

} // namespace zedaz
