#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTextBlock>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include "pacecontrols.h"
#include "programfiles.h"
#include "windowdriver.h"

using namespace WindowDriver;

// What the window says about a run: each cell's sentence as its tooltip and
// accessible description, the statistics line under the table, and the
// table of option sets behind "Compare".
class TestWindowExplain : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLoggingCategory::setFilterRules("tavrin.pipeline.debug=false"); }
    void init() { QTest::failOnWarning(QRegularExpression("QObject::connect")); }
    void hazardCellTellsWhy_data();
    void hazardCellTellsWhy();
    void explanationOutlivesTheReveal();
    void statisticsLineFollowsTheRun();
    void statisticsLineCountsTheRevealedColumns();
    void cutRunSaysSoUnderTheTable();
    void invalidLineTellsWhy_data();
    void invalidLineTellsWhy();
    void compareWindow();
    void compareWindowClosesWithTheMainOne();
    void compareMarksTheWindowsOptions_data();
    void compareMarksTheWindowsOptions();
    void compareFollowsTheBoxes();
    void windowsOpenBesideTheMainOne_data();
    void windowsOpenBesideTheMainOne();
};

namespace {

// Where `w` lies on the screen, its frame included.
QRect onScreen(const QWidget *w)
{
    return w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

} // namespace

void TestWindowExplain::hazardCellTellsWhy_data()
{
    QTest::addColumn<bool>("forwarding");
    QTest::addColumn<int>("stage");
    QTest::addColumn<int>("cycle");
    QTest::addColumn<QString>("why");
    QTest::newRow("held in ID")
        << false << 1 << 3 << "add waits in ID: it reads R1, which lw (line 1) loads and is still in MEM";
    QTest::newRow("held in IF behind it")
        << false << 0 << 4 << "sub waits in IF: add (line 2) still holds ID";
    QTest::newRow("forwarded") << true << 2 << 4 << "add gets R1 forwarded from lw (line 1) in WB";
    QTest::newRow("ordinary") << true << 4 << 7 << "sub is in WB, issued normally";
}

void TestWindowExplain::hazardCellTellsWhy()
{
    QFETCH(bool, forwarding);
    QFETCH(int, stage);
    QFETCH(int, cycle);
    QFETCH(QString, why);
    TavrinWindow w(qApp);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    runProgram(w, workedExample, forwarding ? w.Forwarding : nullptr);
    PipeliningTable &t = w.pipeliningTable;
    tick(t, cycle + 1);
    QTableWidgetItem *item = cell(t, stage, cycle);
    QVERIFY(item);
    QCOMPARE(item->toolTip(), why);
    QCOMPARE(item->data(Qt::AccessibleDescriptionRole).toString(), why);

    // what a screen reader is given for that cell
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(t.ptable);
    QVERIFY(table && table->tableInterface());
    QAccessibleInterface *a11yCell = table->tableInterface()->cellAt(stage, cycle);
    QVERIFY(a11yCell);
    QCOMPARE(a11yCell->text(QAccessible::Description), why);
    QCOMPARE(a11yCell->text(QAccessible::Name), item->text());

    // and the tooltip shows where the pointer rests
    QWidget *viewport = t.ptable->viewport();
    const QPoint at = t.ptable->visualItemRect(item).center();
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QCoreApplication::sendEvent(viewport, &help);
    QTRY_COMPARE(QToolTip::text(), why);
    QToolTip::hideText();
}

// The model forgets its tables once the reveal ends; the cells keep their
// sentences, and the statistics line stays.
void TestWindowExplain::explanationOutlivesTheReveal()
{
    TavrinWindow w(qApp);
    runProgram(w, workedExample);
    PipeliningTable &t = w.pipeliningTable;
    tick(t, t.maxCycle + 2);
    QVERIFY(t.pipelineModel().cellText(1, 3).isEmpty());
    QCOMPARE(cell(t, 1, 3)->toolTip(),
             QString("add waits in ID: it reads R1, which lw (line 1) loads and is still in MEM"));
    QVERIFY(!t.statisticsLabel->text().isEmpty());
}

void TestWindowExplain::statisticsLineFollowsTheRun()
{
    TavrinWindow w(qApp);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    PipeliningTable &t = w.pipeliningTable;
    QLabel *line = t.statisticsLabel;
    QVERIFY(line->text().isEmpty());

    runProgram(w, workedExample);
    t.showAll();
    QCOMPARE(line->text(), QString("Cycles: 9   Instructions: 3   CPI: 3.00   Stall cycles: 2   "
                                   "Forwarded operands: 0   Flushed: 0   Bubbles: 0"));
    // one line, right under the table, as wide as it, inside the table's widget
    QVERIFY(line->isVisible());
    QCOMPARE(line->geometry().left(), t.ptable->geometry().left());
    QVERIFY(line->geometry().top() > t.ptable->geometry().bottom());
    QVERIFY(line->geometry().top() < t.ptable->geometry().bottom() + 20);
    QVERIFY(t.rect().contains(line->geometry()));
    QVERIFY(line->sizeHint().width() <= t.ptable->width());

    tickBox(w.Forwarding);
    t.showAll();
    QCOMPARE(line->text(), QString("Cycles: 8   Instructions: 3   CPI: 2.67   Stall cycles: 1   "
                                   "Forwarded operands: 1   Flushed: 0   Bubbles: 0"));
    QTest::mouseClick(w.Clear.gb, Qt::LeftButton);
    QVERIFY(line->text().isEmpty());
}

namespace {
// What a screen reader is given for a widget: its name and its description.
QString accessibleText(QWidget *w, QAccessible::Text which)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(which) : QStringLiteral("<no interface>");
}
} // namespace

