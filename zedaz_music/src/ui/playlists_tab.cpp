/*
 * Lists the playlists that match a search text, and creates, deletes and imports playlists through
 * the player. The tab connects to none of the player's signals: its owner must call refresh() to
 * fill it and again after changes, and a refresh with unchanged input returns early. Clicking a
 * row emits opened(), while its trailing button starts remove(). The create, delete and import
 * actions are coroutines that copy what they need before waiting, since the tab may be gone when
 * the user answers.
 */
#include "playlists_tab.h"

#include "always_scrollbar.h"
#include "file_picker.h"
#include "hover_button.h"
#include "icon_button.h"
#include "library/shared_list.h"
#include "music_colors.h"
#include "music_player.h"
#include "notification_bar.h"
#include "playlist_banners.h"
#include "playlists/playlist_file.h"
#include "theme.h"
#include "zedaz_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace zedaz {

namespace {

constexpr int playlistTileSide = 44;
constexpr int playlistTileRadius = 12;

// One row of the tab: a 44-pixel tile, a semi-bold title and an optional subtitle, painted;
// a trailing button may sit at its end.
class PlaylistRow : public HoverButton {
public:
    enum class Tile { brand, orange };

    PlaylistRow(Tile tile, const QString& icon, const QString& title, const QString& subtitle, QWidget* parent = nullptr)
        : HoverButton(parent), m_tile(tile), m_icon(icon), m_subtitle(subtitle)
    {
        setText(title);
        setAccessibleName(title);
        setAccessibleDescription(subtitle);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The leading stretch pushes whatever addTrailing() adds to the right end, 8 pixels from
        // the edge. The row paints its own text, so the layout holds only the stretch and such
        // widgets.
        m_trailing = new QHBoxLayout(this);
        m_trailing->setContentsMargins(0, 0, 8, 0);
        m_trailing->addStretch(1);
        // Colours and fonts are read at each paint, so a repaint is enough to follow a change of
        // theme.
        connect(&AppTheme::instance(), &AppTheme::changed, this, qOverload<>(&QWidget::update));
    }

    void addTrailing(QWidget* widget) { m_trailing->addWidget(widget, 0, Qt::AlignVCenter); }

    QSize sizeHint() const override { return {320, 64}; }

protected:
    qreal focusRingRadius() const override { return 4; } // a full-width row, as the list rows
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& scheme = AppTheme::scheme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isEnabled() && (hovered() || isDown() || keyboardFocus()))
            painter.fillRect(rect(), AppTheme::withAlpha(scheme.onSurface, isDown() ? 0.10 : 0.06));

        // In a 64-pixel row the tile starts at y = (64 - 44) / 2 = 10 and spans x from 16 to 60.
        // The 24-pixel icon is centred in it, at (26, 20).
        const QRectF tile(16, (height() - playlistTileSide) / 2.0, playlistTileSide, playlistTileSide);
        QPainterPath path;
        path.addRoundedRect(tile, playlistTileRadius, playlistTileRadius);
        if (m_tile == Tile::brand)
            painter.fillPath(path, MusicColors::brand(tile));
        else
            painter.fillPath(path, AppTheme::withAlpha(QColor(MusicColors::orange), 0.15));
        const QColor glyph = m_tile == Tile::brand ? QColor(Qt::white) : QColor(MusicColors::orange);
        AppTheme::drawIcon(painter, QRectF(tile.center() - QPointF(12, 12), QSizeF(24, 24)), m_icon, glyph);

        // The text ends 16 pixels before the row's edge, or 8 pixels before the leftmost trailing
        // widget if that is nearer. The layout's stretch item has no widget and is skipped.
        int right = width() - 16;
        for (int i = 0; i < m_trailing->count(); ++i)
            if (QWidget* w = m_trailing->itemAt(i)->widget())
                right = std::min(right, w->x() - 8);
        const int left = int(tile.right()) + 16;
        // Held at zero, since in a very narrow row the trailing button can lie left of where the
        // text starts. At a width of 320 without a button, the text has 304 - 76 = 228 pixels.
        const int textWidth = std::max(0, right - left);
        QFont titleFont = AppTheme::font(TextStyle::titleMedium, 600);
        const QFont subtitleFont = AppTheme::font(TextStyle::bodyMedium);
        const QFontMetrics titleMetrics(titleFont);
        const QFontMetrics subtitleMetrics(subtitleFont);
        // Without a subtitle its height counts as zero, so the title alone is centred, and the
        // same value later decides whether the second line is painted.
        const int subtitleHeight = m_subtitle.isEmpty() ? 0 : subtitleMetrics.height();
        const int top = (height() - titleMetrics.height() - subtitleHeight) / 2;
        painter.setFont(titleFont);
        painter.setPen(scheme.onSurface);
        painter.drawText(QRect(left, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         titleMetrics.elidedText(text(), Qt::ElideRight, textWidth));
        if (subtitleHeight) {
            painter.setFont(subtitleFont);
            painter.setPen(MusicColors::mutedText(scheme));
            painter.drawText(QRect(left, top + titleMetrics.height(), textWidth, subtitleHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, subtitleMetrics.elidedText(m_subtitle, Qt::ElideRight, textWidth));
        }
    }

private:
    Tile m_tile;
    QString m_icon;
    QString m_subtitle;
    QHBoxLayout* m_trailing = nullptr;
};

} // namespace

