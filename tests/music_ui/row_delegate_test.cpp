// The painted rows read what they show from their model's roles alone: a plain item model with
// no service behind it drives the song and queue rows' looks, tooltips, painting and taps.
#include "library/song.h"
#include "queue_row_delegate.h"
#include "song_row_delegate.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <gtest/gtest.h>

using namespace zedaz;

namespace {

constexpr int width = 480;

// A model of songs "Artist - Title" given as file names, with roles set as the list models set them.
std::unique_ptr<QStandardItemModel> modelOf(const QStringList& names, const QList<bool>& favourites = {})
{
    auto model = std::make_unique<QStandardItemModel>();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const Song song = Song::fromFile(QStringLiteral("/music/") + names[i] + QStringLiteral(".mp3"), std::nullopt, 0);
        // The display text differs from the song's own title on purpose: a delegate that took the
        // title from the song instead of the model would show "Alpha", not "Shown Alpha".
        auto* item = new QStandardItem(QStringLiteral("Shown ") + song.title());
        item->setData(song.id(), RowRole::id);
        item->setData(QVariant::fromValue(song), RowRole::song);
        item->setData(song.artistOrUnknown(), RowRole::subtitle);
        // value() gives false past the end of the list, so callers may leave out `favourites` or
        // give fewer marks than names.
        item->setData(favourites.value(i), RowRole::favourite);
        model->appendRow(item);
    }
    return model;
}

QImage paintRow(const QStyledItemDelegate& delegate, const QModelIndex& index)
{
    QImage image(width, RowDelegate::rowHeight, QImage::Format_ARGB32_Premultiplied);
    // The white ground lets a test recognise places where the delegate painted nothing.
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = image.rect();
    delegate.paint(&painter, option, index);
    return image;
}

bool sendMouse(RowDelegate& delegate, QAbstractItemModel& model, const QModelIndex& index, QEvent::Type type,
               const QPoint& at)
{
    // As in real Qt events, a release no longer lists the left button among those held, while a
    // press does.
    QMouseEvent event(type, at, at, Qt::LeftButton, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, RowDelegate::rowHeight);
    // The result tells whether the delegate took the event. The row always sits at the origin, so
    // points are relative to the row's top left corner.
    return delegate.editorEvent(&event, &model, option, index);
}

} // namespace

TEST(RowDelegate, SongRowsReadTheirLookAndTooltipsFromTheModel)
{
    auto model = modelOf({QStringLiteral("Ann - Alpha"), QStringLiteral("Bob - Bravo")}, {true, false});
    SongRowDelegate delegate;
    // The current song is named by its id, not by its row, and row 1 is made the playing one.
    delegate.setNow(model->index(1, 0).data(RowRole::id).toString(), true);

    const SongRowDelegate::Look first = delegate.lookOf(model->index(0, 0));
    EXPECT_EQ(first.title, QStringLiteral("Shown Alpha"));
    EXPECT_TRUE(first.favourite);
    EXPECT_FALSE(first.current);
    const SongRowDelegate::Look second = delegate.lookOf(model->index(1, 0));
    EXPECT_FALSE(second.favourite);
    EXPECT_TRUE(second.current);
    EXPECT_TRUE(second.playing);
    EXPECT_EQ(SongRowDelegate::tooltip(model->index(0, 0), SongButton::star), QStringLiteral("Remove from favorites"));
    EXPECT_EQ(SongRowDelegate::tooltip(model->index(1, 0), SongButton::star), QStringLiteral("Add to favorites"));

    // A row's paint shows what its roles say: a changed title or favourite mark changes the
    // picture, and the painted look is remembered for the next notification.
    const QImage before = paintRow(delegate, model->index(0, 0));
    // Painting row 0 has stored its look, and `first` was read from the same roles, so nothing
    // differs yet.
    EXPECT_FALSE(delegate.paintedDiffers(0, first));
    model->setData(model->index(0, 0), false, RowRole::favourite);
    // The model has changed but the row has not been painted again, so the stored look still has
    // the mark. The next paint brings it up to date.
    EXPECT_TRUE(delegate.paintedDiffers(0, delegate.lookOf(model->index(0, 0))));
    EXPECT_NE(paintRow(delegate, model->index(0, 0)), before);
    model->setData(model->index(0, 0), true, RowRole::favourite);
    // Putting the mark back gives the very same pixels, so the picture depends on the roles and
    // not on what was painted before.
    EXPECT_EQ(paintRow(delegate, model->index(0, 0)), before);
    model->setData(model->index(0, 0), QStringLiteral("Renamed"), Qt::DisplayRole);
    EXPECT_NE(paintRow(delegate, model->index(0, 0)), before);

    // A row without a song paints nothing.
    QStandardItemModel empty(1, 1);
    const QImage blank = paintRow(delegate, empty.index(0, 0));
    EXPECT_EQ(blank.pixel(10, 10), QColor(Qt::white).rgb());
}

