#pragma once
// The "Amplify" fold card of the music settings screen: the global amplify level in words and
// on a slider; a dragged slider is heard at once and stored a few times a second. It follows
// the service's sound settings.

#include <QWidget>

class QLabel;

namespace zedaz {

class MusicPlayer;
class PacedWrite;
class ZedazFoldCard;
class ZedazSlider;

class AmplifyCard : public QWidget {
    Q_OBJECT
public:
    AmplifyCard(MusicPlayer& music, const QString& foldId, QWidget* parent = nullptr);
    ~AmplifyCard() override;

    ZedazFoldCard* card() const { return m_card; }
    QLabel* text() const { return m_text; }
    ZedazSlider* slider() const { return m_slider; }
    PacedWrite& writes() const { return *m_writes; }

private:
    void refresh();
    void move(int value);

    MusicPlayer& m_music;
    ZedazFoldCard* m_card = nullptr;
    QLabel* m_text = nullptr;
    ZedazSlider* m_slider = nullptr;
    PacedWrite* m_writes = nullptr;
};

} // namespace zedaz
