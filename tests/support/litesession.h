#pragma once

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTimerEvent>
#include <QtTest>

#include "clockdriver.h"
#include "litewindow.h"
#include "userinput.h"

// One reduced window driven as a user would: typing, clicks, and the table's
// clock advanced by the test alone.
struct LiteSession {
    lite::TavrinLiteWindow w{qApp};
    lite::PipeliningTable &table = w.pipeliningTable;
    lite::InstructionEditor &editor = w.instruction_editor;

    // The real clock is pushed out of reach; only the ticks sent here count.
    LiteSession() { takeOverClock(table); }

    void ticks(int n) { tick(table, n); }

    void type(const QStringList &program) { typeProgram(&editor, program); }

    void click(GenericButton &button) { press(button.gb); }

    // Typed, then "Start Pipeline".
    void run(const QStringList &program)
    {
        type(program);
        click(w.Start);
    }

    static void tickBox(QCheckBox *box) { ::tickBox(box); }

    // Every cell's text, "-" where a cell holds no item, row by row.
    QStringList cells() const
    {
        QStringList out;
        for (int r = 0; r < table.ptable->rowCount(); ++r)
            for (int c = 0; c < table.ptable->columnCount(); ++c) {
                const QTableWidgetItem *item = table.ptable->item(r, c);
                out << (item ? item->text() : QStringLiteral("-"));
            }
        return out;
    }

    int itemsInColumn(int c) const
    {
        int n = 0;
        for (int r = 0; r < table.ptable->rowCount(); ++r)
            n += table.ptable->item(r, c) != nullptr;
        return n;
    }
};
