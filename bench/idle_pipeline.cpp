// tavrin or tavrin-lite (first argument) as scripts/idle-cpu measures it: the
// worked example typed, Start pressed, the reveal run to its end, then the
// event loop. Prints "settled" once there.

#include "litewindow.h"
#include "tavrinwindow.h"

#include <QApplication>
#include <QPushButton>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const char *const workedExample[] = {"lw R1 0(R2)", "add R3 R1 R4", "sub R5 R6 R7"};

template <class Window> int settleAndIdle(QApplication &app)
{
    Window w(&app);
    w.window.show();
    if (!QTest::qWaitForWindowExposed(&w.window))
        return 1;
    bool first = true;
    for (const char *line : workedExample) {
        if (!first)
            QTest::keyClick(&w.instruction_editor, Qt::Key_Return);
        QTest::keyClicks(&w.instruction_editor, QString::fromLatin1(line));
        first = false;
    }
    QTest::mouseClick(w.Start.gb, Qt::LeftButton);
    // The run is computed inside the click; the clock then reveals it.
    if (!w.pipeliningTable.timerON)
        return 1;
    if (!QTest::qWaitFor([&] { return !w.pipeliningTable.timerON; }, 30000))
        return 1;
    std::puts("settled");
    std::fflush(stdout);
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool wantLite = argc > 1 && std::strcmp(argv[1], "tavrin-lite") == 0;
    if (!wantLite)
        return settleAndIdle<TavrinWindow>(app);
    return settleAndIdle<lite::TavrinLiteWindow>(app);
}
