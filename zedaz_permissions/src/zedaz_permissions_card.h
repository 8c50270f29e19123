#pragma once
// The card that explains which accesses the app asks for and why, on platforms that grant
// media access at run time. A fold card (its open state kept under its id) listing each
// access with its icon, title and reason, its state as the platform reports it, and an
// "Allow" button that shows the platform's own request while the access is not allowed.
// It reads the states again whenever the app comes back to the foreground, since the user
// may have changed them in the system's settings meanwhile.

#include "zedaz_permission.h"

#include <QList>
#include <QMargins>
#include <QMetaObject>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;

namespace zedaz {

class ZedazFoldCard;

class ZedazPermissionsCard : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString id;
        QList<ZedazPermission> permissions;
        QMargins padding;
        // Hide the whole card while every access it lists is allowed.
        bool hideWhenAllowed = false;
    };

    explicit ZedazPermissionsCard(Options options, QWidget* parent = nullptr);
    // Releases the foreground listener.
    ~ZedazPermissionsCard() override;

    const Options& options() const { return m_options; }
    ZedazFoldCard* foldCard() const { return m_card; }

    // The state last read for the access (none when the card does not list it).
    std::optional<ZedazAccessState> stateOf(ZedazAccess access) const;
    // The "Allow" button of an entry, or nullptr (not listed, or nothing to ask for).
    QAbstractButton* allowButton(ZedazAccess access) const;
    QString stateText(ZedazAccess access) const;

    // Reads every state from the platform again and redraws what changed.
    void reread();

    // The words for a state: "Allowed", "Not allowed", "Not asked yet", "Not offered here".
    static QString wordsFor(ZedazAccessState state);

private:
    struct Entry {
        ZedazPermission permission;
        ZedazAccessState state = ZedazAccessState::notAsked;
        QLabel* stateLabel = nullptr;
        QLabel* missing = nullptr;
        QAbstractButton* allow = nullptr;
    };

    QWidget* buildRow(Entry& entry);
    void show(Entry& entry);
    void summarise();
    void ask(ZedazAccess access);

    Options m_options;
    QList<Entry> m_entries;
    ZedazFoldCard* m_card = nullptr;
    QMetaObject::Connection m_foreground;
};

} // namespace zedaz
