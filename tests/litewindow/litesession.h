#pragma once

#include <QCheckBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTimerEvent>
#include <QtTest>

#include "litewindow.h"

// One reduced window driven as a user would: typing, clicks, and the table's
// clock advanced by the test alone.
struct LiteSession {
    lite::TavrinLiteWindow w{qApp};
    lite::PipeliningTable &table = w.pipeliningTable;
    lite::InstructionEditor &editor = w.instruction_editor;

    // The real clock is pushed out of reach; only the ticks sent here count.
    LiteSession() { table.timer.start(3600 * 1000, &table); }

    void ticks(int n)
    {
        while (n-- > 0) {
            QTimerEvent ev(table.timer.timerId());
            QCoreApplication::sendEvent(&table, &ev);
        }
    }

    void type(const QStringList &program)
    {
        for (int i = 0; i < program.size(); ++i) {
            if (i > 0)
                QTest::keyClick(&editor, Qt::Key_Return);
            QTest::keyClicks(&editor, program[i]);
        }
    }

    void click(GenericButton &button) { QTest::mouseClick(button.gb, Qt::LeftButton); }

    // Typed, then "Start Pipeline".
    void run(const QStringList &program)
    {
        type(program);
        click(w.Start);
    }

    static void tickBox(QCheckBox *box)
    {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }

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
