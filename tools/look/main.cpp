// Renders the catalog of kit controls in both themes: <out>/<light|dark>/<name>.png.
#include "full_player_look.h"
#include "hints_look.h"
#include "keyboard_look.h"
#include "look_catalog.h"
#include "music_look.h"
#include "settings_look.h"
#include "video_look.h"

#include "always_scrollbar.h"
#include "key_value_store.h"
#include "zedaz_folds.h"
#include "theme.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

using namespace zedaz;

namespace {

// Runs the event loop for about `ms` milliseconds rather than sleeping, so that timers, animations
// and repaints go on meanwhile. It returns when the time is up, whether or not work is still
// pending.
void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform plugin while QApplication is constructed, so the variable must be
    // set before that. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("look");
    AppScrollBehavior::install();
    // Fold cards read a throw-away store, never the user's settings.
    QTemporaryDir scratch;
    // Declared after the directory, so it is destroyed first, before the directory is deleted with
    // the file in it.
    KeyValueStore store(scratch.filePath("look.sqlite"));
    ZedazFolds::reset(&store);

    std::vector<look::Entry> all = look::entries();
    // The list is a temporary that lives for the whole loop, so its entries can be moved out.
    for (look::Entry& entry : look::musicEntries())
        all.push_back(std::move(entry));
    for (look::Entry& entry : look::fullPlayerEntries())
        all.push_back(std::move(entry));
    for (look::Entry& entry : look::hintsEntries())
        all.push_back(std::move(entry));
    for (look::Entry& entry : look::videoEntries())
        all.push_back(std::move(entry));
    for (look::Entry& entry : look::keyboardEntries())
        all.push_back(std::move(entry));
    for (look::Entry& entry : look::settingsEntries())
        all.push_back(std::move(entry));

    int written = 0;
    // Every make() runs once per pass, so whatever an entry keeps in statics carries over from
    // light to dark.
    for (const bool dark : {false, true}) {
        AppTheme::instance().apply(app, dark ? AppTheme::dark() : AppTheme::light());
        const QString folder = out + (dark ? "/dark" : "/light");
        QDir().mkpath(folder);
        for (const look::Entry& entry : all) {
            // Each control sits on the theme's surface with a margin, as on a screen.
            QWidget frame;
            frame.setAutoFillBackground(true);
            auto* layout = new QVBoxLayout(&frame);
            layout->setContentsMargins(16, 16, 16, 16);
            QWidget* control = entry.make();
            // The layout makes the frame the control's parent, so the control is deleted with the
            // frame at the end of the round. make() must therefore return a heap widget that
            // nothing else deletes.
            layout->addWidget(control);
            // The size is the frame's, margins included: 900 x 720 leaves 868 x 688 for the
            // control.
            if (entry.size.isValid())
                frame.resize(entry.size);
            else
                frame.adjustSize();
            frame.show();
            settle(50);
            QWidget* target = entry.prepare ? entry.prepare(control) : nullptr;
            settle(350); // let 200 ms animations finish
            const QPixmap shot = (target ? target : &frame)->grab();
            const QString file = folder + "/" + entry.name + ".png";
            if (!shot.save(file)) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(file));
                return 1;
            }
            ++written;
            // A captured widget that is a window of its own would stay open beside the next entry,
            // so it is closed after the picture is saved.
            if (target && target != &frame && target->isWindow())
                target->close();
        }
    }
    std::printf("%d pictures in %s\n", written, qPrintable(QDir(out).absolutePath()));
    return 0;
}
