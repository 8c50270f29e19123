#pragma once
// The plain fold card: a flat section card with an expandable tile (title, subtitle that
// always shows, trailing controls before the fold arrow) whose state is remembered in
// ZedazFolds like the fold card's. No icon and no alert mode.

#include <QList>
#include <QWidget>

namespace zedaz {

class FoldReveal;
class ZedazFoldArrow;

class CollapsibleCard : public QWidget {
    Q_OBJECT
public:
    CollapsibleCard(const QString& id, const QString& title, const QString& subtitle, const QList<QWidget*>& children,
                    const QList<QWidget*>& trailing = {}, QWidget* parent = nullptr);

    QString id() const { return m_id; }
    bool isOpen() const { return m_open; }
    void setSubtitle(const QString& subtitle);
    QWidget* header() const { return m_header; }
    // Opens or closes the tile as a tap on its header does, and stores the state.
    void setExpanded(bool open);

private:
    QString m_id;
    bool m_open = false;
    QWidget* m_header = nullptr;
    FoldReveal* m_reveal = nullptr;
    ZedazFoldArrow* m_arrow = nullptr;
};

} // namespace zedaz