// The line under the table tells the columns shown so far, not the answer;
// "Step Back" takes figures back with the columns, and the whole run is told
// once every column is shown. A screen reader hears the same figures.
void TestWindowExplain::statisticsLineCountsTheRevealedColumns()
{
    TavrinWindow w(qApp);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    PipeliningTable &t = w.pipeliningTable;
    QLabel *line = t.statisticsLabel;
    const QString whole = "Cycles: 9   Instructions: 3   CPI: 3.00   Stall cycles: 2   "
                          "Forwarded operands: 0   Flushed: 0   Bubbles: 0";

    runProgram(w, workedExample);
    QCOMPARE(line->text(), QString("Cycles: 0 of 9   Instructions: 0   CPI: 0.00   Stall cycles: 0   "
                                   "Forwarded operands: 0   Flushed: 0   Bubbles: 0"));
    tick(t, 4); // columns 1 to 4: the add waits in ID in column 4
    const QString fourColumns = "Cycles: 4 of 9   Instructions: 0   CPI: 0.00   Stall cycles: 1   "
                                "Forwarded operands: 0   Flushed: 0   Bubbles: 0";
    QCOMPARE(line->text(), fourColumns);
    tick(t, 2); // the lw leaves WB in column 5
    QCOMPARE(line->text(), QString("Cycles: 6 of 9   Instructions: 1   CPI: 6.00   Stall cycles: 2   "
                                   "Forwarded operands: 0   Flushed: 0   Bubbles: 0"));
    QCOMPARE(accessibleText(line, QAccessible::Name), QString("Statistics of the run"));
    QCOMPARE(accessibleText(line, QAccessible::Description), line->text());

    // to the end and past it: the model forgets its tables, the line stays
    tick(t, t.maxCycle + 2);
    QCOMPARE(line->text(), whole);
    QCOMPARE(accessibleText(line, QAccessible::Description), whole);

    // stepping back, as a user does, down to the first column
    QPushButton *stepBack = w.paceControls->StepBack.gb;
    for (int i = 0; i < 6; ++i)
        press(stepBack);
    QCOMPARE(t.ptable->item(0, 4), nullptr);
    QCOMPARE(line->text(), fourColumns);
    QCOMPARE(accessibleText(line, QAccessible::Description), fourColumns);
    for (int i = 0; i < 3; ++i)
        press(stepBack);
    QCOMPARE(t.Cycle, 0);
    QCOMPARE(line->text(), QString("Cycles: 1 of 9   Instructions: 0   CPI: 0.00   Stall cycles: 0   "
                                   "Forwarded operands: 0   Flushed: 0   Bubbles: 0"));
    press(w.paceControls->ShowAll.gb);
    QCOMPARE(line->text(), whole);

    QTest::mouseClick(w.Clear.gb, Qt::LeftButton);
    QVERIFY(line->text().isEmpty());
    QVERIFY(accessibleText(line, QAccessible::Description).isEmpty());
}

