#pragma once
// The face of a fold card on a bevel: a header row (gradient badge, title, a one-line summary
// that hides while open, the fold arrow) that is one tap target, and the body below it, which
// opens and closes over 200 ms anchored at the top. In alert mode the badge carries an error
// dot and the summary shows in the error style (up to two lines) even while open.

#include <QWidget>

namespace zedaz {

class FoldReveal;
class PanelHeader;
class ZedazBevel;

class ZedazPanel : public QWidget {
    Q_OBJECT
public:
    ZedazPanel(const QString& icon, const QString& title, const QString& subtitle, QWidget* body, bool open = false,
               bool alert = false, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    void setSubtitle(const QString& subtitle);
    bool alert() const;
    void setAlert(bool alert);
    bool isOpen() const;
    // Opens or closes the body (animated when shown).
    void setOpen(bool open);

    // Whether the header shows its second line now.
    bool subtitleShown() const;
    QWidget* header() const;
    QWidget* body() const;

signals:
    // The header was tapped (the fold card flips its state on it).
    void tapped();

private:
    PanelHeader* m_header;
    FoldReveal* m_reveal;
    ZedazBevel* m_bevel;
    QWidget* m_body;
};

} // namespace zedaz
