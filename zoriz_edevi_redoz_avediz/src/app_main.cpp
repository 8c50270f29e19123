#include "app_main.h"

#include <QApplication>
#include <QMainWindow>

namespace zedaz {

int runApp(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zoriz_edevi_redoz_avediz"));
    QApplication::setOrganizationName(QStringLiteral("zoriz_edevi_redoz_avediz"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Zoriz Edevi Redoz Avediz"));
    window.resize(1280, 720);
    window.show();
    return application.exec();
}

} // namespace zedaz
