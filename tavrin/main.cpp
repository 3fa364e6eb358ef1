#include <QApplication>

#include "tavrinwindow.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TavrinWindow w(&app);
    w.window.show();
    return app.exec();
}
