#pragma once
// The music settings screen: a column of fold cards for the library (refresh and the catalog
// songs switch), the removed songs, the music folders, the excluded folders, the global
// equaliser, the global amplify level and the evening out of loudness. It reads MusicPlayer and writes through its
// operations; on each change of what it shows it brings the cards up to date, touching only
// what changed; playing on does not wake it. Its own state is whether
// a refresh runs and the equaliser description.

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include "song.h"

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace zedaz {

class CollapsibleCard;
class LoudnessCard;
class MusicButton;
class MusicPlayer;
class NavRoute;
class PacedWrite;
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
    bool ready() const { return m_ready; }
    const std::optional<EqualizerInfo>& info() const { return m_info; }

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
    ZedazFoldCard* libraryCard() const { return m_libraryCard; }
    CollapsibleCard* restoreCard() const { return m_restoreCard; }
    ZedazFoldCard* foldersCard() const { return m_folders.card; }
    ZedazFoldCard* excludedCard() const { return m_excluded.card; }
    ZedazFoldCard* equalizerCard() const { return m_equalizerCard; }
    ZedazFoldCard* amplifyCard() const { return m_amplifyCard; }
    LoudnessCard* loudnessCard() const { return m_loudness; }
    SettingTile* refreshTile() const { return m_refreshTile; }
    QWidget* refreshSpinner() const { return m_spinner; }
    SettingTile* catalogTile() const { return m_catalogTile; }
    ZedazSwitch* catalogSwitch() const { return m_catalogSwitch; }
    QLabel* restoreText() const { return m_restoreText; }
    SettingRows* restoreRows() const { return m_restoreRows; }
    MusicButton* restoreAllButton() const { return m_restoreAll; }
    SettingRows* folderRows() const { return m_folders.rows; }
    SettingRows* excludedRows() const { return m_excluded.rows; }
    QLabel* foldersEmptyText() const { return m_folders.empty; }
    QLabel* excludedEmptyText() const { return m_excluded.empty; }
    MusicButton* addFolderButton() const { return m_folders.add; }
    MusicButton* addExcludedButton() const { return m_excluded.add; }
    SettingTile* equalizerTile() const { return m_eqTile; }
    ZedazSwitch* equalizerSwitch() const { return m_eqSwitch; }
    QWidget* presetChips() const { return m_chips; }
    QList<ZedazSlider*> bandSliders() const { return m_bandSliders; }
    QList<QLabel*> bandValues() const { return m_bandValues; }
    QLabel* amplifyText() const { return m_amplifyText; }
    ZedazSlider* amplifySlider() const { return m_amplifySlider; }
    PacedWrite& equalizerWrites() const { return *m_eqWrites; }
    PacedWrite& amplifyWrites() const { return *m_amplifyWrites; }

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
    // One of the two folder cards.
    struct FolderCard {
        ZedazFoldCard* card = nullptr;
        QLabel* empty = nullptr;
        SettingRows* rows = nullptr;
        MusicButton* add = nullptr;
        QStringList shown;
        bool built = false;
    };
    enum class Folders { music, excluded };

    void build();
    QWidget* buildLibraryCard();
    QWidget* buildRestoreCard();
    QWidget* buildFolderCard(FolderCard& card, Folders which);
    QWidget* buildEqualizerCard();
    QWidget* buildAmplifyCard();
    void buildBands();

    // Brings every card up to date with the service.
    void rebuild();
    void rebuildLibrary();
    void rebuildRestore();
    void rebuildFolders(FolderCard& card, const QStringList& folders, Folders which);
    void rebuildEqualizer();
    void rebuildAmplify();

    // The levels the sliders show: one per band of the description.
    QList<int> levels() const;
    void moveBand(int band, int value);
    void moveAmplify(int value);
    void removeFolder(Folders which, int row);
    QCoro::Task<void> addFolder(Folders which);
    QCoro::Task<void> choosePreset(int preset);
    QCoro::Task<void> askEqualizer();
    static QCoro::Task<void> refreshNow(QPointer<MusicSettingsPage> page, MusicPlayer& music);
    bool gone() const { return m_gone; }

    MusicPlayer& m_music;
    bool m_busy = false;
    bool m_ready = false;
    bool m_asked = false;
    bool m_gone = false;
    std::optional<EqualizerInfo> m_info;

    ZedazAppBar* m_appBar = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_permissions = nullptr;
    QWidget* m_desktop = nullptr;

    ZedazFoldCard* m_libraryCard = nullptr;
    SettingTile* m_refreshTile = nullptr;
    QWidget* m_spinner = nullptr;
    SettingTile* m_catalogTile = nullptr;
    ZedazSwitch* m_catalogSwitch = nullptr;

    CollapsibleCard* m_restoreCard = nullptr;
    QLabel* m_restoreText = nullptr;
    SettingRows* m_restoreRows = nullptr;
    MusicButton* m_restoreAll = nullptr;
    QList<Song> m_hiddenShown;
    bool m_restoreBuilt = false;

    FolderCard m_folders;
    FolderCard m_excluded;

    ZedazFoldCard* m_equalizerCard = nullptr;
    SettingTile* m_eqTile = nullptr;
    ZedazSwitch* m_eqSwitch = nullptr;
    QWidget* m_eqControls = nullptr;
    QWidget* m_chips = nullptr;
    QList<ZedazSlider*> m_bandSliders;
    QList<QLabel*> m_bandValues;

    ZedazFoldCard* m_amplifyCard = nullptr;
    QLabel* m_amplifyText = nullptr;
    ZedazSlider* m_amplifySlider = nullptr;
    LoudnessCard* m_loudness = nullptr;

    PacedWrite* m_eqWrites = nullptr;
    PacedWrite* m_amplifyWrites = nullptr;
};

} // namespace zedaz
