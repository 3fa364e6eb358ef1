/*
 * Builds a TavrinWindow in each test, runs a short program in it and checks how the reveal answers
 * to the pace buttons, the speed box and the keys. Time advances by ticks the tests ask for, so
 * the number of columns shown can be stated exactly. The state they read is t.Cycle, the index of
 * the last column shown or -1 for none, against t.maxCycle, the number of columns in the run. A
 * usual test starts a run, ticks to a known column, acts on a control, then ticks again to see
 * whether the table plays or holds.
 */
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QShortcut>
#include <QSignalSpy>
#include <QtTest>

#include "pacecontrols.h"
#include "windowdriver.h"

using namespace WindowDriver;

// The pace of the reveal through the window: pausing, stepping either way,
// showing all, the speed, the mark on the last column, the keys.
class TestWindowPace : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLoggingCategory::setFilterRules("tavrin.pipeline.debug=false"); }
    // Set before each test function and not once in initTestCase, because Qt Test forgets the
    // failOnWarning patterns when a test function ends. A connect that fails at run time only
    // prints a warning, so this is what turns it into a failure.
    void init() { QTest::failOnWarning(QRegularExpression("QObject::connect")); }
    void pauseHoldsTheReveal();
    void stepShowsOneColumnAndPauses();
    void stepBackHidesTheLastColumn();
    void stepBackAfterTheEndIsExact();
    void showAllRevealsEveryColumn();
    void speedSetsTheClock_data();
    void speedSetsTheClock();
    void revealedColumnIsMarked();
    void idleTableIsNotMarked();
    void rerunKeepsThePace_data();
    void rerunKeepsThePace();
    void startPlaysWhenPaused_data();
    void startPlaysWhenPaused();
    void keys_data();
    void keys();
    void editorKeepsItsKeys();
    void ctrlReturnStarts();
    void tooltipsNameTheKeys();
};

namespace {

// The five texts of column c; "-" for a cell that holds no item.
QStringList column(PipeliningTable &t, int c)
{
    // A shown cell with nothing in its stage has an item with empty text and gives "", while a
    // cell not yet revealed has no item and gives "-". Tests rely on the difference: {"lw", "",
    // "", "", ""} is a shown column, five dashes a hidden one.
    QStringList out;
    for (int r = 0; r < 5; ++r) {
        const QTableWidgetItem *item = t.ptable->item(r, c);
        out << (item ? item->text() : QStringLiteral("-"));
    }
    return out;
}

// Row 0 stands for the whole column: revealing a column puts an item in each of its five cells,
// blank or not, so one item there means the column is shown.
int shownColumns(PipeliningTable &t)
{
    int n = 0;
    for (int c = 0; c < t.ptable->columnCount(); ++c)
        n += t.ptable->item(0, c) != nullptr;
    return n;
}

void click(GenericButton &b)
{
    QTest::mouseClick(b.gb, Qt::LeftButton);
}

// Every cell as text and colour, row by row; "-" where none.
QStringList snapshot(PipeliningTable &t)
{
    QStringList out;
    for (int r = 0; r < t.ptable->rowCount(); ++r)
        for (int c = 0; c < t.ptable->columnCount(); ++c) {
            const QTableWidgetItem *item = t.ptable->item(r, c);
            // A blue add reads "add/#0000ff". Joining the colour to the text makes a cell that
            // comes back with the right word in the wrong colour fail the comparison.
            out << (item ? item->text() + "/" + item->foreground().color().name() : QStringLiteral("-"));
        }
    return out;
}

} // namespace

