/*
 * Checks the assembled TavrinWindow with Qt Test: the widgets, texts and grid it starts with, how
 * its check boxes, slider and buttons lead to runs of the pipeline table, and how the program
 * ends. The tests build a window of their own on the stack, so no state passes from one to the
 * next; one test builds the MainWindow form instead. User actions go through the WindowDriver
 * helpers or simulated keys and clicks, and results are read back from the table, the editor's
 * marks and the result window. Several tests take over the table's clock first, so that columns
 * appear only when the test calls tick.
 */
#include <QGridLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include "inview.h"
#include "mainwindow.h"
#include "programfiles.h"
#include "screenfit.h"
#include "windowdriver.h"

using namespace WindowDriver;

// The window as main builds it: its start-up state, its options, the result
// window and the way out.
class TestTavrinWindow : public QObject
{
    Q_OBJECT
private slots:
    // The filter holds for the whole process, so setting it once before the first test is enough.
    void initTestCase() { QLoggingCategory::setFilterRules("tavrin.pipeline.debug=false"); }
    // A string-based connect that names a missing signal or slot only warns at run time; this
    // turns the warning into a failure. Qt Test drops the pattern after each test function, so it
    // has to be set here and not in initTestCase.
    void init() { QTest::failOnWarning(QRegularExpression("QObject::connect")); }
    void startUp();
    // Qt Test pairs a slot with its data by name: it calls the one ending in _data first, then
    // runs the test once for each row. Renaming one without the other cuts that link.
    void neverWiderThanDesigned_data();
    void neverWiderThanDesigned();
    void labels_data();
    void labels();
    void gridPlacement();
    void editorNeverCovered();
    void invalidLineShowsRed();
    void branchBoxesExcludeEachOther_data();
    void branchBoxesExcludeEachOther();
    void resultWindowShownThenEmptiedAndHidden();
    void runBeforeStartHoldsNoInstruction_data();
    void runBeforeStartHoldsNoInstruction();
    void exitEndsWithZero();
    void rerunReadsTheLiveDocument_data();
    void rerunReadsTheLiveDocument();
    void closingTheWindowEndsTheProgram();
    void focusReturnsToTheEditor();
    void unusedMainWindowForm();
    void fitsTheScreen();
};

// The stage table stays within reach on a laptop's screen.
void TestTavrinWindow::fitsTheScreen()
{
    TavrinWindow w(qApp);
    ScreenFit::check(w.window, &w.pipeliningTable);
}