// A run cut at the cycle limit says so under the table once it is all shown.
void TestWindowExplain::cutRunSaysSoUnderTheTable()
{
    TavrinWindow w(qApp);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    PipeliningTable &t = w.pipeliningTable;
    runProgram(w, {"L:", "j L"});
    tick(t, 10);
    QVERIFY(!t.statisticsLabel->text().contains("cycle limit"));
    tick(t, t.maxCycle);
    const QString cut = "Cycles: 30 (stopped at the cycle limit)   Instructions: 26   CPI: 1.15   "
                        "Stall cycles: 0   Forwarded operands: 0   Flushed: 0   Bubbles: 0";
    QCOMPARE(t.statisticsLabel->text(), cut);
    QCOMPARE(accessibleText(t.statisticsLabel, QAccessible::Description), cut);
    // all of it in view, under the table
    QVERIFY(t.statisticsLabel->isVisible());
    QVERIFY(t.statisticsLabel->geometry().top() > t.ptable->geometry().bottom());
    QVERIFY(t.statisticsLabel->height() >= t.statisticsLabel->heightForWidth(t.statisticsLabel->width()));
    QVERIFY(t.rect().contains(t.statisticsLabel->geometry()));
}

// A red line's tooltip, where the pointer rests on it, and the editor's
// accessible description say why the validator refused it.
void TestWindowExplain::invalidLineTellsWhy_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("why");
    QTest::newRow("valid line: no tip") << 0 << "";
    QTest::newRow("operands") << 1 << "add takes 3 operands; the line has 2";
    QTest::newRow("memory operand")
        << 2 << "The memory operand (R2) needs an offset before the parenthesis, as in 4($sp)";
    QTest::newRow("label") << 3 << "a:b names more than one label; a label line names exactly one";
    QTest::newRow("mnemonic") << 4 << "mov is not a known mnemonic";
}

