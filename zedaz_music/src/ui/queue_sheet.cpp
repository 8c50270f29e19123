#include "queue_sheet.h"

#include "queue_list.h"
#include "zedaz_overlay.h"
#include "zedaz_sheets.h"

#include <QPointer>
#include <QVBoxLayout>

namespace zedaz {

namespace {

// The queue sheet's content: a box 0.7 of the window's height, whatever its rows would like;
// it follows the window when that is resized.
class QueueSheetBox : public QWidget {
public:
    QueueSheetBox(MusicPlayer& music, QWidget* host) : m_host(host)
    {
        setObjectName(QStringLiteral("queueSheet"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new QueueList(music, true, this));
    }

    static int heightFor(const QWidget* host) { return host ? qRound(host->height() * 0.7) : 480; }

    bool hasHeightForWidth() const override { return false; }
    QSize sizeHint() const override { return {480, heightFor(m_host)}; }

private:
    QPointer<QWidget> m_host;
};

} // namespace

void showQueue(QWidget* context, MusicPlayer& music)
{
    ZedazOverlay* overlay = context ? ZedazOverlay::of(context) : nullptr;
    QWidget* host = overlay ? overlay->host() : nullptr;
    auto builder = [&music, host] { return new QueueSheetBox(music, host); };
    zedazSheetValue(context, builder, {.backgroundColor = {}, .dragHandle = true});
}

} // namespace zedaz