// Pins the state a user meets before touching anything. Other tests build on these values, for
// instance the slider at 8 and the boxes unticked.
void TestTavrinWindow::startUp()
{
    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    // what shows before the first tick: a slow start must not let one come
    takeOverClock(t);
    w.window.show();
    // Geometry and visibility are settled only once the window system has shown the window, so the
    // checks below wait for it.
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));

    QCOMPARE(w.window.size(), QSize(1200, 1000));
    QCOMPARE(w.window.palette().color(w.window.backgroundRole()), QColor(255, 255, 255, 255));
    QVERIFY(w.window.windowTitle().isEmpty());

    QCOMPARE(t.ptable->rowCount(), 5);
    QCOMPARE(t.ptable->columnCount(), 10);
    // maxCycle must agree with the column count, since tests pass it to tick to reveal a whole
    // run.
    QCOMPARE(t.maxCycle, 10);
    QCOMPARE(t.ptable->size(), QSize(1000, 180));
    const QStringList stages{"IF", "ID", "EX", "MEM", "WB"};
    for (int r = 0; r < 5; ++r)
        QCOMPARE(t.ptable->verticalHeaderItem(r)->text(), stages[r]);
    // The cells hold no items at all here, which differs from a run without instructions, where
    // items exist but their texts are empty.
    QCOMPARE(filledCells(t), 0);
    QCOMPARE(t.mainfontsize, 8);

    const QList<QPair<QCheckBox *, QString>> boxes{{w.Forwarding, "Forwarding"},
                                                   {w.BranchPrediction, "Branch Prediction"},
                                                   {w.Dependence, "Dependence Detection"},
                                                   {w.DelayedBranch, "Delayed Branch"}};
    for (const auto &[box, text] : boxes) {
        QCOMPARE(box->text(), text);
        QVERIFY(!box->isChecked());
        // Being children of the window, the boxes are shown and destroyed together with it.
        QCOMPARE(box->parentWidget(), &w.window);
    }

    QCOMPARE(w.slider.orientation(), Qt::Horizontal);
    QCOMPARE(w.slider.minimum(), 0);
    QCOMPARE(w.slider.maximum(), 14);
    // The slider must start at the table's mainfontsize, checked as 8 above, or the two would
    // disagree until the first move.
    QCOMPARE(w.slider.value(), 8);

    const QList<QPair<GenericButton *, QString>> buttons{
        {&w.Start, "Start Pipeline"}, {&w.Clear, "Clear Table"}, {&w.Exit, "Exit"}};
    for (const auto &[button, text] : buttons) {
        QCOMPARE(button->gb->text(), text);
        // The style sheet is compared as a string, so even a change of spacing in the window's
        // code fails here.
        QCOMPARE(button->gb->styleSheet(), QString("background-color: rgb(0,0,230)"));
        QCOMPARE(button->gb->palette().color(button->gb->foregroundRole()), QColor(255, 255, 255, 255));
    }

    QCOMPARE(w.instruction_editor.windowTitle(), QString("Instruction Editor"));
    QVERIFY(w.instruction_editor.isVisible());
    QVERIFY(!w.instruction_editor.isReadOnly());
    QCOMPARE(w.instructionResult.windowTitle(), QString("Instruction Resulting from Dependence"));
    // The result window is a top-level window of its own, not part of the grid, and stays hidden
    // until a run has something to list.
    QVERIFY(w.instructionResult.isWindow());
    QVERIFY(!w.instructionResult.isVisible());
    QCOMPARE(w.instructionResult.size(), QSize(350, 150));
    QCOMPARE(w.instructionResult.pos(), QPoint(300, 150));

    // The designer's form is not what main shows.
    for (QWidget *top : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<QMainWindow *>(top));
}

// Whatever fonts stand in for "Times", nothing in the window may need more
// than its 1200 pixels: not the labels, nor the table at any cell size.
void TestTavrinWindow::neverWiderThanDesigned_data()
{
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<int>("lines");
    // With 0 lines no program is run, and setting the slider to the 8 it already holds emits no
    // change, so this row measures the untouched window.
    QTest::newRow("start-up") << 8 << 0;
    QTest::newRow("largest cells, long loop") << 14 << 40;
    QTest::newRow("smallest cells, long loop") << 1 << 40;
    // A count of 1 still gives two lines of text, the label and the branch, because the filling
    // loop does not run.
    QTest::newRow("default font, one line") << 0 << 1;
}

// Brings the window to the row's font size and program length, then compares the width the layout
// asks for with the designed 1200 pixels.
void TestTavrinWindow::neverWiderThanDesigned()
{
    QFETCH(int, fontSize);
    QFETCH(int, lines);

    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    if (lines > 0) {
        QStringList program{"loop:"};
        // The label and the closing branch take two of the lines: for 40, i runs from 1 to 38 and
        // adds 38 instructions. The modulo keeps register numbers in 0 to 9, so i = 8 gives $t8
        // $t9 $t0.
        for (int i = 1; i < lines - 1; ++i)
            program << QStringLiteral("add $t%1 $t%2 $t%3").arg(i % 10).arg((i + 1) % 10).arg((i + 2) % 10);
        program << "beq $t0 $t0 loop";
        runProgram(w, program, w.Forwarding);
        // Moving the slider starts another run at the new size, so the ticks must come after it to
        // reveal cells drawn in that size.
        w.slider.setValue(fontSize);
        tick(t, t.maxCycle);
    } else {
        w.slider.setValue(fontSize);
    }
    // Layout changes are posted as events. Handling them and then activating the layout makes the
    // size hint below reflect the present cells and not an earlier state.
    QCoreApplication::processEvents();
    w.gridLayout->activate();
    QVERIFY2(w.window.minimumSizeHint().width() <= 1200,
             qPrintable(QStringLiteral("needs %1 px").arg(w.window.minimumSizeHint().width())));
    // A top-level window's layout enforces its minimum size, so content that needed more room
    // would have grown the window past this size.
    QCOMPARE(w.window.size(), QSize(1200, 1000));
    // the long label wraps instead of stretching the columns it spans
    QVERIFY(w.label_fontsize.wordWrap());
    QVERIFY(w.label_fontsize.width() < 1200);
}

