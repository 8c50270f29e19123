#pragma once
// One row of a settings card: an optional leading icon, a title, a subtitle that wraps, and
// an optional trailing control (a switch, a spinner). The whole row is one tap target; with
// a switch as its trailing control a tap on the row flips the switch, and the switch (not the
// row) takes the keyboard focus. Space and Enter press the row.

#include <QAbstractButton>

namespace zedaz {

class SettingTile : public QAbstractButton {
    Q_OBJECT
public:
    SettingTile(const QString& icon, const QString& title, const QString& subtitle, QWidget* trailing = nullptr,
                QWidget* parent = nullptr);

    QString title() const { return text(); }
    QString subtitle() const { return m_subtitle; }
    void setSubtitle(const QString& subtitle);
    QWidget* trailing() const { return m_trailing; }
    void setTrailing(QWidget* trailing);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int textLeft() const;
    int textWidth(int width) const;
    int subtitleHeight(int width) const;

    QString m_icon;
    QString m_subtitle;
    QWidget* m_trailing = nullptr;
};

} // namespace zedaz