TEST(RowDelegate, ButtonsActOnReleaseAndTheBodyTaps)
{
    auto model = modelOf({QStringLiteral("Ann - Alpha")});
    SongRowDelegate delegate;
    QSignalSpy taps(&delegate, &RowDelegate::rowTapped);
    QSignalSpy clicks(&delegate, &RowDelegate::partClicked);
    const QModelIndex index = model->index(0, 0);
    const QRect row(0, 0, width, RowDelegate::rowHeight);

    const QPoint minus = SongRowDelegate::buttonRect(row, SongButton::minus).center();
    EXPECT_TRUE(sendMouse(delegate, *model, index, QEvent::MouseButtonPress, minus));
    // The press is taken but nothing is reported yet; the signal comes with the release.
    EXPECT_TRUE(clicks.isEmpty());
    sendMouse(delegate, *model, index, QEvent::MouseButtonRelease, minus);
    ASSERT_EQ(clicks.size(), 1);
    // partClicked carries the row first and then the button as an integer, which is cast back to
    // SongButton to compare.
    EXPECT_EQ(clicks.first().at(0).toInt(), 0);
    EXPECT_EQ(SongButton(clicks.first().at(1).toInt()), SongButton::minus);
    EXPECT_TRUE(taps.isEmpty());

    // This point is in the row's body, left of the buttons, so the same press and release now give
    // a tap and leave the count of button clicks at one.
    sendMouse(delegate, *model, index, QEvent::MouseButtonPress, QPoint(120, 30));
    sendMouse(delegate, *model, index, QEvent::MouseButtonRelease, QPoint(120, 30));
    ASSERT_EQ(taps.size(), 1);
    EXPECT_EQ(clicks.size(), 1);
}

TEST(RowDelegate, QueueRowsDimWhatTheSearchMissesByTitleAndShownArtist)
{
    // "Bravo" has no artist in its file name, so its subtitle is the text for an unknown artist.
    // The search for "unknown" below matches that shown text.
    auto model = modelOf({QStringLiteral("Ann - Alpha"), QStringLiteral("Bravo"), QStringLiteral("Cy - Charlie")});
    QueueRowDelegate delegate;
    const auto dimmed = [&](const QString& query) {
        // The delegate keeps the query, so it must be set before the looks are read.
        delegate.setNow(0, false, query);
        QList<bool> rows;
        for (int row = 0; row < model->rowCount(); ++row)
            rows.append(delegate.lookOf(model->index(row, 0)).dimmed);
        return rows;
    };
    EXPECT_EQ(dimmed(QString()), (QList<bool>{false, false, false}));
    // "ann" is found only in the first row's artist, whatever the case of the letters, so rows 1
    // and 2 dim. An empty query, as above, dims none.
    EXPECT_EQ(dimmed(QStringLiteral("ann")), (QList<bool>{false, true, true}));
    EXPECT_EQ(dimmed(QStringLiteral("unknown")), (QList<bool>{true, false, true}));
    EXPECT_EQ(dimmed(QStringLiteral("char")), (QList<bool>{true, true, false}));

    delegate.setNow(2, true, QString());
    const QueueRowDelegate::Look look = delegate.lookOf(model->index(2, 0));
    EXPECT_EQ(look.title, QStringLiteral("Shown Charlie"));
    EXPECT_TRUE(look.current && look.playing);

    // While a row is dragged, the rows between show the entries the drop would give.
    delegate.setDrag(std::pair(0, 2));
    EXPECT_EQ(delegate.entryAt(0), 1);
    EXPECT_EQ(delegate.entryAt(1), 2);
    EXPECT_EQ(delegate.entryAt(2), 0);
    const QImage gap = paintRow(delegate, model->index(2, 0));
    EXPECT_EQ(gap.pixel(30, 30), QColor(Qt::white).rgb()); // the landing place is left empty
}