void TestTavrinWindow::labels_data()
{
    // label_invalid is a pointer member while the other labels are held by value, and these are
    // different member-pointer types. Each row therefore fills one of the two columns and leaves
    // the other null.
    QTest::addColumn<QLabel * TavrinWindow::*>("pointer");
    QTest::addColumn<QLabel TavrinWindow::*>("member");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<int>("weight");
    QTest::addColumn<QColor>("colour");
    using P = QLabel *TavrinWindow::*;
    using M = QLabel TavrinWindow::*;
    // The P and M conversions give each value exactly the column's declared type, which Qt Test
    // checks as the row is filled; a bare nullptr would not match. The int casts on the weights
    // serve the same end.
    QTest::newRow("invalid") << P(&TavrinWindow::label_invalid) << M(nullptr)
                             << "Invalid Instructions (in red) are skipped!" << 10 << int(QFont::DemiBold)
                             << QColor(255, 0, 0, 255);
    QTest::newRow("font size")
        << P(nullptr) << M(&TavrinWindow::label_fontsize)
        << "Use the slider below to adjust the font size. This is useful if you see dots "
           "or empty boxes."
        << 14 << int(QFont::DemiBold) << QColor(0, 0, 0, 255);
    QTest::newRow("forwarded") << P(nullptr) << M(&TavrinWindow::label_forwarding)
                               << "-- FORWARDED INSTRUCTIONS" << 10 << int(QFont::Bold)
                               << QColor(255, 255, 0, 255);
    QTest::newRow("flushed") << P(nullptr) << M(&TavrinWindow::label_flushed) << "-- FLUSHED INSTRUCTIONS"
                             << 10 << int(QFont::Bold) << QColor(255, 140, 0, 255);
    QTest::newRow("delayed") << P(nullptr) << M(&TavrinWindow::label_delayed) << "-- DELAYED INSTRUCTIONS"
                             << 10 << int(QFont::Bold) << QColor(46, 139, 87, 255);
    QTest::newRow("predicted") << P(nullptr) << M(&TavrinWindow::label_prediction)
                               << "-- PREDICTED INSTRUCTIONS" << 10 << int(QFont::Bold)
                               << QColor(153, 50, 204, 255);
}

void TestTavrinWindow::labels()
{
    QFETCH(QLabel * TavrinWindow::*, pointer);
    QFETCH(QLabel TavrinWindow::*, member);
    QFETCH(QString, text);
    QFETCH(int, pointSize);
    QFETCH(int, weight);
    QFETCH(QColor, colour);

    TavrinWindow w(qApp);
    // A null member pointer converts to false, so this picks whichever column the row filled and
    // yields an ordinary QLabel pointer.
    QLabel *label = pointer ? w.*pointer : &(w.*member);
    QCOMPARE(label->text(), text);
    // QFont::family() returns the family asked for, not the one found, so this holds on machines
    // without Times.
    QCOMPARE(label->font().family(), QString("Times"));
    QCOMPARE(label->font().pointSize(), pointSize);
    QCOMPARE(int(label->font().weight()), weight);
    QCOMPARE(label->palette().color(QPalette::WindowText), colour);
    QCOMPARE(label->palette().color(QPalette::Text), colour);
    // The palette made from one colour shows through everywhere else.
    QCOMPARE(label->palette().color(QPalette::Button),
             QPalette(QColor(255, 0, 255, 255)).color(QPalette::Button));
}