void TestWindowPace::pauseHoldsTheReveal()
{
    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    PaceControls &p = *w.paceControls;
    runProgram(w, workedExample);
    tick(t, 2);
    QCOMPARE(shownColumns(t), 2);

    QSignalSpy paused(&t, &StageTableWidget::pausedChanged);
    click(p.Pause);
    QCOMPARE(paused.count(), 1);
    QCOMPARE(paused.at(0).at(0).toBool(), true);
    QCOMPARE(p.Pause.gb->text(), QString("Resume"));
    QSignalSpy stopped(&t, &PipeliningTable::SignalAnimationStopped);
    // Twenty ticks are more than the ten columns of this run, so a pause that did not hold would
    // reach the end, and the stopped signal would be counted below.
    tick(t, 20);
    QCOMPARE(shownColumns(t), 2);
    QCOMPARE(t.Cycle, 1);
    QCOMPARE(stopped.count(), 0);

    click(p.Pause);
    QCOMPARE(p.Pause.gb->text(), QString("Pause"));
    tick(t);
    QCOMPARE(shownColumns(t), 3);
    // The third column follows directly on the second: the ticks that came during the pause were
    // dropped, not saved up.
    QCOMPARE(column(t, 2), QStringList({"sub", "add", "lw", "", ""}));
}

void TestWindowPace::stepShowsOneColumnAndPauses()
{
    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    PaceControls &p = *w.paceControls;
    runProgram(w, workedExample);

    // Stepping works from the state before the first column: the first click takes Cycle from -1
    // to 0 and pauses the reveal as well.
    click(p.Step);
    QVERIFY(t.pace().paused());
    QCOMPARE(p.Pause.gb->text(), QString("Resume"));
    QCOMPARE(shownColumns(t), 1);
    QCOMPARE(column(t, 0), QStringList({"lw", "", "", "", ""}));
    click(p.Step);
    QCOMPARE(shownColumns(t), 2);
    QCOMPARE(column(t, 1), QStringList({"add", "lw", "", "", ""}));
    tick(t, 5);
    QCOMPARE(shownColumns(t), 2);

    // Stepping never goes past the last column.
    for (int i = 0; i < 40; ++i)
        click(p.Step);
    // With ten columns Cycle rests at 9, however many of the 40 clicks are left over.
    QCOMPARE(t.Cycle, t.maxCycle - 1);
    QCOMPARE(shownColumns(t), t.maxCycle);
}

void TestWindowPace::stepBackHidesTheLastColumn()
{
    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    PaceControls &p = *w.paceControls;
    runProgram(w, workedExample);
    tick(t, 3);
    // Kept so that the column hidden by StepBack can be compared with what Step shows again.
    const QStringList third = column(t, 2);

    click(p.StepBack);
    QVERIFY(t.pace().paused());
    QCOMPARE(t.Cycle, 1);
    // Dashes, not empty strings: stepping back takes the items away and does not merely blank
    // their text.
    QCOMPARE(column(t, 2), QStringList({"-", "-", "-", "-", "-"}));
    QCOMPARE(shownColumns(t), 2);
    click(p.Step);
    QCOMPARE(column(t, 2), third);

    // Back to nothing, and no further.
    for (int i = 0; i < 10; ++i)
        click(p.StepBack);
    // Cycle is 2 before the loop, so three clicks empty the table and the other seven must leave
    // it at -1.
    QCOMPARE(t.Cycle, -1);
    QCOMPARE(filledCells(t), 0);
    click(p.Step);
    QCOMPARE(column(t, 0), QStringList({"lw", "", "", "", ""}));
}

// The model forgets its stage table once the reveal ends; what was shown
// must come back exactly, colours and recoloured cells included.
void TestWindowPace::stepBackAfterTheEndIsExact()
{
    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    PaceControls &p = *w.paceControls;
    // A taken branch with prediction: flushed cells are recoloured as predicted.
    w.BranchPrediction->setChecked(true);
    runProgram(w,
               {"beq $t1 $t1 L", "add $t2 $t3 $t4", "L:", "sub $t5 $t6 $t7", "lw R1 0(R2)", "add R3 R1 R4"});
    // The first maxCycle ticks show the columns and the next one ends the reveal. The steps below
    // therefore start from a finished run, when the table can no longer be filled from the model.
    tick(t, t.maxCycle + 3); // to the end, and the model stops
    QVERIFY(!t.timerON);
    const QStringList whole = snapshot(t);
    // Guards the test itself: without a recoloured cell in the run, equal snapshots would say
    // nothing about recoloured cells.
    QVERIFY(whole.join(' ').contains(CellColor::predicted().name()));

    // One click per column is exactly enough, as Cycle goes from maxCycle - 1 down to -1.
    for (int i = 0; i < t.maxCycle; ++i)
        click(p.StepBack);
    QCOMPARE(filledCells(t), 0);
    click(p.ShowAll);
    QCOMPARE(snapshot(t), whole);
    // Two back and two forward also covers single steps after the end, where ShowAll above
    // restored all the columns in one go.
    click(p.StepBack);
    click(p.StepBack);
    click(p.Step);
    click(p.Step);
    QCOMPARE(snapshot(t), whole);
}

