/*
 * Types programs into a TavrinWindow, reveals the run tick by tick and compares each cell's text,
 * colour, font and width with expected tables. A run passes from the editor to the model's
 * Abstract_Pipelining_Table and its colours, and each tick copies one more column from there into
 * the ptable widget. The model is emptied by the first tick after the last column, so it has to be
 * checked before that, while the widget keeps what it shows. The model is indexed [stage][cycle],
 * but the expected points are written (cycle, stage).
 */
#include <QFont>
#include <QSignalSpy>
#include <QtTest>

#include "inview.h"
#include "windowdriver.h"

using namespace WindowDriver;

// The reveal of a run in the pipeline table, driven through the window.
class TestPipeliningTableReveal : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLoggingCategory::setFilterRules("tavrin.pipeline.debug=false"); }
    // Runs before each test function, which it must, as Qt Test drops failOnWarning patterns when
    // the function ends.
    void init();
    void revealsOneColumnPerTick_data();
    void revealsOneColumnPerTick();
    void stopsOnEveryTickAfterTheEnd();
    void recolouringIsWrittenBack_data();
    void recolouringIsWrittenBack();
    void otherTimersChangeNothing();
    void fetchRowAsScheduled_data();
    void fetchRowAsScheduled();
    void columnsShareTheWidth_data();
    void columnsShareTheWidth();
    void fewerColumnsThanRowsKeepLowerLabels();
    void cellFontFollowsTheSlider_data();
    void cellFontFollowsTheSlider();
    void cellsCannotBeEdited();
    void cellsNeverCutShort_data();
    void cellsNeverCutShort();
};

void TestPipeliningTableReveal::init()
{
    // A wiring slip shows up as a connect warning; font size 0 as a font one.
    QTest::failOnWarning(QRegularExpression("QObject::connect|QFont::setPointSize"));
}

using Column = QStringList; // the five stage texts of one cycle

void TestPipeliningTableReveal::revealsOneColumnPerTick_data()
{
    QTest::addColumn<QStringList>("program");
    QTest::addColumn<bool>("forwarding");
    QTest::addColumn<QList<Column>>("columns");
    QTest::addColumn<QList<QPoint>>("yellow"); // (cycle, stage)

    // One instruction takes five cycles, one per stage, and the schedule ends with a blank column,
    // so there are six.
    QTest::newRow("one add") << QStringList{"add $t0 $t1 $t2"} << false
                             << QList<Column>{{"add", "", "", "", ""}, {"", "add", "", "", ""},
                                              {"", "", "add", "", ""}, {"", "", "", "add", ""},
                                              {"", "", "", "", "add"}, {"", "", "", "", ""}}
                             << QList<QPoint>{};
    // Forwarding leaves one stall: add stays in its second stage for cycles 2 and 3, which puts an
    // empty cell behind lw. That makes 3 + 5 columns and one more, nine in all. The yellow cells
    // are the two ends of the forward, lw at cycle 3, stage 3 and add at cycle 4, stage 2.
    QTest::newRow("worked example, forwarding")
        << workedExample << true << QList<Column>{{"lw", "", "", "", ""},       {"add", "lw", "", "", ""},
                                                  {"sub", "add", "lw", "", ""}, {"sub", "add", "", "lw", ""},
                                                  {"", "sub", "add", "", "lw"}, {"", "", "sub", "add", ""},
                                                  {"", "", "", "sub", "add"},   {"", "", "", "", "sub"},
                                                  {"", "", "", "", ""}}
        << QList<QPoint>{{3, 3}, {4, 2}};
    // Here add is held for cycles 2, 3 and 4, until lw is in the last stage, so there are two
    // stalls and ten columns. Nothing is forwarded, so no cell is yellow.
    QTest::newRow("worked example, no forwarding")
        << workedExample << false << QList<Column>{{"lw", "", "", "", ""},       {"add", "lw", "", "", ""},
                                                   {"sub", "add", "lw", "", ""}, {"sub", "add", "", "lw", ""},
                                                   {"sub", "add", "", "", "lw"}, {"", "sub", "add", "", ""},
                                                   {"", "", "sub", "add", ""},   {"", "", "", "sub", "add"},
                                                   {"", "", "", "", "sub"},      {"", "", "", "", ""}}
        << QList<QPoint>{};
}