void TestTavrinWindow::gridPlacement()
{
    // Compares the grid item by item with a table of expected places, so moving a widget or adding
    // it in another order shows up here.
    TavrinWindow w(qApp);
    struct Place {
        QWidget *widget;
        int row, column, rowSpan, columnSpan;
        // An empty alignment means the widget fills its whole cell area; a row below names one
        // only where the widget must not do so.
        Qt::Alignment alignment = {};
    };
    // The list is in the order the widgets were added. Areas may overlap: the table covers rows 4
    // to 8 and columns 0 to 4, and the label at row 5 with a span of 4 shares rows 5 to 8 with it.
    const QList<Place> places{
        {&w.Start, 0, 1, 1, 1},
        {&w.Clear, 0, 2, 1, 1},
        {&w.Exit, 0, 3, 1, 1},
        {w.label_invalid, 0, 0, 1, 1},
        {w.Forwarding, 1, 1, 1, 1},
        {w.BranchPrediction, 1, 2, 1, 1},
        {w.DelayedBranch, 1, 3, 1, 1},
        {w.Dependence, 1, 4, 1, 1},
        {&w.instruction_editor, 2, 0, 2, 5},
        {&w.pipeliningTable, 4, 0, 5, 5},
        // only as tall as their texts, where they draw them, so that they lie
        // over none of the table's rows
        {&w.label_forwarding, 5, 0, 4, 4, Qt::AlignVCenter},
        {&w.label_flushed, 5, 1, 4, 4, Qt::AlignVCenter},
        {&w.label_delayed, 6, 0, 3, 3, Qt::AlignVCenter},
        {&w.label_prediction, 6, 1, 3, 3, Qt::AlignVCenter},
        {&w.label_fontsize, 7, 0, 3, 3, Qt::AlignVCenter},
        {&w.slider, 7, 1, 4, 4},
    };
    QCOMPARE(w.window.layout(), w.gridLayout);
    // the specified placements, then the "Compare" button beside the command buttons
    QCOMPARE(w.gridLayout->count(), places.size() + 1);
    // Items are numbered from 0, so after the 16 places listed above the button added last has
    // index 16.
    const int compare = int(places.size());
    QCOMPARE(w.gridLayout->itemAt(compare)->widget(), &w.Compare);
    int compareRow, compareColumn, compareRowSpan, compareColumnSpan;
    w.gridLayout->getItemPosition(compare, &compareRow, &compareColumn, &compareRowSpan, &compareColumnSpan);
    QCOMPARE(QList<int>({compareRow, compareColumn, compareRowSpan, compareColumnSpan}),
             QList<int>({0, 4, 1, 1}));
    // itemAt numbers items in the order they were added, which is why the index into places can
    // serve for both.
    for (int i = 0; i < places.size(); ++i) {
        const Place &p = places[i];
        QCOMPARE(w.gridLayout->itemAt(i)->widget(), p.widget);
        int row, column, rowSpan, columnSpan;
        w.gridLayout->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(QList<int>({row, column, rowSpan, columnSpan}),
                 QList<int>({p.row, p.column, p.rowSpan, p.columnSpan}));
        QCOMPARE(w.gridLayout->itemAt(i)->alignment(), p.alignment);
    }
}

// Every line of a long program can be brought into view: nothing of the
// window lies over the editor, the last (red) line included.
void TestTavrinWindow::editorNeverCovered()
{
    TavrinWindow w(qApp);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QStringList program;
    // The 109 valid lines are blocks 0 to 108, and the one added after them is block 109, the
    // number checked below.
    for (int i = 0; i < 109; ++i)
        program << QStringLiteral("add R%1 R2 R3").arg(i);
    program << "frob the last line";
    w.instruction_editor.setPlainText(program.join('\n'));
    pressStart(w);
    // past the hundredth record every line is red, the last one too
    QVERIFY(!w.instruction_editor.extraSelections0.isEmpty());
    const QTextDocument *doc = w.instruction_editor.document();
    QCOMPARE(doc->findBlock(w.instruction_editor.extraSelections0.last().end).blockNumber(), 109);

    // Samples the first line, two lines further down and the last. lineHidden answers with a
    // message when something is wrong, and that message becomes the failure text.
    for (int line : {0, 13, 20, 109}) {
        const QString hidden = lineHidden(&w.instruction_editor, &w.window, line);
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
    }
    // The editor and the table have different parents, so both rectangles are mapped to the
    // window's coordinates before they are compared.
    const QRect editor(w.instruction_editor.mapTo(&w.window, QPoint()), w.instruction_editor.size());
    const QRect table(w.pipeliningTable.ptable->mapTo(&w.window, QPoint()), w.pipeliningTable.ptable->size());
    QVERIFY(!editor.intersects(table));
}

