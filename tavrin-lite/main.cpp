#include <QApplication>

#include "litewindow.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    lite::TavrinLiteWindow w(&app);
    w.window.show();
    return app.exec();
}
