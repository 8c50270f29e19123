#pragma once
// The content of the "Add to playlist" dialog: the playlists by name, each with the number of
// songs stored for it, and a "New playlist" field. Closing yields the chosen or the typed
// (trimmed) name; an empty name keeps the dialog open.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLineEdit;

namespace zedaz {

class MusicPlayer;

class PlaylistPicker : public QWidget {
    Q_OBJECT
public:
    explicit PlaylistPicker(MusicPlayer& music, QWidget* parent = nullptr);

    // Shows the dialog on the overlay that encloses `context`; the name, or nothing when it
    // was cancelled or dismissed.
    static QCoro::Task<std::optional<QString>> ask(QWidget* context, MusicPlayer& music);

    // The playlist rows, in the order shown.
    QList<QAbstractButton*> rows() const { return m_rows; }
    QLineEdit* field() const { return m_field; }
    QAbstractButton* createButton() const { return m_create; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Closes with the field's trimmed text unless it is empty.
    void create();

    QList<QAbstractButton*> m_rows;
    QLineEdit* m_field = nullptr;
    QAbstractButton* m_create = nullptr;
};

} // namespace zedaz