void TestWindowPace::showAllRevealsEveryColumn()
{
    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    PaceControls &p = *w.paceControls;
    runProgram(w, workedExample);
    tick(t);
    QSignalSpy stopped(&t, &PipeliningTable::SignalAnimationStopped);
    click(p.ShowAll);
    QCOMPARE(t.Cycle, t.maxCycle - 1);
    QCOMPARE(shownColumns(t), t.maxCycle);
    // Without forwarding, add is still held in its second stage while lw is in the last one, so
    // sub waits behind it in the first.
    QCOMPARE(column(t, 4), QStringList({"sub", "add", "", "", "lw"}));
    // Not paused: the next tick is the end, as after the last column.
    QVERIFY(!t.pace().paused());
    QCOMPARE(stopped.count(), 0);
    tick(t);
    QCOMPARE(stopped.count(), 1);
}

void TestWindowPace::speedSetsTheClock_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("interval");
    // The interval is 1000 ms divided by the speed in columns per second: 0.5 gives 2000, 10 gives
    // 100 and 20 gives 50.
    QTest::newRow("slowest") << 0.5 << 2000;
    QTest::newRow("ten a second") << 10.0 << 100;
    QTest::newRow("fastest") << 20.0 << 50;
    // The spin box itself raises 0.1 to its minimum of 0.5, so the table gets the same 2000 ms as
    // in the first row.
    QTest::newRow("below the range") << 0.1 << 2000;
}

void TestWindowPace::speedSetsTheClock()
{
    QFETCH(double, speed);
    QFETCH(int, interval);
    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    QDoubleSpinBox *box = w.paceControls->speed;
    QCOMPARE(box->value(), 5.0);
    // The starting speed of 5 columns a second gives 1000 / 5 = 200 ms.
    QCOMPARE(t.frameRate, 200);
    QCOMPARE(box->minimum(), 0.5);
    QCOMPARE(box->maximum(), 20.0);

    box->setValue(speed);
    // The pace object and the table's frameRate each hold the interval, and the two have to agree
    // after a change.
    QCOMPARE(t.pace().intervalMs(), interval);
    QCOMPARE(t.frameRate, interval);
    QVERIFY(t.timer.isActive());
}

void TestWindowPace::revealedColumnIsMarked()
{
    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    runProgram(w, workedExample);
    QCOMPARE(t.markedColumn(), -1);
    tick(t, 3);
    QCOMPARE(t.markedColumn(), 2);
    const QTableWidgetItem *header = t.ptable->horizontalHeaderItem(2);
    QVERIFY(header);
    // A header item replaces the default number of its column, so the marked one must carry its
    // own text, counted from 1: column 2 reads "3".
    QCOMPARE(header->text(), QString("3"));
    QVERIFY(header->font().bold());
    QCOMPARE(header->background().color(), StageTableWidget::markedHeaderColor());
    // The other columns keep the default numbering.
    for (int c = 0; c < t.ptable->columnCount(); ++c)
        if (c != 2)
            QVERIFY2(!t.ptable->horizontalHeaderItem(c), qPrintable(QString::number(c)));

    // The header hears of each change, or it would keep painting old marks.
    QSignalSpy headers(t.ptable->model(), &QAbstractItemModel::headerDataChanged);
    click(w.paceControls->StepBack);
    QCOMPARE(t.markedColumn(), 1);
    // Both columns must be announced, 2 because it loses the mark and 1 because it gains it. The
    // arguments are the orientation and the first and last section changed.
    QVERIFY(headers.contains({QVariant::fromValue(Qt::Horizontal), 2, 2}));
    QVERIFY(headers.contains({QVariant::fromValue(Qt::Horizontal), 1, 1}));
    QVERIFY(!t.ptable->horizontalHeaderItem(2));
    QVERIFY(t.ptable->horizontalHeaderItem(1));

    QTest::mouseClick(w.Clear.gb, Qt::LeftButton);
    QCOMPARE(t.markedColumn(), -1);
    QVERIFY(!t.ptable->horizontalHeaderItem(1));
}