void TestPipeliningTableReveal::revealsOneColumnPerTick()
{
    QFETCH(QStringList, program);
    QFETCH(bool, forwarding);
    QFETCH(QList<Column>, columns);
    QFETCH(QList<QPoint>, yellow);

    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    runProgram(w, program, forwarding ? w.Forwarding : nullptr);

    const int n = columns.size();
    QCOMPARE(t.maxCycle, n);
    QCOMPARE(t.ptable->columnCount(), n);
    // Starting a run sizes the table to the whole schedule but fills nothing; the first column
    // waits for the first tick.
    QCOMPARE(t.Cycle, -1);
    QCOMPARE(filledCells(t), 0);

    for (int c = 0; c < n; ++c) {
        tick(t);
        QCOMPARE(t.Cycle, c);
        // Blank stages get items too, so each tick adds exactly five, and after cycle c there are
        // 5 * (c + 1).
        QCOMPARE(filledCells(t), 5 * (c + 1));
        for (int s = 0; s < 5; ++s) {
            QTableWidgetItem *item = cell(t, s, c);
            QVERIFY(item);
            QCOMPARE(item->text(), columns[c][s]);
            // Blank cells are held to blue as well, since each of the five items has a colour
            // whether or not it has text.
            const QColor expected = yellow.contains(QPoint(c, s)) ? QColor(255, 255, 0) : QColor(0, 0, 255);
            QCOMPARE(item->foreground().color(), expected);
        }
    }
    // Revealing the run must not change its length.
    QCOMPARE(t.maxCycle, n);
}

void TestPipeliningTableReveal::stopsOnEveryTickAfterTheEnd()
{
    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    runProgram(w, {"add $t0 $t1 $t2"});
    QSignalSpy stopped(&t, &PipeliningTable::SignalAnimationStopped);

    // Six ticks show the six columns and leave Cycle at 5. Reaching the last column is not yet the
    // end: no signal is sent and the model still holds its table.
    tick(t, 6);
    QCOMPARE(t.Cycle, 5);
    QCOMPARE(stopped.count(), 0);
    QCOMPARE(t.Abstract_Pipelining_Table[0][0], QString("add"));

    for (int extra = 1; extra <= 3; ++extra) {
        tick(t);
        // The signal is sent again on each late tick, not just the first, and Cycle stays at 5
        // instead of running past the last column.
        QCOMPARE(stopped.count(), extra);
        QCOMPARE(t.Cycle, 5);
        QVERIFY(!t.timerON);
    }
    // The model is emptied; what was revealed stays on screen.
    QCOMPARE(t.Abstract_Pipelining_Table[0][0], QString());
    QCOMPARE(cell(t, 0, 0)->text(), QString("add"));
    QCOMPARE(cell(t, 4, 4)->text(), QString("add"));
    // With the reveal over, the user can type in the editor.
    QVERIFY(!w.instruction_editor.isReadOnly());
}

void TestPipeliningTableReveal::recolouringIsWrittenBack_data()
{
    // A row holds a pointer to a member and not a check box, because the rows are made before the
    // test has built its window.
    QTest::addColumn<QCheckBox * TavrinWindow::*>("option");
    QTest::addColumn<QList<QPoint>>("green");  // (cycle, stage): "NOP"
    QTest::addColumn<QList<QPoint>>("purple"); // (cycle, stage): predicted
    QTest::addColumn<QList<QPoint>>("orange"); // (cycle, stage): flushed
    const QStringList program{"sub R4 R5 R6", "beq R1 R1 L1", "add R7 R8 R9", "L1:", "or R10 R11 R12"};
    QTest::addColumn<QStringList>("programText");

    // The taken beq is fetched in cycle 1 and add in cycle 2. In cycle 3 add is flushed in stage 1
    // and a NOP is fetched behind it. Each then moves one stage per cycle, so both lists run
    // diagonally: (3, 1) to (6, 4) for add and (3, 0) to (7, 4) for the NOP.
    QTest::newRow("branch prediction")
        << &TavrinWindow::BranchPrediction << QList<QPoint>{{3, 0}, {4, 1}, {5, 2}, {6, 3}, {7, 4}}
        << QList<QPoint>{{3, 1}, {4, 2}, {5, 3}, {6, 4}} << QList<QPoint>{} << program;
    // The slot after the branch is itself shown as NOP, from its fetch in cycle 2 on, so no cell
    // is left to be marked as predicted or flushed.
    QTest::newRow("delayed branch") << &TavrinWindow::DelayedBranch
                                    << QList<QPoint>{{2, 0}, {3, 1}, {4, 2}, {5, 3}, {6, 4}}
                                    << QList<QPoint>{} << QList<QPoint>{} << program;
    // A bare nullptr has a type of its own and would not match the column's declared type, hence
    // the cast. The fetch of add at (2, 0) is not listed: it is still blue, and orange starts one
    // cycle later.
    QTest::newRow("plain: flushed stays orange")
        << static_cast<QCheckBox * TavrinWindow::*>(nullptr) << QList<QPoint>{} << QList<QPoint>{}
        << QList<QPoint>{{3, 1}, {4, 2}, {5, 3}, {6, 4}} << program;
}