void TestTavrinWindow::invalidLineShowsRed()
{
    TavrinWindow w(qApp);
    runProgram(w, {"add R1 R2 R3", "frob R1", "sub R4 R5 R6"});
    QCOMPARE(w.instruction_editor.extraSelections0.size(), 1);
    const QTextDocument *doc = w.instruction_editor.document();
    // The marks hold positions in the text, not line numbers, so findBlock turns them into lines.
    // Start and end both in block 1 show that the mark does not spill into its neighbours.
    QCOMPARE(doc->findBlock(w.instruction_editor.extraSelections0[0].start).blockNumber(), 1);
    QCOMPARE(doc->findBlock(w.instruction_editor.extraSelections0[0].end).blockNumber(), 1);
    // extraSelections() is the list the editor paints from, so this checks the colour actually
    // drawn and not just the recorded range.
    QCOMPARE(w.instruction_editor.extraSelections()[0].format.foreground().color(), QColor(Qt::red));
    // Editable again while the run is revealed.
    QVERIFY(!w.instruction_editor.isReadOnly());

    // The next run forgets the last one's marks before it reports its own.
    pressStart(w);
    QCOMPARE(w.instruction_editor.extraSelections0.size(), 1);
}

void TestTavrinWindow::branchBoxesExcludeEachOther_data()
{
    // Rows are made before the test has a window, so they name the boxes through member pointers,
    // which the test later applies to its own window.
    QTest::addColumn<QCheckBox * TavrinWindow::*>("first");
    QTest::addColumn<QCheckBox * TavrinWindow::*>("second");
    QTest::addColumn<bool>("prediction");
    // The last value says whether prediction should be on at the end: here the second box is
    // Delayed Branch, so prediction must be off and delayed branch on.
    QTest::newRow("delayed after prediction")
        << &TavrinWindow::BranchPrediction << &TavrinWindow::DelayedBranch << false;
    QTest::newRow("prediction after delayed")
        << &TavrinWindow::DelayedBranch << &TavrinWindow::BranchPrediction << true;
}

void TestTavrinWindow::branchBoxesExcludeEachOther()
{
    QFETCH(QCheckBox * TavrinWindow::*, first);
    QFETCH(QCheckBox * TavrinWindow::*, second);
    QFETCH(bool, prediction);

    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    takeOverClock(t);
    // Every run begins by emptying the result window.
    QSignalSpy runs(&t, &PipeliningTable::RemoveRearrangedInstructions);

    // One box changes, so one run is expected. The second tick changes two, the clicked box and
    // the one it unticks, which brings the count to 1 + 2 = 3.
    tickBox(w.*first);
    QVERIFY((w.*first)->isChecked());
    QCOMPARE(runs.count(), 1);

    tickBox(w.*second);
    QVERIFY((w.*second)->isChecked());
    QVERIFY(!(w.*first)->isChecked());
    QCOMPARE(runs.count(), 3); // once for each box that changed
    QCOMPARE(t.branchprediction, prediction);
    QCOMPARE(t.delayedbranch, !prediction);
    QVERIFY(!w.Forwarding->isChecked() && !w.Dependence->isChecked());
}

// Follows the result window through its whole cycle: hidden without a program, filled by Start,
// refilled by a second Start, then emptied and hidden when the box is unticked.
void TestTavrinWindow::resultWindowShownThenEmptiedAndHidden()
{
    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    takeOverClock(t);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));

    // The box is ticked before any program is handed over, so the run it causes has no
    // instructions to reorder.
    tickBox(w.Dependence);
    QVERIFY(!w.instructionResult.isVisible()); // nothing handed over, nothing to list

    typeProgram(w, workedExample);
    pressStart(w);
    QVERIFY(w.instructionResult.isVisible());
    // The sub, last in the typed program, uses none of the other two's registers, so it moves
    // between the lw that loads R1 and the add that reads it.
    QCOMPARE(w.instructionResult.toPlainText(), QString("lw R1 0(R2)\nsub R5 R6 R7\nadd R3 R1 R4"));
    // The table shows the new order.
    tick(t, 3);
    QCOMPARE(cell(t, 0, 1)->text(), QString("sub"));
    QCOMPARE(cell(t, 0, 2)->text(), QString("add"));

    // A run again: the list is made afresh, not appended to.
    pressStart(w);
    QVERIFY(w.instructionResult.isVisible());
    QCOMPARE(w.instructionResult.document()->blockCount(), 3);

    // tickBox clicks, so this second call unticks the box, and the run that follows has no
    // reordering to show.
    tickBox(w.Dependence);
    QVERIFY(!w.instructionResult.isVisible());
    QVERIFY(w.instructionResult.toPlainText().isEmpty());
}