void TestWindowPace::idleTableIsNotMarked()
{
    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    takeOverClock(t);
    // Ticks arrive here with no program run. They must not be taken for revealed columns, or a
    // mark would wander over an empty table.
    tick(t, 12); // the start-up ticks over the empty table
    QCOMPARE(t.markedColumn(), -1);
    for (int c = 0; c < t.ptable->columnCount(); ++c)
        QVERIFY(!t.ptable->horizontalHeaderItem(c));
}

void TestWindowPace::rerunKeepsThePace_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("option box") << "box";
    QTest::newRow("font slider") << "slider";
}

void TestWindowPace::rerunKeepsThePace()
{
    QFETCH(QString, how);
    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    PaceControls &p = *w.paceControls;
    runProgram(w, workedExample);
    w.paceControls->speed->setValue(2.0);
    // Taken over again after the speed change, so that the four ticks below are the only ones that
    // count.
    takeOverClock(t);
    tick(t, 4);
    click(p.Pause);

    if (how == "box")
        tickBox(w.Forwarding);
    else
        w.slider.setValue(10);

    // Paused stays paused, at column 1 of the new run.
    QVERIFY(t.pace().paused());
    QCOMPARE(p.Pause.gb->text(), QString("Resume"));
    // A paused re-run shows its first column at once, so Cycle is 0. A re-run that is playing
    // begins at -1 and waits for a tick.
    QCOMPARE(t.Cycle, 0);
    QCOMPARE(shownColumns(t), 1);
    // Forwarding cannot change this column, since lw is alone in its first cycle; both rows can
    // expect the same text.
    QCOMPARE(column(t, 0), QStringList({"lw", "", "", "", ""}));
    QCOMPARE(t.markedColumn(), 0);
    tick(t, 3);
    QCOMPARE(shownColumns(t), 1);
    QCOMPARE(p.speed->value(), 2.0);
    QCOMPARE(t.frameRate, 500);

    click(p.Step);
    QCOMPARE(shownColumns(t), 2);
}

void TestWindowPace::startPlaysWhenPaused_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Start Pipeline") << false;
    QTest::newRow("Ctrl+Return") << true;
}

// A box or the slider re-runs at the pace it finds; Start is the user asking
// for a run, and a run plays, at the speed chosen.
void TestWindowPace::startPlaysWhenPaused()
{
    QFETCH(bool, byKey);
    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    PaceControls &p = *w.paceControls;
    // Key shortcuts are delivered only in an active window, which the Ctrl+Return row depends on.
    QVERIFY(showActive(&w.window));
    runProgram(w, workedExample);
    p.speed->setValue(2.0);
    takeOverClock(t);
    tick(t, 4);
    click(p.Pause);
    QVERIFY(t.pace().paused());

    if (byKey)
        QTest::keyClick(&w.instruction_editor, Qt::Key_Return, Qt::ControlModifier);
    else
        pressStart(w);
    QVERIFY(!t.pace().paused());
    QCOMPARE(p.Pause.gb->text(), QString("Pause"));
    // Unlike the paused re-run in rerunKeepsThePace, Start leaves the table empty until the first
    // tick.
    QCOMPARE(shownColumns(t), 0);
    tick(t, 3);
    QCOMPARE(shownColumns(t), 3);
    QCOMPARE(column(t, 2), QStringList({"sub", "add", "lw", "", ""}));
    QCOMPARE(p.speed->value(), 2.0);
    QCOMPARE(t.frameRate, 500);
}

void TestWindowPace::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("paused");
    QTest::newRow("Space pauses") << int(Qt::Key_Space) << 3 << true;
    QTest::newRow("Right steps on") << int(Qt::Key_Right) << 4 << true;
    QTest::newRow("Left steps back") << int(Qt::Key_Left) << 2 << true;
    // -1 stands for all the columns, because their number is known only once the program has run.
    // End does not pause, hence false.
    QTest::newRow("End shows all") << int(Qt::Key_End) << -1 << false;
}

