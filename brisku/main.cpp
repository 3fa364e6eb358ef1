/*
 * Starts the program: an early answer or a failed parse of the command line ends it before the
 * simulator window exists; otherwise the window runs until the event loop returns.
 */
#include <QApplication>

#include "commandline.h"
#include "fontconfigwarmup.h"
#include "simulatorwindow.h"

int main(int argc, char **argv)
{
    CommandLine commandLine(QStringLiteral("brisku"), QStringLiteral("Presence-network simulator."), false);
    if (const int answered = commandLine.answerEarly(argc, argv); answered >= 0)
        return answered;
    Look::FontconfigWarmUp fonts;
    QApplication a(argc, argv);
    fonts.wait();
    if (!commandLine.parse(QCoreApplication::arguments()))
        return commandLine.exitCode();
    brisku::SimulatorWindow simulator;
    simulator.window.show();
    return a.exec();
}
