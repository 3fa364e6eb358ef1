#pragma once

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTimerEvent>
#include <QtTest>

#include "clockdriver.h"
#include "tavrinwindow.h"
#include "userinput.h"

// Drives the window as a user would, and the table's clock one tick at a time.
namespace WindowDriver {

using ::takeOverClock;
using ::tick;
using ::tickBox;

inline void typeProgram(TavrinWindow &w, const QStringList &lines)
{
    ::typeProgram(&w.instruction_editor, lines);
}

inline void pressStart(TavrinWindow &w)
{
    press(w.Start.gb);
}

// Types the program, ticks the option box if one is given, presses "Start Pipeline".
inline void runProgram(TavrinWindow &w, const QStringList &program, QCheckBox *option = nullptr)
{
    takeOverClock(w.pipeliningTable);
    typeProgram(w, program);
    if (option)
        tickBox(option);
    pressStart(w);
}

inline QTableWidgetItem *cell(PipeliningTable &t, int r, int c)
{
    return t.ptable->item(r, c);
}

// Cells that hold an item, in the whole table.
inline int filledCells(PipeliningTable &t)
{
    int n = 0;
    for (int r = 0; r < t.ptable->rowCount(); ++r)
        for (int c = 0; c < t.ptable->columnCount(); ++c)
            n += t.ptable->item(r, c) != nullptr;
    return n;
}

inline const QStringList workedExample{"lw R1 0(R2)", "add R3 R1 R4", "sub R5 R6 R7"};

// Closes the main window from inside the event loop and returns the loop's
// result: 0 once closing it has ended the program, 1 if it is still running
// five seconds later.
inline int closeAndRun(TavrinWindow &w)
{
    QTimer::singleShot(0, &w.window, [&w] { w.window.close(); });
    QTimer safetyNet;
    safetyNet.setSingleShot(true);
    QObject::connect(&safetyNet, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    safetyNet.start(5000);
    return QCoreApplication::exec();
}

} // namespace WindowDriver