void TestWindowExplain::invalidLineTellsWhy()
{
    QFETCH(int, line);
    QFETCH(QString, why);
    TavrinWindow w(qApp);
    QVERIFY(showActive(&w.window));
    runProgram(w, {"add R1 R2 R3", "add R1 R2", "lw R1 (R2)", "a:b", "mov R1 R2", "sub R4 R5 R6"});
    InstructionEditor &e = w.instruction_editor;

    // the middle of the line's first word, as the pointer finds it
    QTextCursor onLine(e.document()->findBlockByNumber(line));
    onLine.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 1);
    const QPoint at = e.cursorRect(onLine).center();
    QWidget *under = QApplication::widgetAt(e.viewport()->mapToGlobal(at));
    QCOMPARE(under, e.viewport());
    QCOMPARE(e.invalidReasonAt(at), why);
    // a tip that is hidden keeps its text until it is gone
    auto noTip = [] {
        QToolTip::hideText();
        return QTest::qWaitFor([] { return QToolTip::text().isEmpty(); });
    };
    QVERIFY(noTip());
    QHelpEvent help(QEvent::ToolTip, at, under->mapToGlobal(at));
    QCoreApplication::sendEvent(under, &help);
    if (why.isEmpty()) {
        QVERIFY(!QToolTip::isVisible());
        QVERIFY(QToolTip::text().isEmpty());
    } else {
        QTRY_COMPARE(QToolTip::text(), why);
        QVERIFY(noTip());
        // and after a real pointer move, once the tip's delay has passed
        QTest::mouseMove(under, at + QPoint(1, 0));
        QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), why, 5000);
        QVERIFY(noTip());
    }

    // what a screen reader is given: every red line with its reason
    const QString told = "Line 2 is invalid: add takes 3 operands; the line has 2\n"
                         "Line 3 is invalid: The memory operand (R2) needs an offset before the parenthesis, "
                         "as in 4($sp)\n"
                         "Line 4 is invalid: a:b names more than one label; a label line names exactly one\n"
                         "Line 5 is invalid: mov is not a known mnemonic";
    QTRY_COMPARE(accessibleText(&e, QAccessible::Description), told);

    // the marks, and their reasons, outlive the end of the reveal
    tick(w.pipeliningTable, w.pipeliningTable.maxCycle + 2);
    QVERIFY(!e.isReadOnly());
    QCOMPARE(e.invalidReasonAt(at), why);
    // moving the cursor takes the marks away, and the reasons with them
    e.moveCursor(QTextCursor::Start);
    QCOMPARE(e.invalidReasonAt(at), QString());
    QTRY_COMPARE(accessibleText(&e, QAccessible::Description), QString());
}

void TestWindowExplain::compareWindow()
{
    TavrinWindow w(qApp);
    // before the window shows: a slow start would let the real clock reveal
    // the idle table's empty cells
    takeOverClock(w.pipeliningTable);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QCOMPARE(w.Compare.gb->text(), QString("Compare"));
    QVERIFY(!w.compareWindow);

    // the program in the editor, not yet started
    typeProgram(w, workedExample);
    QTest::mouseClick(w.Compare.gb, Qt::LeftButton);
    QVERIFY(w.compareWindow->isVisible());
    QCOMPARE(w.compareWindow->windowTitle(), QString("Compare Options"));
    QTableWidget *table = w.compareWindow->table;
    QCOMPARE(table->rowCount(), 12);
    QStringList headings;
    for (int c = 0; c < table->columnCount(); ++c)
        headings << table->horizontalHeaderItem(c)->text();
    QCOMPARE(headings, (QStringList{"Forwarding", "Branch", "Dependence Detection", "Cycles", "Instructions",
                                    "CPI", "Stall cycles", "Forwarded operands", "Flushed", "Bubbles"}));
    auto row = [table](int r) {
        QStringList texts;
        for (int c = 0; c < table->columnCount(); ++c)
            texts << table->item(r, c)->text();
        return texts;
    };
    QCOMPARE(row(0), (QStringList{"off", "none", "off", "9", "3", "3.00", "2", "0", "0", "0"}));
    QCOMPARE(row(1), (QStringList{"off", "none", "on", "7", "3", "2.33", "0", "0", "0", "0"}));
    QCOMPARE(row(6), (QStringList{"on", "none", "off", "8", "3", "2.67", "1", "1", "0", "0"}));
    QCOMPARE(row(9), (QStringList{"on", "Branch Prediction", "on", "7", "3", "2.33", "0", "0", "0", "0"}));
    // read-only
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QTableWidgetItem *cycles = table->item(0, 3);
    QVERIFY(!(cycles->flags() & Qt::ItemIsEditable));
    table->editItem(cycles);
    const QPoint at = table->visualItemRect(cycles).center();
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
    QWidget *typed = QApplication::focusWidget() ? QApplication::focusWidget() : table;
    QTest::keyClicks(typed, "42");
    QTest::keyClick(typed, Qt::Key_Return);
    QCOMPARE(cycles->text(), QString("9"));
    // the window's own options are left as they are, and the table shows no run
    QVERIFY(!w.Forwarding->isChecked());
    QCOMPARE(filledCells(w.pipeliningTable), 0);

    // an edited program, compared again
    QTest::keyClick(&w.instruction_editor, Qt::Key_Return);
    QTest::keyClicks(&w.instruction_editor, "beq R1 R1 L");
    QTest::mouseClick(w.Compare.gb, Qt::LeftButton);
    QCOMPARE(table->rowCount(), 12);
    QCOMPARE(row(0).mid(3), (QStringList{"10", "4", "2.50", "2", "0", "0", "0"}));

    // a window over the main one: it does not keep the program alive alone
    QCOMPARE(w.compareWindow->parentWidget(), &w.window);
    QVERIFY(w.compareWindow->isWindow());
}