void TestPipeliningTableReveal::recolouringIsWrittenBack()
{
    QFETCH(QCheckBox * TavrinWindow::*, option);
    QFETCH(QList<QPoint>, green);
    QFETCH(QList<QPoint>, purple);
    QFETCH(QList<QPoint>, orange);
    QFETCH(QStringList, programText);

    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    runProgram(w, programText, option ? w.*option : nullptr);

    // Stops at the last column on purpose. One more tick would empty the model, and the colour
    // read from it below would be gone.
    for (int c = 0; c < t.maxCycle; ++c) {
        tick(t);
        for (int s = 0; s < 5; ++s) {
            const QPoint at(c, s);
            QColor expected(0, 0, 255);
            if (green.contains(at))
                expected = QColor(46, 139, 87);
            else if (purple.contains(at))
                expected = QColor(153, 50, 204);
            else if (orange.contains(at))
                expected = QColor(255, 140, 0);
            QCOMPARE(cell(t, s, c)->foreground().color(), expected);
            // Written back, and still there until the animation ends.
            QCOMPARE(t.Abstract_Pipelining_TableColor[s][c], expected);
        }
    }
    // toUpper accepts the word in either case, as a nop the user wrote and one the table put in
    // can be spelled differently.
    for (const QPoint &p : green)
        QCOMPARE(cell(t, p.y(), p.x())->text().toUpper(), QString("NOP"));
}

// Programs whose nop lines and mnemonic-named labels once upset the
// schedule, typed into the editor and revealed to the end.
void TestPipeliningTableReveal::fetchRowAsScheduled_data()
{
    QTest::addColumn<QStringList>("program");
    QTest::addColumn<QCheckBox * TavrinWindow::*>("option");
    QTest::addColumn<QStringList>("fetched"); // the IF row, left to right
    QTest::addColumn<int>("columns");

    QCheckBox *TavrinWindow::*const none = nullptr;
    const QStringList wrongPath{"beq R1 R1 L", "nop", "add R2 R3 R4", "L:", "sub R5 R6 R7"};
    // No stalls here, so the number of columns is the instructions fetched plus five: 3 + 5 = 8.
    // With prediction a NOP is fetched as well, which makes 9.
    QTest::newRow("nop on the wrong path") << wrongPath << none << QStringList{"beq", "nop", "sub"} << 8;
    // The two spellings are told apart: "nop" is the line from the program, "NOP" the one put in
    // by the prediction.
    QTest::newRow("nop on the wrong path, prediction")
        << wrongPath << &TavrinWindow::BranchPrediction << QStringList{"beq", "nop", "NOP", "sub"} << 9;
    const QStringList beforeTarget{"beq R1 R1 L", "nop", "L:", "add R2 R3 R4"};
    QTest::newRow("nop before the target") << beforeTarget << none << QStringList{"beq", "nop", "add"} << 8;
    QTest::newRow("nop before the target, prediction")
        << beforeTarget << &TavrinWindow::BranchPrediction << QStringList{"beq", "nop", "NOP", "add"} << 9;
    // The branch goes to the line that follows it anyway, so nop is fetched once and two fetches
    // give 7 columns.
    QTest::newRow("nop is the target")
        << QStringList{"bne R1 R2 L", "L:", "nop"} << none << QStringList{"bne", "nop"} << 7;
    // The line "add:" is expected to take a fetch of its own, unlike the "L:" lines above, which
    // take none. That gives two entries and 7 columns.
    QTest::newRow("label named add") << QStringList{"add:", "sub R4 N/A R5"} << none
                                     << QStringList{"add", "sub"} << 7;
}

void TestPipeliningTableReveal::fetchRowAsScheduled()
{
    QFETCH(QStringList, program);
    QFETCH(QCheckBox * TavrinWindow::*, option);
    QFETCH(QStringList, fetched);
    QFETCH(int, columns);

    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    runProgram(w, program, option ? w.*option : nullptr);
    QCOMPARE(t.ptable->columnCount(), columns);
    tick(t, columns);
    QStringList ifRow;
    for (int c = 0; c < columns; ++c)
        if (!cell(t, 0, c)->text().isEmpty())
            ifRow << cell(t, 0, c)->text();
    QCOMPARE(ifRow, fetched);
    // one entry per cycle, from the first column on
    QCOMPARE(cell(t, 0, fetched.size() - 1)->text(), fetched.last());
}

