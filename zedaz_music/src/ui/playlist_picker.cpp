/*
 * Lets the user choose a playlist by clicking its row or by typing a new name, and closes the
 * enclosing dialog with that name. Both paths end in ZedazModalRoute::closeFrom(), whose value
 * becomes the result that ask() awaits; the picker itself changes no playlist. The playlists are
 * read once in the constructor and the player is not kept, so the rows do not follow changes made
 * while the dialog is open.
 */
#include "playlist_picker.h"

#include "hover_button.h"
#include "icon_button.h"
#include "kit_text.h"
#include "music_colors.h"
#include "music_player.h"
#include "pill_button.h"
#include "theme.h"
#include "zedaz_dialogs.h"
#include "zedaz_modal_route.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace zedaz {

namespace {

// One playlist: a note-list icon, the name and the number of songs stored for it.
class PickerRow : public HoverButton {
public:
    PickerRow(const QString& name, qsizetype count, QWidget* parent)
        : HoverButton(parent), m_count(count)
    {
        // The button's text holds the full name, and shortening happens only in paintEvent(). The
        // click handler relies on this, as it returns text() as the chosen name.
        setText(name);
        setAccessibleName(name);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {280, 64}; }

protected:
    qreal focusRingRadius() const override { return 4; } // a full-width row, as the list rows
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& scheme = AppTheme::scheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (hovered() || keyboardFocus() || isDown()) {
            QColor layer = scheme.onSurface;
            // A pressed row gets the stronger tint, even while it is also hovered or focused.
            layer.setAlphaF(isDown() ? 0.12 : 0.08);
            painter.setPen(Qt::NoPen);
            painter.setBrush(layer);
            painter.drawRoundedRect(QRectF(rect()), 12, 12);
        }
        AppTheme::drawIcon(painter, QRectF(8, (height() - 24) / 2.0, 24, 24), QStringLiteral("queue_music"),
                           QColor(MusicColors::orange));
        // The text starts after the 8-pixel margin, the 24-pixel icon and a 16-pixel gap, at 48.
        // At the hinted width of 280 that leaves 280 - 48 - 8 = 224 pixels for the name.
        const int left = 8 + 24 + 16;
        const QRect text(left, 0, width() - left - 8, height());
        const QFont titleFont = AppTheme::font(TextStyle::bodyLarge);
        const QFont subtitleFont = AppTheme::font(TextStyle::bodyMedium);
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics subtitleMetrics(subtitleFont);
        // Centres the two lines as one block: with line heights of 24 and 20 in a 64-pixel row,
        // the name starts at 10 and the count at 34.
        const int top = (height() - titleMetrics.height() - subtitleMetrics.height()) / 2;
        painter.setFont(titleFont);
        painter.setPen(scheme.onSurface);
        painter.drawText(QRect(text.left(), top, text.width(), titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         titleMetrics.elidedText(this->text(), Qt::ElideRight, text.width()));
        painter.setFont(subtitleFont);
        painter.setPen(scheme.onSurfaceVariant);
        painter.drawText(QRect(text.left(), top + titleMetrics.height(), text.width(), subtitleMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::number(m_count) + QStringLiteral(" songs"));
    }
private:
    qsizetype m_count;
};

} // namespace

PlaylistPicker::PlaylistPicker(MusicPlayer& music, QWidget* parent)
    : QWidget(parent)
{
    QList<Playlist> playlists = music.library().playlists();
    // Sorts a local copy, so the library keeps its own order. Names that differ only in case, such
    // as "Rock" and "rock", compare equal and stay in the library's order because the sort is
    // stable.
    std::stable_sort(playlists.begin(), playlists.end(), [](const Playlist& a, const Playlist& b) {
        return a.name.toLower() < b.name.toLower();
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const Playlist& playlist : playlists) {
        auto* row = new PickerRow(playlist.name, playlist.ids.size(), this);
        connect(row, &QAbstractButton::clicked, row, [row] { ZedazModalRoute::closeFrom(row, row->text()); });
        column->addWidget(row);
        m_rows.append(row);
    }
    // The gap separates the rows from the field, so it is left out when there are no rows.
    if (!m_rows.isEmpty())
        column->addSpacing(8);

    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("New playlist"));
    m_field->setAccessibleName(QStringLiteral("New playlist"));
    m_field->setMinimumHeight(48);
    m_field->setFont(AppTheme::font(TextStyle::bodyLarge));
    auto* create = new IconButton(QStringLiteral("add"), QStringLiteral("Create and add"), this);
    m_create = create;
    line->addWidget(m_field, 1);
    line->addWidget(create);
    column->addLayout(line);

    // The local variable hides the member function of the same name, so the slot is named with its
    // class. The button and the Return key share it, and with it the check for an empty name.
    connect(create, &QAbstractButton::clicked, this, &PlaylistPicker::create);
    connect(m_field, &QLineEdit::returnPressed, this, &PlaylistPicker::create);
}

void PlaylistPicker::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Without rows, typing a name is the only way to choose, so the field takes the focus at once.
    // With rows, the focus is left where the dialog puts it.
    if (m_rows.isEmpty())
        m_field->setFocus(Qt::OtherFocusReason);
}

void PlaylistPicker::create()
{
    const QString name = m_field->text().trimmed();
    // Text of spaces only trims to nothing and leaves the dialog open.
    if (!name.isEmpty())
        ZedazModalRoute::closeFrom(this, name);
}

QCoro::Task<std::optional<QString>> PlaylistPicker::ask(QWidget* context, MusicPlayer& music)
{
    auto* cancel = new PillButton(QStringLiteral("Cancel"), PillButton::Kind::text);
    // Closes without a value, which ask() returns as an empty optional, distinct from a chosen
    // name.
    QObject::connect(cancel, &QAbstractButton::clicked, cancel, [cancel] { ZedazModalRoute::closeFrom(cancel); });
    ZedazDialogParts parts;
    parts.title = kitLabel(QStringLiteral("Add to playlist"), TextStyle::titleLarge, 700, &ColorScheme::onSurface);
    parts.content = new PlaylistPicker(music);
    parts.actions = {cancel};
    co_return co_await zedazDialog<QString>(context, std::move(parts));
}

} // namespace zedaz
