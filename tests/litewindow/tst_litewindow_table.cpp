#include <QAccessible>
#include <QHeaderView>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include "inview.h"
#include "litesession.h"
#include "pacecontrols.h"

// The reduced table as the window shows it: one column per tick, every cell
// bold blue "Times" at 15 points, the "ALU" row, and the end of the reveal.
class TestLiteTableReveal : public QObject
{
    Q_OBJECT
private slots:
    void init() { QTest::failOnWarning(QRegularExpression("QObject::connect|QFont")); }
    void revealsOneColumnPerTick_data();
    void revealsOneColumnPerTick();
    void revealedCellsAreBoldBlueTimes15_data();
    void revealedCellsAreBoldBlueTimes15();
    void rowLabelsHaveAlu_data();
    void rowLabelsHaveAlu();
    void otherTimersChangeNothing();
    void paceControlsDriveTheReveal();
    void startPlaysWhenPaused();
    void statisticsLineCountsTheRevealedColumns();
    void cellsNeverCutShort_data();
    void cellsNeverCutShort();
};

namespace {

QStringList repeated(const QString &line, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << line;
    return out;
}

const QStringList stageNames{"IF", "ID", "EX", "ALU", "WB"};

} // namespace

void TestLiteTableReveal::revealsOneColumnPerTick_data()
{
    QTest::addColumn<QStringList>("program");
    QTest::addColumn<QStringList>("placed"); // mnemonics as typed, in issue order
    QTest::addColumn<int>("columns");

    QTest::newRow("one add") << QStringList{"add $t0 $t1 $t2"} << QStringList{"add"} << 6;
    QTest::newRow("three, load not stalled")
        << QStringList{"lw $t0 4($sp)", "add $t1 $t0 $t0", "sub $t2 $t1 $t0"}
        << QStringList{"lw", "add", "sub"} << 8;
    QTest::newRow("branch, jump, lui as typed")
        << QStringList{"BEQ $t1 $t1 L", "j L", "Lui $t0"} << QStringList{"BEQ", "j", "Lui"} << 8;
    QTest::newRow("label and rejected lines take no column")
        << QStringList{"loop:", "mult $t0 $t1 $t2", "or $t3 $t4 $t5"} << QStringList{"or"} << 6;
    // 95 placed fill the 100 cycle columns, the last one left empty; 9 px
    // would cut every cell, so the columns are as wide as the texts need.
    QTest::newRow("hundred lines") << repeated("add $t0 $t1 $t2", 100) << repeated("add", 95) << 100;
}

void TestLiteTableReveal::revealsOneColumnPerTick()
{
    QFETCH(QStringList, program);
    QFETCH(QStringList, placed);
    QFETCH(int, columns);

    LiteSession s;
    s.run(program);
    QTableWidget *pt = s.table.ptable;
    QCOMPARE(pt->columnCount(), columns);
    // The grid's 960 px shared out while the texts fit, one width for all.
    const int width = pt->columnWidth(0);
    if (columns <= 10)
        QCOMPARE(width, 960 / columns);
    else
        QVERIFY(width > 960 / columns);
    for (int c = 0; c < columns; ++c)
        QCOMPARE(pt->columnWidth(c), width);
    // Nothing shows before the first tick.
    QCOMPARE(s.cells(), repeated("-", 5 * columns));

    QSignalSpy stopped(&s.table, &lite::PipeliningTable::SignalAnimationStopped);
    for (int c = 0; c < columns; ++c) {
        s.ticks(1);
        QCOMPARE(s.itemsInColumn(c), 5);
        if (c + 1 < columns)
            QCOMPARE(s.itemsInColumn(c + 1), 0);
        // Instruction k is in stage row r at cycle k + r.
        for (int r = 0; r < 5; ++r) {
            const int k = c - r;
            const QString expected = k >= 0 && k < placed.size() ? placed[k] : QString();
            QCOMPARE(pt->item(r, c)->text(), expected);
        }
    }
    QCOMPARE(stopped.count(), 0);
    for (int r = 0; r < 5; ++r)
        QVERIFY(pt->item(r, columns - 1)->text().isEmpty());

    // From the tick after the last column on, every tick stops the animation
    // and the table stays as it is.
    const QStringList shown = s.cells();
    s.ticks(3);
    QCOMPARE(stopped.count(), 3);
    QCOMPARE(s.cells(), shown);
    QVERIFY(!s.editor.isReadOnly());
}

