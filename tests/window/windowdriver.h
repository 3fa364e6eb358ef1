#pragma once

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTimerEvent>
#include <QtTest>

#include "tavrinwindow.h"

// Drives the window as a user would, and the table's clock one tick at a time.
namespace WindowDriver {

// The real clock is pushed out of reach, so only the ticks a test sends count.
inline void takeOverClock(PipeliningTable &t)
{
    t.timer.start(3600 * 1000, &t);
}

inline void tick(PipeliningTable &t, int times = 1)
{
    for (int i = 0; i < times; ++i) {
        QTimerEvent event(t.timer.timerId());
        QCoreApplication::sendEvent(&t, &event);
    }
}

inline void typeProgram(TavrinWindow &w, const QStringList &lines)
{
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(&w.instruction_editor, Qt::Key_Return);
        QTest::keyClicks(&w.instruction_editor, lines[i]);
    }
}

inline void pressStart(TavrinWindow &w)
{
    QTest::mouseClick(w.Start.gb, Qt::LeftButton);
}

inline void tickBox(QCheckBox *box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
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
