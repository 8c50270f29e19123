#pragma once
// The "Restore to Library" card of the music settings screen: the songs removed from the
// library, each with "Restore", and "Restore all". It follows the library.

#include "library/song.h"

#include <QWidget>

class QLabel;

namespace zedaz {

class CollapsibleCard;
class MusicButton;
class MusicPlayer;
class SettingRows;

class RestoreCard : public QWidget {
    Q_OBJECT
public:
    RestoreCard(MusicPlayer& music, const QString& foldId, QWidget* parent = nullptr);

    CollapsibleCard* card() const { return m_card; }
    QLabel* text() const { return m_text; }
    SettingRows* rows() const { return m_rows; }
    MusicButton* restoreAll() const { return m_restoreAll; }

private:
    void refresh();

    MusicPlayer& m_music;
    CollapsibleCard* m_card = nullptr;
    QLabel* m_text = nullptr;
    SettingRows* m_rows = nullptr;
    MusicButton* m_restoreAll = nullptr;
    QList<Song> m_hiddenShown;
    bool m_built = false;
};

} // namespace zedaz