void TestLiteTableReveal::revealedCellsAreBoldBlueTimes15_data()
{
    QTest::addColumn<QStringList>("program");
    QTest::newRow("register form") << QStringList{"add $t0 $t1 $t2"};
    QTest::newRow("upper-case store") << QStringList{"SW $t0 8($sp)", "sltiu $t1 $t2 4"};
    QTest::newRow("jumps") << QStringList{"jal far", "jr $ra"};
    // Cells of an empty run look the same.
    QTest::newRow("labels only") << QStringList{"far:", "near"};
}

void TestLiteTableReveal::revealedCellsAreBoldBlueTimes15()
{
    QFETCH(QStringList, program);

    LiteSession s;
    s.run(program);
    const int columns = s.table.ptable->columnCount();
    s.ticks(columns);
    int seen = 0;
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < columns; ++c) {
            const QTableWidgetItem *item = s.table.ptable->item(r, c);
            QVERIFY(item);
            QCOMPARE(item->font().family(), QString("Times"));
            QVERIFY(item->font().bold());
            QCOMPARE(item->font().pointSize(), 15);
            QCOMPARE(item->foreground().color(), QColor(0, 0, 255, 255));
            QCOMPARE(Qt::Alignment(item->textAlignment()), Qt::Alignment(Qt::AlignCenter));
            ++seen;
        }
    QCOMPARE(seen, 5 * columns);
}

void TestLiteTableReveal::rowLabelsHaveAlu_data()
{
    QTest::addColumn<QStringList>("program"); // empty: no run
    QTest::addColumn<int>("columns");
    QTest::newRow("start-up") << QStringList() << 10;
    QTest::newRow("one add") << QStringList{"add $t0 $t1 $t2"} << 6;
    // One column relabels row 0 only; the others keep their labels.
    QTest::newRow("nothing placed") << QStringList{"loop:"} << 1;
}

void TestLiteTableReveal::rowLabelsHaveAlu()
{
    QFETCH(QStringList, program);
    QFETCH(int, columns);

    LiteSession s;
    if (!program.isEmpty())
        s.run(program);
    QCOMPARE(s.table.ptable->columnCount(), columns);
    QCOMPARE(s.table.ptable->rowCount(), 5);
    QStringList labels;
    for (int r = 0; r < 5; ++r)
        labels << s.table.ptable->verticalHeaderItem(r)->text();
    QCOMPARE(labels, stageNames);
}

void TestLiteTableReveal::otherTimersChangeNothing()
{
    LiteSession s;
    s.run({"add $t0 $t1 $t2"});
    QBasicTimer other;
    other.start(3600 * 1000, &s.table);
    QTimerEvent foreign(other.timerId());
    QCoreApplication::sendEvent(&s.table, &foreign);
    QCOMPARE(s.table.Cycle, -1);
    QCOMPARE(s.itemsInColumn(0), 0);

    s.ticks(1);
    QCOMPARE(s.table.Cycle, 0);
    QCOMPARE(s.table.ptable->item(0, 0)->text(), QString("add"));
}

// The pace row is the shared one: pause, step both ways, show all, marks.
void TestLiteTableReveal::paceControlsDriveTheReveal()
{
    LiteSession s;
    PaceControls &p = *s.w.paceControls;
    s.run({"add $t0 $t1 $t2", "sub $t3 $t4 $t5"});
    QCOMPARE(s.table.maxCycle, 7);
    s.click(p.Step);
    s.click(p.Step);
    s.ticks(4);
    QCOMPARE(s.itemsInColumn(1), 5);
    QCOMPARE(s.itemsInColumn(2), 0);
    QCOMPARE(s.table.ptable->item(1, 1)->text(), QString("add"));
    QCOMPARE(s.table.markedColumn(), 1);
    s.click(p.StepBack);
    QCOMPARE(s.itemsInColumn(1), 0);
    QCOMPARE(s.table.markedColumn(), 0);
    s.click(p.ShowAll);
    QCOMPARE(s.itemsInColumn(6), 5);
    // Only the last column shown is marked.
    for (int c = 0; c < 6; ++c)
        QVERIFY2(!s.table.ptable->horizontalHeaderItem(c), qPrintable(QString::number(c)));
    QVERIFY(s.table.ptable->horizontalHeaderItem(6));

    QCOMPARE(s.table.ptable->item(4, 5)->text(), QString("sub"));
    QCOMPARE(p.Pause.gb->text(), QString("Resume"));
    s.click(p.Pause);
    QCOMPARE(p.Pause.gb->text(), QString("Pause"));
}