void TestWindowPace::keys()
{
    QFETCH(int, key);
    QFETCH(int, shown);
    QFETCH(bool, paused);
    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    QVERIFY(showActive(&w.window));
    runProgram(w, workedExample);
    // Three columns shown is the base for the numbers in keys_data: Right makes 4, Left makes 2
    // and Space leaves 3.
    tick(t, 3);
    // Anywhere but the editor: here the table.
    t.ptable->setFocus();
    QVERIFY(t.ptable->hasFocus());

    QTest::keyClick(t.ptable, Qt::Key(key));
    QCOMPARE(shownColumns(t), shown < 0 ? t.maxCycle : shown);
    QCOMPARE(t.pace().paused(), paused);
    if (key == Qt::Key_Space) {
        QTest::keyClick(t.ptable, Qt::Key_Space);
        QVERIFY(!t.pace().paused());
    }
}

void TestWindowPace::editorKeepsItsKeys()
{
    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    QVERIFY(showActive(&w.window));
    runProgram(w, workedExample);
    tick(t, 3);
    w.instruction_editor.setFocus();
    QVERIFY(w.instruction_editor.hasFocus());
    const QString before = w.instruction_editor.toPlainText();

    QTest::keyClick(&w.instruction_editor, Qt::Key_Left);
    QTest::keyClick(&w.instruction_editor, Qt::Key_Right);
    QTest::keyClick(&w.instruction_editor, Qt::Key_Space);
    QTest::keyClick(&w.instruction_editor, Qt::Key_End);
    QVERIFY(!t.pace().paused());
    // The count is needed beside the pause flag. Had the table taken all four keys, Left and Right
    // would cancel out and Space would resume, leaving the flag clear, but End would have shown
    // every column.
    QCOMPARE(shownColumns(t), 3);
    // Of the four keys only Space types a character; the others just move the cursor, so the text
    // grows by one.
    QCOMPARE(w.instruction_editor.toPlainText().size(), before.size() + 1);
}

void TestWindowPace::ctrlReturnStarts()
{
    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    QVERIFY(showActive(&w.window));
    takeOverClock(t);
    w.instruction_editor.setFocus();
    typeProgram(w, workedExample);
    QVERIFY(w.instruction_editor.hasFocus());
    // Set up after the typing, so the count covers only what Ctrl+Return sends.
    QSignalSpy lines(&w.instruction_editor, &InstructionEditor::SignalNumberofLines);
    QTest::keyClick(&w.instruction_editor, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(lines.count(), 1);
    // Ctrl+Return runs the program and adds no line to it.
    QCOMPARE(w.instruction_editor.blockCount(), 3);
    QCOMPARE(t.numValidInstructions, 3);
    tick(t);
    QCOMPARE(column(t, 0), QStringList({"lw", "", "", "", ""}));
}

void TestWindowPace::tooltipsNameTheKeys()
{
    TavrinWindow w(qApp);
    PaceControls &p = *w.paceControls;
    // Tooltip and shortcut are checked against the same five names, so a key changed in one place
    // but not in the other fails here.
    const QList<QPair<QWidget *, QString>> tips{{w.Start.gb, "Ctrl+Return"},
                                                {p.Pause.gb, "Space"},
                                                {p.Step.gb, "Right"},
                                                {p.StepBack.gb, "Left"},
                                                {p.ShowAll.gb, "End"}};
    for (const auto &[widget, key] : tips)
        QVERIFY2(widget->toolTip().contains("(" + key + ")"), qPrintable(widget->toolTip()));
    const QList<QPair<QShortcut *, QString>> keys{{p.startKey, "Ctrl+Return"},
                                                  {p.pauseKey, "Space"},
                                                  {p.stepKey, "Right"},
                                                  {p.stepBackKey, "Left"},
                                                  {p.showAllKey, "End"}};
    for (const auto &[shortcut, key] : keys)
        QCOMPARE(shortcut->key().toString(), key);
}

QTEST_MAIN(TestWindowPace)
#include "tst_window_pace.moc"