void TestTavrinWindow::runBeforeStartHoldsNoInstruction_data()
{
    // The control is passed by name because the slider and the boxes have different types; the
    // test maps the name to the widget.
    QTest::addColumn<QString>("control");
    QTest::newRow("slider") << "slider";
    QTest::newRow("Forwarding") << "Forwarding";
    QTest::newRow("Branch Prediction") << "BranchPrediction";
    QTest::newRow("Delayed Branch") << "DelayedBranch";
    QTest::newRow("Dependence Detection") << "Dependence";
}

// The program is typed but Start has not been pressed, so each control must cause a run that
// ignores the text in the editor.
void TestTavrinWindow::runBeforeStartHoldsNoInstruction()
{
    QFETCH(QString, control);

    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    takeOverClock(t);
    typeProgram(w, workedExample);
    QSignalSpy runs(&t, &PipeliningTable::RemoveRearrangedInstructions);
    QSignalSpy invalid(&t, &PipeliningTable::SignalInvalidInstruction);

    if (control == "slider") {
        // The value has to differ from the starting 8, since a slider that does not move emits no
        // signal and no run would follow.
        w.slider.setValue(11);
    } else {
        const QMap<QString, QCheckBox *> boxes{{"Forwarding", w.Forwarding},
                                               {"BranchPrediction", w.BranchPrediction},
                                               {"DelayedBranch", w.DelayedBranch},
                                               {"Dependence", w.Dependence}};
        tickBox(boxes[control]);
    }
    QCOMPARE(runs.count(), 1);
    // No invalid lines are reported either, which shows that the typed text was not even parsed.
    QCOMPARE(invalid.count(), 0);
    QCOMPARE(t.numValidInstructions, 0);
    QCOMPARE(t.ptable->columnCount(), 1);
    QCOMPARE(t.ptable->columnWidth(0), 960);
    tick(t, 2);
    // One column of five stages gives five cells. They count as filled because items exist, though
    // the loop below finds their texts empty.
    QCOMPARE(filledCells(t), 5);
    for (int s = 0; s < 5; ++s)
        QVERIFY(cell(t, s, 0)->text().isEmpty());
    QVERIFY(!w.instructionResult.isVisible());

    // The program is read once "Start Pipeline" hands it over.
    pressStart(w);
    QCOMPARE(t.numValidInstructions, 3);
}

