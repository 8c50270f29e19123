#pragma once
// A folders card of the music settings screen: the music folders, or the excluded folders,
// each row with its "Remove" button, and "Add folder". It follows the library's folders.

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

class QLabel;

namespace zedaz {

class MusicButton;
class MusicPlayer;
class SettingRows;
class ZedazFoldCard;

class FoldersCard : public QWidget {
    Q_OBJECT
public:
    enum class Folders { music, excluded };

    FoldersCard(MusicPlayer& music, Folders which, const QString& foldId, QWidget* parent = nullptr);

    ZedazFoldCard* card() const { return m_card; }
    QLabel* emptyText() const { return m_empty; }
    SettingRows* rows() const { return m_rows; }
    MusicButton* addButton() const { return m_add; }

private:
    void refresh();
    const QStringList& folders() const;
    void removeFolder(int row);
    QCoro::Task<void> addFolder();

    MusicPlayer& m_music;
    Folders m_which;
    ZedazFoldCard* m_card = nullptr;
    QLabel* m_empty = nullptr;
    SettingRows* m_rows = nullptr;
    MusicButton* m_add = nullptr;
    QStringList m_shown;
    bool m_built = false;
};

} // namespace zedaz