void TestPipeliningTableReveal::otherTimersChangeNothing()
{
    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    runProgram(w, {"add $t0 $t1 $t2"});
    QSignalSpy stopped(&t, &PipeliningTable::SignalAnimationStopped);

    // The offset gives an id that is not the table's own. The table has to compare ids, or a timer
    // belonging to something else would move the reveal on.
    QTimerEvent other(t.timer.timerId() + 1000);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::sendEvent(&t, &other);
    QCOMPARE(t.Cycle, -1);
    QCOMPARE(filledCells(t), 0);
    QCOMPARE(stopped.count(), 0);

    // A tick of its own still works afterwards, so the foreign events were ignored and did not
    // stop the reveal.
    tick(t);
    QCOMPARE(t.Cycle, 0);
    QCOMPARE(cell(t, 0, 0)->text(), QString("add"));
}

void TestPipeliningTableReveal::columnsShareTheWidth_data()
{
    QTest::addColumn<QStringList>("program");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("width");
    // The columns divide 960 pixels evenly, rounded down: 960 / 6 = 160, 960 / 7 = 137, 960 / 12 =
    // 80 and 960 / 10 = 96.
    QTest::newRow("one instruction") << QStringList{"add R1 R2 R3"} << 6 << 160;
    QTest::newRow("two instructions") << QStringList{"add R1 R2 R3", "or R4 R5 R6"} << 7 << 137;
    QStringList seven;
    // Each add uses three registers that no other one uses, R1 to R3 up to R19 to R21, so nothing
    // stalls and the count is 7 + 5 = 12.
    for (int i = 0; i < 7; ++i)
        seven << QString("add R%1 R%2 R%3").arg(3 * i + 1).arg(3 * i + 2).arg(3 * i + 3);
    QTest::newRow("seven instructions") << seven << 12 << 80;
    QTest::newRow("worked example") << workedExample << 10 << 96;
}

void TestPipeliningTableReveal::columnsShareTheWidth()
{
    QFETCH(QStringList, program);
    QFETCH(int, columns);
    QFETCH(int, width);

    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    runProgram(w, program);
    QCOMPARE(t.ptable->columnCount(), columns);
    for (int c = 0; c < columns; ++c)
        QCOMPARE(t.ptable->columnWidth(c), width);
    // No column names of its own: the default numbering shows.
    QVERIFY(!t.ptable->horizontalHeaderItem(0));
}

void TestPipeliningTableReveal::fewerColumnsThanRowsKeepLowerLabels()
{
    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    // Rows 3 and 0 are given a foreign label, so that it shows which of them addcolumns writes
    // again.
    t.ptable->verticalHeaderItem(3)->setText("old");
    t.ptable->verticalHeaderItem(0)->setText("old");
    // With three columns, row 0 gets its "IF" back while row 3, beyond the third row, keeps what
    // it had. The width is 960 / 3 = 320.
    t.addcolumns(3);
    QCOMPARE(t.ptable->rowCount(), 5);
    QCOMPARE(t.ptable->verticalHeaderItem(0)->text(), QString("IF"));
    QCOMPARE(t.ptable->verticalHeaderItem(3)->text(), QString("old"));
    QCOMPARE(t.ptable->columnWidth(2), 320);
    // Zero columns must be accepted too, although there is then no share of the width to work out.
    t.addcolumns(0);
    QCOMPARE(t.ptable->columnCount(), 0);
    QCOMPARE(t.maxCycle, 0);
}

void TestPipeliningTableReveal::cellFontFollowsTheSlider_data()
{
    QTest::addColumn<int>("slider");
    QTest::addColumn<int>("pointSize");
    QTest::newRow("start-up size") << 8 << 8;
    QTest::newRow("largest") << 14 << 14;
    QTest::newRow("smallest applied") << 1 << 1;
    // 0 is not a valid point size and QFont would warn about it, which init turns into a failure.
    // The size is therefore left alone, and the expected value is read from the font because it
    // depends on the system.
    QTest::newRow("0 leaves the font's default") << 0 << QFont(QStringLiteral("Times")).pointSize();
}

void TestPipeliningTableReveal::cellFontFollowsTheSlider()
{
    QFETCH(int, slider);
    QFETCH(int, pointSize);

    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    runProgram(w, {"add $t0 $t1 $t2"});
    tick(t, 3);
    QVERIFY(filledCells(t) > 0);

    w.slider.setValue(slider);
    // Setting the slider to the 8 it already has changes nothing, so no restart follows and the
    // three revealed columns stay.
    if (slider != 8) {
        // A new size restarts the reveal from the first column.
        QCOMPARE(t.Cycle, -1);
        QCOMPARE(filledCells(t), 0);
    }
    // After a restart this tick creates the first column again in the new size; in the row for 8
    // it only adds a fourth column.
    tick(t);
    QTableWidgetItem *item = cell(t, 0, 0);
    QVERIFY(item);
    QCOMPARE(item->text(), QString("add"));
    QCOMPARE(item->font().family(), QString("Times"));
    QVERIFY(item->font().bold());
    QCOMPARE(item->font().pointSize(), pointSize);
    QCOMPARE(Qt::Alignment(item->textAlignment()), Qt::Alignment(Qt::AlignCenter));
}