void TestWindowExplain::compareWindowClosesWithTheMainOne()
{
    TavrinWindow w(qApp);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    typeProgram(w, workedExample);
    QTest::mouseClick(w.Compare.gb, Qt::LeftButton);
    QVERIFY(w.compareWindow->isVisible());
    w.programFiles->askToSave = [](QWidget *, const QString &) { return QMessageBox::Discard; };

    QCOMPARE(closeAndRun(w), 0);
}

void TestWindowExplain::compareMarksTheWindowsOptions_data()
{
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<int>("row");
    QTest::newRow("none") << QStringList{} << 0;
    QTest::newRow("Forwarding and Dependence Detection")
        << QStringList{"Forwarding", "Dependence Detection"} << 7;
    QTest::newRow("Delayed Branch") << QStringList{"Delayed Branch"} << 4;
    QTest::newRow("Forwarding and Branch Prediction") << QStringList{"Forwarding", "Branch Prediction"} << 8;
}

// The row of the options the window has is the one selected, and in bold.
void TestWindowExplain::compareMarksTheWindowsOptions()
{
    QFETCH(QStringList, ticked);
    QFETCH(int, row);
    TavrinWindow w(qApp);
    QVERIFY(showActive(&w.window));
    takeOverClock(w.pipeliningTable);
    typeProgram(w, workedExample);
    for (QCheckBox *box : w.window.findChildren<QCheckBox *>())
        if (ticked.contains(box->text()))
            tickBox(box);
    QTest::mouseClick(w.Compare.gb, Qt::LeftButton);
    QTableWidget *table = w.compareWindow->table;
    QCOMPARE(table->rowCount(), 12);
    // the marked row names those options
    const auto on = [&ticked](const QString &box) { return ticked.contains(box) ? "on" : "off"; };
    const QString branch = ticked.contains("Branch Prediction") ? "Branch Prediction"
                           : ticked.contains("Delayed Branch")  ? "Delayed Branch"
                                                                : "none";
    QCOMPARE(table->item(row, 0)->text(), QString(on("Forwarding")));
    QCOMPARE(table->item(row, 1)->text(), branch);
    QCOMPARE(table->item(row, 2)->text(), QString(on("Dependence Detection")));
    QList<int> selected, bold;
    for (int r = 0; r < table->rowCount(); ++r) {
        if (table->selectionModel()->isRowSelected(r, QModelIndex()))
            selected << r;
        bool allBold = true, anyBold = false;
        for (int c = 0; c < table->columnCount(); ++c) {
            allBold = allBold && table->item(r, c)->font().bold();
            anyBold = anyBold || table->item(r, c)->font().bold();
        }
        QCOMPARE(allBold, anyBold);
        if (allBold)
            bold << r;
    }
    QCOMPARE(selected, QList<int>{row});
    QCOMPARE(bold, QList<int>{row});
    QCOMPARE(w.compareWindow->markedRow(), row);
}