// Start while paused runs the program again and plays it.
void TestLiteTableReveal::startPlaysWhenPaused()
{
    LiteSession s;
    PaceControls &p = *s.w.paceControls;
    s.run({"add $t0 $t1 $t2", "sub $t3 $t4 $t5"});
    s.ticks(2);
    s.click(p.Pause);
    s.click(s.w.Start);
    QCOMPARE(p.Pause.gb->text(), QString("Pause"));
    QCOMPARE(s.itemsInColumn(0), 0);
    s.ticks(2);
    QCOMPARE(s.itemsInColumn(1), 5);
    QCOMPARE(s.table.ptable->item(0, 1)->text(), QString("sub"));
}

// The line under the table tells the columns shown so far, the whole run
// once all are shown; a screen reader is given the same figures. A run too
// long for the table says it was cut.
void TestLiteTableReveal::statisticsLineCountsTheRevealedColumns()
{
    LiteSession s;
    PaceControls &p = *s.w.paceControls;
    QLabel *line = s.table.statisticsLabel;
    auto description = [line] {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(line);
        return a ? a->text(QAccessible::Description) : QStringLiteral("<no interface>");
    };
    s.run({"add $t0 $t1 $t2", "sub $t3 $t4 $t5", "or $t6 $t7 $t8"});
    s.ticks(6);
    const QString six = "Cycles: 6 of 7   Instructions: 2   CPI: 3.00   Stall cycles: 0   "
                        "Forwarded operands: 0   Flushed: 0   Bubbles: 0";
    QCOMPARE(line->text(), six);
    QCOMPARE(description(), six);
    s.ticks(5);
    const QString whole = "Cycles: 7   Instructions: 3   CPI: 2.33   Stall cycles: 0   "
                          "Forwarded operands: 0   Flushed: 0   Bubbles: 0";
    QCOMPARE(line->text(), whole);
    for (int i = 0; i < 4; ++i)
        s.click(p.StepBack);
    QCOMPARE(line->text(), QString("Cycles: 4 of 7   Instructions: 0   CPI: 0.00   Stall cycles: 0   "
                                   "Forwarded operands: 0   Flushed: 0   Bubbles: 0"));
    QCOMPARE(description(), line->text());
    s.click(p.ShowAll);
    QCOMPARE(description(), whole);

    s.editor.clear();
    s.run(repeated("sub $t0 $t1 $t2", 100));
    s.click(p.ShowAll);
    QCOMPARE(line->text(), QString("Cycles: 99 (stopped at the cycle limit)   Instructions: 95   CPI: 1.04   "
                                   "Stall cycles: 0   Forwarded operands: 0   Flushed: 0   Bubbles: 0"));
}

// The 15-point cells are read whole however many columns a run takes; the
// table scrolls sideways and follows the column being revealed.
void TestLiteTableReveal::cellsNeverCutShort_data()
{
    QTest::addColumn<QStringList>("program");
    QTest::newRow("25 instructions") << repeated("sub $t0 $t1 $t2", 25);
    QTest::newRow("hundred lines, upper case") << repeated("SLTIU $t0 $t1 5", 100);
    QTest::newRow("three") << QStringList{"lw $t0 4($sp)", "MULTU $t1 $t0 $t0", "nor $t2 $t1 $t0"};
}

void TestLiteTableReveal::cellsNeverCutShort()
{
    QFETCH(QStringList, program);

    LiteSession s;
    s.w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.w.window));
    s.run(program);
    QTableWidget *table = s.table.ptable;
    for (int c = 0; c < table->columnCount(); ++c) {
        s.ticks(1);
        QCoreApplication::processEvents();
        const QString hidden = columnOutOfView(table, c);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
    }
    const QString problems = tableFitProblems(table);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

QTEST_MAIN(TestLiteTableReveal)
#include "tst_litewindow_table.moc"