PlaylistsTab::PlaylistsTab(MusicPlayer& music, QWidget* parent)
    : QWidget(parent), m_music(music)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);

    auto* newRow = new PlaylistRow(PlaylistRow::Tile::brand, QStringLiteral("playlist_add"),
                                   QStringLiteral("New playlist"), QString(), body);
    newRow->setObjectName(QStringLiteral("newPlaylist"));
    connect(newRow, &QAbstractButton::clicked, this, [this] { createNew(); });
    m_newRow = newRow;
    column->addWidget(newRow);

    // Stays hidden until refresh() finds nothing to show. Plain text format matters because the
    // message can quote the user's search text, which must not be read as markup.
    m_empty = new QLabel(body);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setFont(AppTheme::font(TextStyle::bodyLarge));
    m_empty->setContentsMargins(32, 24, 32, 24);
    m_empty->hide();
    column->addWidget(m_empty);

    // The playlist rows have a layout of their own between the empty message and the final
    // stretch, so refresh() can append rows without working out positions.
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    column->addLayout(m_rows);
    column->addStretch(1);
    // The rows take the focus, not the scroll area around them.
    fillWithVerticalScroll(this, body)->setFocusPolicy(Qt::NoFocus);
}

void PlaylistsTab::refresh(const QString& query)
{
    const QList<Playlist> playlists = m_music.library().playlists();
    const QList<Song> songs = m_music.views().songs();
    // The valid flag makes the first call build even when everything is empty. The query is
    // compared as typed, not trimmed, because the "no match" message quotes it as typed.
    if (m_built.valid && sharesData(m_built.playlists, playlists) && sharesData(m_built.songs, songs) && m_built.query == query)
        return;
    m_built = Built{true, playlists, songs, query};

    const QString q = query.trimmed().toLower();
    // These pointers refer to elements of the local playlists list, which is const and lives until
    // the method ends, so they stay valid through the sort and the building of rows.
    QList<const Playlist*> shown;
    for (const Playlist& playlist : playlists) {
        if (q.isEmpty() || playlist.name.toLower().contains(q))
            shown.append(&playlist);
    }
    // Sorts by lower-cased name; names equal apart from case keep the library's order.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Playlist* a, const Playlist* b) { return a->name.toLower() < b->name.toLower(); });

    // How many of each playlist's songs the library holds: one walk over the library for all.
    QSet<QString> wanted;
    // Collects the ids of the shown playlists only, so playlists filtered out add nothing to the
    // lookup. With no ids at all, the walk over the library is skipped.
    for (const Playlist* playlist : shown)
        wanted.unite(QSet<QString>(playlist->ids.cbegin(), playlist->ids.cend()));
    QSet<QString> found;
    if (!wanted.isEmpty()) {
        for (const Song& song : songs) {
            if (wanted.contains(song.id()))
                found.insert(song.id());
        }
    }

    // Deletion is deferred because a refresh may be reached from a signal of one of these rows or
    // its button, which must survive until its handler returns. Clearing m_shown at once keeps
    // names() and row() from seeing the old rows.
    for (QWidget* row : m_shown)
        row->deleteLater();
    m_shown.clear();
    QWidget* body = m_newRow->parentWidget();
    for (const Playlist* playlist : shown) {
        // Counts entries, not distinct songs: for the ids a, b, b, x with x missing from the
        // library, the result is 3.
        const qsizetype count = std::count_if(playlist->ids.cbegin(), playlist->ids.cend(),
                                              [&](const QString& id) { return found.contains(id); });
        const QString name = playlist->name;
        auto* row = new PlaylistRow(PlaylistRow::Tile::orange, QStringLiteral("queue_music"), name,
                                    QString::number(count) + QStringLiteral(" songs"), body);
        auto* remove = new IconButton(QStringLiteral("delete_outline"), QStringLiteral("Delete this playlist"), row);
        row->addTrailing(remove);
        // The name is captured by value, as the playlists list ends with this method. The explicit
        // this-> is needed because the local button hides the method remove().
        connect(remove, &QAbstractButton::clicked, this, [this, name] { this->remove(name); });
        connect(row, &QAbstractButton::clicked, this, [this, name] { emit opened(name); });
        m_rows->addWidget(row);
        m_shown.append(row);
    }

    if (shown.isEmpty()) {
        // Tests the trimmed query, so a search of spaces only gives the text for having no
        // playlists.
        m_empty->setText(q.isEmpty()
                             ? QStringLiteral("No playlists yet. Make one here, or add a song to one with the + on its row.")
                             : QStringLiteral("No playlists match \"") + query + QStringLiteral("\"."));
        m_empty->show();
    } else {
        m_empty->hide();
        m_empty->clear();
    }
}