// With Compare open, a box ticked or cleared moves the mark to the row of the
// options the window has now.
void TestWindowExplain::compareFollowsTheBoxes()
{
    TavrinWindow w(qApp);
    QVERIFY(showActive(&w.window));
    takeOverClock(w.pipeliningTable);
    typeProgram(w, workedExample);
    QTest::mouseClick(w.Compare.gb, Qt::LeftButton);
    QTableWidget *table = w.compareWindow->table;
    const auto marks = [table] {
        QStringList m;
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->selectionModel()->isRowSelected(r, QModelIndex()) || table->item(r, 0)->font().bold())
                m << QStringLiteral("%1 %2 %3 (%4)")
                         .arg(table->item(r, 0)->text(), table->item(r, 1)->text(), table->item(r, 2)->text(),
                              table->item(r, 0)->font().bold() ? "bold" : "selected");
        return m.join(", ");
    };
    QCOMPARE(marks(), QString("off none off (bold)"));
    tickBox(w.Forwarding);
    QCOMPARE(marks(), QString("on none off (bold)"));
    tickBox(w.DelayedBranch);
    QCOMPARE(marks(), QString("on Delayed Branch off (bold)"));
    tickBox(w.BranchPrediction); // which clears Delayed Branch
    QCOMPARE(marks(), QString("on Branch Prediction off (bold)"));
    tickBox(w.Forwarding);
    QCOMPARE(marks(), QString("off Branch Prediction off (bold)"));
    QCOMPARE(w.compareWindow->markedRow(), 2);
}

void TestWindowExplain::windowsOpenBesideTheMainOne_data()
{
    QTest::addColumn<bool>("compare");
    QTest::newRow("the reordered listing") << false;
    QTest::newRow("Compare") << true;
}

// "Compare" and the reordered listing open beside the main window where the
// screen has the room (here: 1600 x 1200), else over it, but never over the
// editor nor the controls above it.
void TestWindowExplain::windowsOpenBesideTheMainOne()
{
    TavrinWindow w(qApp);
    QVERIFY(showActive(&w.window));
    takeOverClock(w.pipeliningTable);
    const QRect screen = w.window.screen()->availableGeometry();
    QVERIFY2(screen.width() >= 1600 && screen.height() >= 1200,
             qPrintable(QStringLiteral("a screen of %1 x %2").arg(screen.width()).arg(screen.height())));
    QList<QWidget *> controls{w.controlRows, w.label_invalid};
    for (QWidget *c : w.window.findChildren<GenericButton *>())
        controls << c;
    for (QWidget *c : w.window.findChildren<QCheckBox *>())
        controls << c;
    const auto covered = [&](QWidget *opened, const QList<QWidget *> &kept) {
        QStringList p;
        const QRect r = onScreen(opened);
        if (!screen.contains(r))
            p << QStringLiteral("off the screen");
        for (QWidget *k : kept)
            if (k->isVisible() && r.intersects(onScreen(k)))
                p << QString::fromLatin1(k->metaObject()->className()) + " " + k->objectName()
                         + (qobject_cast<GenericButton *>(k) ? static_cast<GenericButton *>(k)->gb->text()
                                                             : QString());
        return p.join(", ");
    };

    QFETCH(bool, compare);
    if (compare) {
        // wider than the room beside: over the main window, not the editor
        typeProgram(w, workedExample);
        QTest::mouseClick(w.Compare.gb, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(w.compareWindow));
        const QString problems = covered(w.compareWindow, {&w.instruction_editor});
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
        return;
    }
    // the reordered listing: beside the main window, as there is room for it
    runProgram(w, workedExample, w.Dependence);
    QVERIFY(w.instructionResult.isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(&w.instructionResult));
    QCOMPARE(w.instructionResult.size(), QSize(350, 150));
    const QString problems =
        covered(&w.instructionResult, controls + QList<QWidget *>{&w.instruction_editor});
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    QVERIFY(!onScreen(&w.instructionResult).intersects(onScreen(&w.window)));
}

QTEST_MAIN(TestWindowExplain)
#include "tst_window_explain.moc"