void TestTavrinWindow::exitEndsWithZero()
{
    TavrinWindow w(qApp);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    // The click is queued so that it arrives inside exec(). Clicked earlier, Exit would have no
    // running event loop to end, and exec() would then go on waiting.
    QTimer::singleShot(0, w.Exit.gb, [&w] { QTest::mouseClick(w.Exit.gb, Qt::LeftButton); });
    // Only a safety net: a working "Exit" returns long before this.
    QTimer safetyNet;
    safetyNet.setSingleShot(true);
    // If the click ends nothing, the loop stops after 30 seconds with code 1, and the comparison
    // with 0 fails instead of the test hanging.
    QObject::connect(&safetyNet, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    safetyNet.start(30000);
    QCOMPARE(QCoreApplication::exec(), 0);
}

// Typed after the last Start, a sixth line is read by the next re-run, as
// the edits to the first five are.
void TestTavrinWindow::rerunReadsTheLiveDocument_data()
{
    QTest::addColumn<bool>("bySlider");
    QTest::newRow("a box") << false;
    QTest::newRow("the slider") << true;
}

// Once Start has handed the document over, later runs read its current text. This is the
// counterpart of the runs before Start, which hold no instruction.
void TestTavrinWindow::rerunReadsTheLiveDocument()
{
    QFETCH(bool, bySlider);

    TavrinWindow w(qApp);
    PipeliningTable &t = w.pipeliningTable;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    runProgram(w, {"add R1 R2 R3", "sub R4 R5 R6", "or R7 R8 R9", "and R10 R11 R12", "nor R13 R14 R15"});
    QCOMPARE(t.numValidInstructions, 5);
    QVERIFY(!w.instruction_editor.isReadOnly());

    // Real key events are used, so this also shows that the editor accepts typing after a run: to
    // the end of the text, a new line, then the sixth instruction.
    QTest::keyClick(&w.instruction_editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(&w.instruction_editor, Qt::Key_Return);
    QTest::keyClicks(&w.instruction_editor, "slt R16 R17 R18");
    if (bySlider) {
        // One step up takes the slider from 8 to 9, and the table's font size must follow.
        QTest::keyClick(&w.slider, Qt::Key_Up);
        QCOMPARE(t.mainfontsize, 9);
    } else {
        tickBox(w.Forwarding);
        QVERIFY(t.forwarding);
    }

    // Start was not pressed again, so the sixth instruction can only have come from the re-run.
    QCOMPARE(t.numValidInstructions, 6);
    tick(t, t.maxCycle);
    QCOMPARE(t.ptable->columnCount(), 11);
    // The sixth instruction enters the first stage in column 5 and, with no stall, reaches the
    // last in column 5 + 4 = 9. The 11 columns leave one more after it.
    QCOMPARE(cell(t, 0, 5)->text(), QString("slt"));
    QCOMPARE(cell(t, 4, 9)->text(), QString("slt"));
}

// The result window does not keep the program running once the main window
// is closed; it only lists, so it cannot be typed into.
void TestTavrinWindow::closingTheWindowEndsTheProgram()
{
    TavrinWindow w(qApp);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    // Ticked before the run, so that the result window is open as a second top-level window when
    // the main one closes.
    tickBox(w.Dependence);
    runProgram(w, workedExample);
    QVERIFY(w.instructionResult.isVisible());
    QVERIFY(w.instructionResult.isReadOnly());
    // the typed program is not worth keeping
    w.programFiles->askToSave = [](QWidget *, const QString &) { return QMessageBox::Discard; };

    // Qt ends the program by itself when the last window closes, so a second one still open could
    // keep the loop alive; the expected 0 rules that out.
    QCOMPARE(closeAndRun(w), 0);
}

// A click on "Start Pipeline" leaves the keyboard with the editor, so the
// next keys edit the program.
void TestTavrinWindow::focusReturnsToTheEditor()
{
    TavrinWindow w(qApp);
    // Keyboard focus exists only in an active window; without this, focusWidget() could be null
    // further down.
    QVERIFY(showActive(&w.window));
    w.instruction_editor.setFocus();
    typeProgram(w, workedExample);
    pressStart(w);
    QCOMPARE(QApplication::focusWidget(), &w.instruction_editor);
    // The key goes to whichever widget holds the focus, not to the editor by name, so it edits the
    // program only if the focus really came back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    // The cursor stands after the typed text, so Backspace takes the final 7 off "sub R5 R6 R7".
    QCOMPARE(w.instruction_editor.document()->lastBlock().text(), QString("sub R5 R6 R"));
}

void TestTavrinWindow::unusedMainWindowForm()
{
    // The form is built but not shown, so these are the values its setup gives it, with no layout
    // pass or window system involved.
    MainWindow m;
    QCOMPARE(m.objectName(), QString("MainWindowClass"));
    QCOMPARE(m.size(), QSize(600, 400));
    QCOMPARE(m.windowTitle(), QString("MainWindow"));
    // findChild looks the parts up by object name and type, so renaming one in the form makes the
    // lookup return null and the check fail.
    QVERIFY(m.findChild<QMenuBar *>("menuBar"));
    QVERIFY(m.findChild<QToolBar *>("mainToolBar"));
    QVERIFY(m.findChild<QStatusBar *>("statusBar"));
    QCOMPARE(m.centralWidget()->objectName(), QString("centralWidget"));
}

// Supplies main with a QApplication, the qApp passed to each TavrinWindow. The .moc file is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestTavrinWindow)
#include "tst_window_main.moc"
