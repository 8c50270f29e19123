#pragma once
// The empty state of the music screens: a brand-gradient tile with a white icon, a centred
// text under it and, when given, one action button under that.

#include <QWidget>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace zedaz {

class EmptyState : public QWidget {
    Q_OBJECT
public:
    // `icon` is a Material Icons ligature name ("library_music").
    EmptyState(const QString& icon, const QString& text, QWidget* parent = nullptr);

    QString icon() const { return m_icon; }
    QString text() const;
    void setIcon(const QString& icon);
    void setText(const QString& text);

    // Shows `button` under the text; the state takes ownership. nullptr removes the action.
    void setAction(QAbstractButton* button);
    QAbstractButton* action() const { return m_action; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect tileRect() const;

    QString m_icon;
    QWidget* m_tile = nullptr;
    QLabel* m_label = nullptr;
    QAbstractButton* m_action = nullptr;
    QVBoxLayout* m_layout = nullptr;
};

} // namespace zedaz
