// brisku as scripts/idle-cpu measures it: the node slider moved to 100, then
// the event loop with the nodes switching. Prints "settled" once there.

#include "simulatorwindow.h"

#include <QApplication>
#include <QSlider>
#include <QtTest>

#include <cstdio>

using namespace brisku;

namespace {

void reportSettled()
{
    std::puts("settled");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SimulatorWindow simulator;
    simulator.window.show();
    if (!QTest::qWaitForWindowExposed(&simulator.window))
        return 1;
    simulator.MaxNodeSlider->setValue(ZelvoNodeDriver::NodeLimit);
    if (simulator.SND.NodeList.size() != ZelvoNodeDriver::NodeLimit)
        return 1;
    reportSettled();
    return app.exec();
}
