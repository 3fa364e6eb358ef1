// The bare window as a program of its own, the yardstick scripts/startup
// times the programs' whole start against.

#include "barewindow.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BareWindow bare;
    bare.window().show();
    return app.exec();
}