QStringList PlaylistsTab::names() const
{
    QStringList list;
    // The cast is valid because refresh() puts nothing but PlaylistRow buttons in m_shown. Their
    // text is the full name, whatever was shortened in painting.
    for (QWidget* row : m_shown)
        list.append(static_cast<QAbstractButton*>(row)->text());
    return list;
}

QString PlaylistsTab::emptyText() const
{
    // isHidden() reflects the explicit hide() and show() calls, so the answer is right even while
    // the tab itself is not on screen; isVisible() would be false then.
    return m_empty->isHidden() ? QString() : m_empty->text();
}

QWidget* PlaylistsTab::row(const QString& name) const
{
    for (QWidget* row : m_shown) {
        if (static_cast<QAbstractButton*>(row)->text() == name)
            return row;
    }
    // Null for a playlist that the search has filtered out as well as for one that does not exist.
    return nullptr;
}

QCoro::Task<void> PlaylistsTab::createNew()
{
    // Copied before the wait: after the dialog closes, only this pointer and the name are used, so
    // the tab may be deleted meanwhile.
    MusicPlayer* music = &m_music;
    QCoro::Task<std::optional<QString>> asking =
        askText(this, QStringLiteral("Name"), QStringLiteral("Create"), QStringLiteral("New playlist"));
    const std::optional<QString> name = co_await std::move(asking);
    // A cancelled dialog gives no value and an empty entry gives an empty one; both end here
    // without creating anything.
    if (!name || name->isEmpty())
        co_return;
    QCoro::Task<void> creating = music->createPlaylist(*name);
    co_await std::move(creating);
}

QCoro::Task<void> PlaylistsTab::importFiles()
{
    // The guard matters only for the banner. Imports that have begun go on through the player even
    // if the tab is deleted.
    QPointer<PlaylistsTab> self(this);
    MusicPlayer* music = &m_music;
    FilePicker::Filter filter;
    filter.label = QStringLiteral("Playlists");
    filter.mimeTypes = {QStringLiteral("audio/x-mpegurl"), QStringLiteral("audio/x-scpls"),
                        QStringLiteral("application/xspf+xml")};
    filter.extensions = playlistExtensions();
    QCoro::Task<QStringList> picking = FilePicker::instance().pickFiles(filter);
    const QStringList picked = co_await std::move(picking);
    QStringList reports;
    // Files are imported one after another, each awaited before the next starts, so the reports
    // follow the order of the picked files. A cancelled dialog gives an empty list, and then no
    // banner is shown.
    for (const QString& path : picked) {
        QCoro::Task<MusicPlayer::PlaylistImport> importing = music->importPlaylist(path);
        reports.append(playlistImportedText(co_await std::move(importing)));
    }
    if (self && !reports.isEmpty())
        NotificationBar::show(self, reports.join(u' '));
}

// The name is taken by value so that the coroutine owns it: the row whose handler passed it may be
// deleted while the question is open.
QCoro::Task<void> PlaylistsTab::remove(QString name)
{
    MusicPlayer* music = &m_music;
    QCoro::Task<bool> asking = zedazConfirm(this, QStringLiteral("Delete \"") + name + QStringLiteral("\"?"),
                                            QStringLiteral("The songs stay; only the list goes."));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed)
        co_return;
    QCoro::Task<void> deleting = music->deletePlaylist(name);
    co_await std::move(deleting);
}

} // namespace zedaz
