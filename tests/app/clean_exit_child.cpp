// The program's own entry with a hand on the queue: once the saved queue is back, it removes
// the second entry as a user would in the queue sheet and prints "edited". With the argument
// "close" it then closes its window half a second later, as the window manager's close button
// does; otherwise the test ends the run from outside.
#include "app_main.h"
#include "music_player.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace {

bool s_closeWindow = false;

void editOnceTheQueueIsBack()
{
    auto* poll = new QTimer;
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, [poll] {
        zedaz::MusicPlayer& player = zedaz::MusicPlayer::instance();
        if (player.queue().playOrder().size() < 3)
            return;
        poll->stop();
        player.removeFromQueue(1);
        std::printf("edited\n");
        std::fflush(stdout);
        if (s_closeWindow) {
            QTimer::singleShot(500, [] {
                const QWidgetList windows = QApplication::topLevelWidgets();
                for (QWidget* window : windows) {
                    if (window->isVisible())
                        window->close();
                }
            });
        }
    });
    poll->start();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(editOnceTheQueueIsBack)

int main(int argc, char** argv)
{
    s_closeWindow = argc > 1 && std::strcmp(argv[1], "close") == 0;
    return zedaz::runApp(argc, argv);
}
