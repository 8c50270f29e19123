#pragma once
// The standard fold card: a ZedazPanel whose open state is remembered per identifier in
// ZedazFolds. A tap on the header flips it and stores the new state. A caller may instead
// drive the state itself (`open` given), and the card then follows that value.

#include <QWidget>

#include <optional>

namespace zedaz {

class ZedazPanel;

class ZedazFoldCard : public QWidget {
    Q_OBJECT
public:
    ZedazFoldCard(const QString& id, const QString& icon, const QString& title, const QString& subtitle,
                  QWidget* body, bool alert = false, std::optional<bool> open = std::nullopt,
                  QWidget* parent = nullptr);

    QString id() const { return m_id; }
    bool isOpen() const { return m_open; }
    ZedazPanel* panel() const { return m_panel; }

    void setSubtitle(const QString& subtitle);
    void setAlert(bool alert);
    // A new caller-given state: taken when it differs from the previous given one and from now.
    void setGivenOpen(std::optional<bool> open);

    // Flips the card and stores the new state.
    void toggle();

private:
    void take(bool open);

    QString m_id;
    std::optional<bool> m_given;
    bool m_open = false;
    ZedazPanel* m_panel = nullptr;
};

} // namespace zedaz
