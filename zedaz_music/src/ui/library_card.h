#pragma once
// The "Library" fold card of the music settings screen: "Refresh library", with a spinner while
// a refresh or a load runs, and the catalog songs switch. It follows the service's load and
// catalog state; the screen runs the refresh itself and says when one runs.

#include <QWidget>

namespace zedaz {

class MusicPlayer;
class SettingTile;
class ZedazFoldCard;
class ZedazSwitch;

class LibraryCard : public QWidget {
    Q_OBJECT
public:
    LibraryCard(MusicPlayer& music, const QString& foldId, QWidget* parent = nullptr);

    // A refresh of the screen runs: the spinner shows as for a load.
    void setBusy(bool busy);

    ZedazFoldCard* card() const { return m_card; }
    SettingTile* refreshTile() const { return m_refreshTile; }
    QWidget* spinner() const { return m_spinner; }
    SettingTile* catalogTile() const { return m_catalogTile; }
    ZedazSwitch* catalogSwitch() const { return m_catalogSwitch; }

signals:
    // "Refresh library" was pressed while nothing ran.
    void refreshAsked();

private:
    void refresh();

    MusicPlayer& m_music;
    bool m_busy = false;
    ZedazFoldCard* m_card = nullptr;
    SettingTile* m_refreshTile = nullptr;
    QWidget* m_spinner = nullptr;
    SettingTile* m_catalogTile = nullptr;
    ZedazSwitch* m_catalogSwitch = nullptr;
};

} // namespace zedaz
