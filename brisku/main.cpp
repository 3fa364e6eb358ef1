#include <QApplication>

#include "simulatorwindow.h"

int main(int argc, char **argv)
{
    QApplication a(argc, argv);
    SimulatorWindow simulator;
    simulator.window.show();
    return a.exec();
}