void TestPipeliningTableReveal::cellsCannotBeEdited()
{
    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    takeOverClock(t);
    // The window must be on screen, because the double click below needs the cell's real place in
    // the viewport.
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    typeProgram(w, {"add $t0 $t1 $t2"});
    pressStart(w);
    tick(t);

    t.ptable->setFocus();
    t.ptable->setCurrentCell(0, 0);
    // If typing could open an editor, these keys would fill it and Return would store "xyz" in the
    // cell.
    QTest::keyClicks(t.ptable->viewport(), "xyz");
    QTest::keyClick(t.ptable->viewport(), Qt::Key_Return);
    const QRect r = t.ptable->visualItemRect(cell(t, 0, 0));
    // A double click is another usual way to start editing, so the same typing is tried again
    // after it.
    QTest::mouseDClick(t.ptable->viewport(), Qt::LeftButton, {}, r.center());
    QTest::keyClicks(t.ptable->viewport(), "xyz");
    QTest::keyClick(t.ptable->viewport(), Qt::Key_Return);
    QCOMPARE(cell(t, 0, 0)->text(), QString("add"));
    QVERIFY(!t.ptable->isPersistentEditorOpen(cell(t, 0, 0)));
}

// Loops that run to the cycle limit, at the slider's sizes: every "NOP" and
// every mnemonic is read whole, the header numbers too, the table scrolls
// sideways when it must and keeps the column being revealed in view.
void TestPipeliningTableReveal::cellsNeverCutShort_data()
{
    QTest::addColumn<QStringList>("program");
    QTest::addColumn<QCheckBox * TavrinWindow::*>("option");
    QTest::addColumn<bool>("largestFont"); // the slider pushed to 14

    const QStringList loop{"L:", "add R1 R2 R3", "beq R1 R1 L"};
    const QStringList wide{"L:", "SLTIU R1 R2 5", "MULTU R3 R4 R5", "BNE R1 R2 L"};
    QTest::newRow("predicted loop, start-up size") << loop << &TavrinWindow::BranchPrediction << false;
    // beq R1 R1 is taken each time, so the loop never leaves by itself and fills the table up to
    // the limit.
    QTest::newRow("predicted loop, largest size") << loop << &TavrinWindow::BranchPrediction << true;
    QTest::newRow("delayed loop, largest size") << loop << &TavrinWindow::DelayedBranch << true;
    QTest::newRow("wide mnemonics, largest size") << wide << &TavrinWindow::Forwarding << true;
    QTest::newRow("short program, largest size")
        << workedExample << static_cast<QCheckBox * TavrinWindow::*>(nullptr) << true;
}

void TestPipeliningTableReveal::cellsNeverCutShort()
{
    QFETCH(QStringList, program);
    QFETCH(QCheckBox * TavrinWindow::*, option);
    QFETCH(bool, largestFont);

    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    runProgram(w, program, option ? w.*option : nullptr);
    // Done before the ticks are counted: a new size restarts the reveal, and column c would
    // otherwise not be the one shown by tick c.
    if (largestFont) {
        QTest::keyClick(&w.slider, Qt::Key_PageUp);
        QCOMPARE(t.mainfontsize, 14);
    }
    const int columns = t.maxCycle;
    QTableWidget *table = t.ptable;
    for (int c = 0; c < columns; ++c) {
        tick(t);
        // Lets the view finish any layout or scrolling it has put off, so that the check sees the
        // column where the user would.
        QCoreApplication::processEvents();
        // Both helpers return a description of what is wrong, or an empty string, which then
        // serves as the failure message.
        const QString hidden = columnOutOfView(table, c);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
    }
    const QString problems = tableFitProblems(table);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    // Up to ten columns fit in the fixed width even at the largest size, so they still share it
    // evenly, 96 pixels each at ten. For longer runs only readable cells are required, not a given
    // width.
    if (columns <= 10)
        QCOMPARE(table->columnWidth(0), StageTableWidget::GridWidth / columns);
}

QTEST_MAIN(TestPipeliningTableReveal)
#include "tst_window_table.moc"
