// Both windows' second view of a run, their "Copy" and "Export…": the
// instruction rows revealed with the stage rows from the same captured run,
// the switch remembered, the clipboard's two forms, exported files and the
// message when writing fails.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "diagramcontrols.h"
#include "diagramfile.h"
#include "diagramview.h"
#include "inview.h"
#include "litesession.h"
#include "ownsettings.h"
#include "pacecontrols.h"
#include "runrecorder.h"
#include "windowdriver.h"

using namespace WindowDriver;

class TestDiagramWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void viewsAgree_data();
    void viewsAgree();
    void sentencesAgreeUnderEveryOptionSet_data();
    void sentencesAgreeUnderEveryOptionSet();
    void revealedTogether();
    void followsThePace();
    void highContrastInBoth();
    void liteViewsAgree();
    void instructionCellsNeverCutShort_data();
    void instructionCellsNeverCutShort();
    void switchShowsOneTable();
    void instructionRowsUseTheRoom_data();
    void instructionRowsUseTheRoom();
    void switchedAfterShowAll_data();
    void switchedAfterShowAll();
    void layoutRemembered_data();
    void layoutRemembered();
    void copy_data();
    void copy();
    void copyBeforeAnyRun();
    void clearForgetsTheRun();
    void exportWholeDiagram_data();
    void exportWholeDiagram();
    void exportFailureSaysWhy();
};

namespace {

const QStringList takenBranch = {"lw R1 0(R2)",  "add R3 R1 R4", "beq R3 R3 L",
                                 "sub R4 R5 R6", "L:",           "or R7 R1 R8"};

void setLayout(DiagramControls *controls, DiagramLayout layout)
{
    controls->layoutSwitch->setCurrentIndex(layout == DiagramLayout::InstructionRows ? 1 : 0);
}

// Every cell of `table`, "row/column text colour tip", or "-" for none.
QStringList describe(const QTableWidget *table)
{
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        for (int c = 0; c < table->columnCount(); ++c) {
            const QTableWidgetItem *item = table->item(r, c);
            if (item)
                out << QStringLiteral("%1/%2 %3 %4 %5 %6 %7")
                           .arg(r)
                           .arg(c)
                           .arg(item->text(), item->foreground().color().name(),
                                item->background().color().name(), item->font().toString(), item->toolTip());
        }
    return out;
}

// The stage table's cells regrouped into instruction rows, as the
// instruction table must show them.
QStringList transposed(const QTableWidget *stages, const DiagramView *view)
{
    QStringList out;
    for (int s = 0; s < stages->rowCount(); ++s)
        for (int c = 0; c < stages->columnCount(); ++c) {
            const QTableWidgetItem *item = stages->item(s, c);
            if (!item || item->text().isEmpty())
                continue;
            const int placement = view->run().placement.value(s).value(c, -1);
            // the row of a placement is its rank among those with cells
            int row = 0;
            for (int p = 0; p < placement; ++p) {
                bool has = false;
                for (const QList<int> &owners : view->run().placement)
                    has = has || owners.contains(p);
                row += has;
            }
            out << QStringLiteral("%1/%2 %3 %4 %5 %6 %7")
                       .arg(row)
                       .arg(c)
                       .arg(stages->verticalHeaderItem(s)->text(), item->foreground().color().name(),
                            item->background().color().name(), item->font().toString(), item->toolTip());
        }
    return out;
}

QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// Closes the next message box once it shows and keeps its text.
QString *catchMessageBox()
{
    auto *text = new QString;
    QTimer::singleShot(0, qApp, [text] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            *text = box->text();
            box->accept();
        }
    });
    return text;
}

} // namespace

void TestDiagramWindow::initTestCase()
{
    QVERIFY(!keepSettingsApart().isEmpty());
    QCoreApplication::setOrganizationName("tavrin-tests");
    QCoreApplication::setApplicationName("tst_diagram_window");
    QLoggingCategory::setFilterRules("tavrin.pipeline.debug=false");
}

void TestDiagramWindow::init()
{
    QSettings().clear();
}

void TestDiagramWindow::viewsAgree_data()
{
    QTest::addColumn<QStringList>("program");
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("switchedAtTheEnd"); // the cells made all at once when shown
    QTest::newRow("load-use") << workedExample << "" << false;
    QTest::newRow("load-use forwarding") << workedExample << "Forwarding" << false;
    QTest::newRow("load-use forwarding, switched at the end") << workedExample << "Forwarding" << true;
    QTest::newRow("taken branch") << takenBranch << "" << false;
    QTest::newRow("taken branch predicted") << takenBranch << "Branch Prediction" << false;
    QTest::newRow("taken branch predicted, switched at the end")
        << takenBranch << "Branch Prediction" << true;
    QTest::newRow("taken branch delayed") << takenBranch << "Delayed Branch" << false;
    QTest::newRow("endless loop") << QStringList{"L:", "j L"} << "" << false;
}

// Once every column is shown, the instruction rows hold exactly the stage
// cells regrouped: same colours, fonts and tooltips.
void TestDiagramWindow::viewsAgree()
{
    QFETCH(QStringList, program);
    QFETCH(QString, option);
    QFETCH(bool, switchedAtTheEnd);
    TavrinWindow w(qApp);
    if (!switchedAtTheEnd)
        setLayout(w.diagramControls, DiagramLayout::InstructionRows);
    QCheckBox *box = nullptr;
    for (QCheckBox *b : {w.Forwarding, w.BranchPrediction, w.DelayedBranch})
        if (b->text() == option)
            box = b;
    runProgram(w, program, box);
    PipeliningTable &t = w.pipeliningTable;
    tick(t, t.maxCycle + 1); // the last column, then the end
    if (switchedAtTheEnd) {
        QCOMPARE(t.diagramView->rowCount(), 0); // nothing made while hidden
        setLayout(w.diagramControls, DiagramLayout::InstructionRows);
    }
    const DiagramView *view = t.diagramView;
    QCOMPARE(view->columnCount(), t.ptable->columnCount());
    QCOMPARE(view->revealedColumns(), t.maxCycle);
    QVERIFY(filledCells(t) > 0);
    QCOMPARE(sorted(describe(view)), sorted(transposed(t.ptable, view)));
    const DiagramGrid g = diagramGrid(view->run(), DiagramLayout::InstructionRows);
    QCOMPARE(view->rowCount(), g.rows.size());
    for (int r = 0; r < view->rowCount(); ++r)
        QCOMPARE(view->verticalHeaderItem(r)->text(), g.rows[r]);
}

void TestDiagramWindow::sentencesAgreeUnderEveryOptionSet_data()
{
    QTest::addColumn<QStringList>("program");
    QTest::addColumn<int>("optionSet"); // bits: 1 Forwarding, 2 Prediction, 4 Delayed, 8 Dependence
    const QList<QPair<const char *, QStringList>> programs = {
        {"load-use", workedExample},
        {"taken branch", takenBranch},
        {"branch on a loaded register",
         {"lw R1 0(R2)", "beq R1 R3 L", "add R4 R1 R5", "L:", "sub R6 R4 R7", "jr R6"}},
        {"loop", {"L:", "addi R1 R1 1", "add R2 R1 R1", "bne R1 R2 L", "nop", "sw R2 4(R3)"}},
        {"taken branch last", {"add R1 R2 R3", "lw R4 0(R1)", "beq R4 R4 L", "L:", "or R5 R4 R1"}},
        {"chain",
         {"lui R1 5", "addi R2 R1 3", "lw R3 0(R2)", "sub R4 R3 R2", "j E", "add R9 R9 R9",
          "E:", "and R5 R4 R3"}},
    };
    for (const auto &[name, program] : programs)
        for (int set = 0; set < 16; ++set)
            if ((set & 6) != 6) // Prediction and Delayed Branch exclude each other
                QTest::addRow("%s, options %d", name, set) << program << set;
}

// Every cell tells the same sentence in the stage rows and in the
// instruction rows, its tooltip and accessible description alike, and it is
// the sentence of the model's own cause for that cell in the same run.
void TestDiagramWindow::sentencesAgreeUnderEveryOptionSet()
{
    QFETCH(QStringList, program);
    QFETCH(int, optionSet);
    TavrinWindow w(qApp);
    setLayout(w.diagramControls, DiagramLayout::InstructionRows);
    takeOverClock(w.pipeliningTable);
    typeProgram(w, program);
    const QList<QCheckBox *> boxes{w.Forwarding, w.BranchPrediction, w.DelayedBranch, w.Dependence};
    for (int b = 0; b < boxes.size(); ++b)
        if (optionSet & (1 << b))
            tickBox(boxes[b]);
    pressStart(w);
    PipeliningTable &t = w.pipeliningTable;
    tick(t, t.maxCycle + 1);

    // the same run in a model of its own, its causes read before any reveal
    QTextDocument doc(program.join(QLatin1Char('\n')));
    RecordingModel reference;
    RunOptions options;
    options.forwarding = optionSet & 1;
    options.branchPrediction = optionSet & 2;
    options.delayedBranch = optionSet & 4;
    options.dependence = optionSet & 8;
    reference.run(&doc, options);
    QCOMPARE(t.maxCycle, reference.maxCycle);

    QHash<QPair<int, int>, QString> stageTips;
    for (int s = 0; s < t.ptable->rowCount(); ++s)
        for (int c = 0; c < t.ptable->columnCount(); ++c) {
            const QTableWidgetItem *item = t.ptable->item(s, c);
            const QString expected = describeCause(reference.cellCause(s, c));
            QCOMPARE(item ? item->toolTip() : QString(), expected);
            if (!item || item->text().isEmpty())
                continue;
            QVERIFY2(!expected.isEmpty(), qPrintable(QStringLiteral("%1/%2").arg(s).arg(c)));
            QCOMPARE(item->data(Qt::AccessibleDescriptionRole).toString(), expected);
            stageTips.insert({s, c}, expected);
        }
    QVERIFY(!stageTips.isEmpty());

    const DiagramView *view = t.diagramView;
    QSet<QPair<int, int>> seen;
    for (int r = 0; r < view->rowCount(); ++r)
        for (int c = 0; c < view->columnCount(); ++c) {
            const QTableWidgetItem *item = view->item(r, c);
            if (!item)
                continue;
            const QPair<int, int> at{int(view->run().stages.indexOf(item->text())), c};
            QVERIFY2(stageTips.contains(at),
                     qPrintable(QStringLiteral("%1/%2 %3").arg(r).arg(c).arg(item->text())));
            QVERIFY(!seen.contains(at));
            seen.insert(at);
            QCOMPARE(item->toolTip(), stageTips.value(at));
            QCOMPARE(item->data(Qt::AccessibleDescriptionRole).toString(), stageTips.value(at));
        }
    QCOMPARE(seen.size(), stageTips.size());
}

// Tick by tick the two tables show the same columns; a row appears with its fetch.
void TestDiagramWindow::revealedTogether()
{
    TavrinWindow w(qApp);
    setLayout(w.diagramControls, DiagramLayout::InstructionRows);
    runProgram(w, workedExample);
    PipeliningTable &t = w.pipeliningTable;
    const DiagramView *view = t.diagramView;
    QCOMPARE(view->rowCount(), 0);
    const int rowsAfter[] = {1, 2, 3, 3, 3, 3, 3, 3, 3, 3};
    for (int k = 1; k <= t.maxCycle; ++k) {
        tick(t);
        QCOMPARE(view->revealedColumns(), k);
        QCOMPARE(view->rowCount(), rowsAfter[k - 1]);
        for (int c = 0; c < view->columnCount(); ++c) {
            bool inView = false, inStages = false;
            for (int r = 0; r < view->rowCount(); ++r)
                inView = inView || view->item(r, c);
            for (int s = 0; s < 5; ++s)
                inStages = inStages || (t.ptable->item(s, c) && !t.ptable->item(s, c)->text().isEmpty());
            QCOMPARE(inView, inStages);
            QVERIFY(!inView || c < k);
        }
    }
}

// Stepping back hides the column in both tables; "Show All" shows every one.
void TestDiagramWindow::followsThePace()
{
    TavrinWindow w(qApp);
    setLayout(w.diagramControls, DiagramLayout::InstructionRows);
    runProgram(w, workedExample);
    PipeliningTable &t = w.pipeliningTable;
    const DiagramView *view = t.diagramView;
    const auto columnsShown = [](const QTableWidget *table) {
        int n = 0;
        for (int c = 0; c < table->columnCount(); ++c)
            for (int r = 0; r < table->rowCount(); ++r)
                if (table->item(r, c) && !table->item(r, c)->text().isEmpty()) {
                    n = c + 1;
                    break;
                }
        return n;
    };
    for (int i = 0; i < 4; ++i)
        t.step();
    QCOMPARE(view->revealedColumns(), 4);
    QCOMPARE(view->rowCount(), 3);
    // the column revealed last is marked in both headers
    const auto markedIn = [](const QTableWidget *table) {
        int found = -1;
        for (int c = 0; c < table->columnCount(); ++c)
            if (const QTableWidgetItem *h = table->horizontalHeaderItem(c))
                if (h->background().color() == StageTableWidget::markedHeaderColor())
                    found = found < 0 ? c : -2;
        return found;
    };
    QCOMPARE(markedIn(view), 3);
    QCOMPARE(markedIn(t.ptable), 3);
    t.stepBack();
    t.stepBack();
    t.stepBack();
    QCOMPARE(view->revealedColumns(), 1);
    QCOMPARE(columnsShown(view), 1);
    QCOMPARE(columnsShown(t.ptable), 1);
    QCOMPARE(view->rowCount(), 1); // only lw was fetched in cycle 1
    QCOMPARE(markedIn(view), 0);
    t.step();
    QCOMPARE(view->rowCount(), 2);
    QCOMPARE(view->item(1, 1)->text(), QStringLiteral("IF"));
    t.showAll();
    QCOMPARE(view->revealedColumns(), t.maxCycle);
    QCOMPARE(sorted(describe(view)), sorted(transposed(t.ptable, view)));
}

// High contrast recolours the cells of both tables, those shown and those to come.
void TestDiagramWindow::highContrastInBoth()
{
    TavrinWindow w(qApp);
    setLayout(w.diagramControls, DiagramLayout::InstructionRows);
    runProgram(w, workedExample, w.Forwarding);
    PipeliningTable &t = w.pipeliningTable;
    tick(t, 4);
    const QStringList before = sorted(describe(t.diagramView));
    t.setHighContrast(true);
    tick(t, t.maxCycle);
    QVERIFY(sorted(describe(t.diagramView)) != before);
    QCOMPARE(sorted(describe(t.diagramView)), sorted(transposed(t.ptable, t.diagramView)));
    t.setHighContrast(false);
    QCOMPARE(sorted(describe(t.diagramView)), sorted(transposed(t.ptable, t.diagramView)));
}

void TestDiagramWindow::liteViewsAgree()
{
    LiteSession s;
    setLayout(s.w.diagramControls, DiagramLayout::InstructionRows);
    s.run({"lw R1 0(R2)", "L:", "add R3 R1 R4", "j L"});
    s.ticks(s.table.maxCycle + 1);
    const DiagramView *view = s.table.diagramView;
    QCOMPARE(view->rowCount(), 3);
    QCOMPARE(view->verticalHeaderItem(1)->text(), QStringLiteral("add R3 R1 R4"));
    QCOMPARE(view->item(1, 4)->text(), QStringLiteral("ALU"));
    QCOMPARE(sorted(describe(view)), sorted(transposed(s.table.ptable, view)));
}

void TestDiagramWindow::instructionCellsNeverCutShort_data()
{
    QTest::addColumn<bool>("lite");
    QTest::addColumn<int>("fontSize"); // the slider's; the reduced build has one size
    QTest::addColumn<QStringList>("program");
    QTest::addColumn<QString>("option");
    const QStringList loop{"L:", "lw R1 0(R2)", "add R3 R1 R4", "beq R1 R1 L"};
    QTest::newRow("forwarded loop, start-up size") << false << 8 << loop << "Forwarding";
    QTest::newRow("forwarded loop, largest size") << false << 14 << loop << "Forwarding";
    QTest::newRow("predicted loop, start-up size") << false << 8 << loop << "Branch Prediction";
    QTest::newRow("predicted loop, largest size") << false << 14 << loop << "Branch Prediction";
    QStringList longRun;
    for (int i = 0; i < 12; ++i)
        longRun << "lw $t0 4($sp)"
                << "add $t1 $t0 $t0";
    QTest::newRow("tavrin-lite, many instructions") << true << 0 << longRun << "";
}

// The instruction rows of loops that run to many columns: every "MEM", "ID"
// and "ALU" read whole, the column numbers and instruction names too, and the
// column being revealed kept in view.
void TestDiagramWindow::instructionCellsNeverCutShort()
{
    QFETCH(bool, lite);
    QFETCH(int, fontSize);
    QFETCH(QStringList, program);
    QFETCH(QString, option);
    const auto check = [](QWidget *window, DiagramControls *controls, DiagramView *view, auto tickOnce,
                          int columns) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        setLayout(controls, DiagramLayout::InstructionRows);
        QVERIFY(columns > 20);
        for (int c = 0; c < columns; ++c) {
            tickOnce();
            QCoreApplication::processEvents();
            const QString hidden = columnOutOfView(view, c);
            QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
        }
        QCOMPARE(view->revealedColumns(), columns);
        // scrolled just far enough for the last column to show whole
        const int right = view->columnViewportPosition(columns - 1) + view->columnWidth(columns - 1);
        QVERIFY2(right <= view->viewport()->width()
                     && right + view->columnWidth(0) > view->viewport()->width(),
                 qPrintable(QStringLiteral("the last column ends at %1 of %2 px")
                                .arg(right)
                                .arg(view->viewport()->width())));
        QVERIFY(view->rowCount() > 5);
        const QString problems = listedProblems(cellsCutShort(view));
        QVERIFY2(problems.isEmpty(), qPrintable(problems));
    };
    if (lite) {
        LiteSession s;
        s.run(program);
        check(
            &s.w.window, s.w.diagramControls, s.table.diagramView, [&s] { s.ticks(1); }, s.table.maxCycle);
        return;
    }
    TavrinWindow w(qApp);
    QCheckBox *box = nullptr;
    for (QCheckBox *b : {w.Forwarding, w.BranchPrediction, w.DelayedBranch})
        if (b->text() == option)
            box = b;
    QVERIFY(box);
    runProgram(w, program, box);
    PipeliningTable &t = w.pipeliningTable;
    w.slider.setValue(fontSize);
    QCOMPARE(t.mainfontsize, fontSize);
    check(
        &w.window, w.diagramControls, t.diagramView, [&t] { tick(t); }, t.maxCycle);
}

void TestDiagramWindow::instructionRowsUseTheRoom_data()
{
    QTest::addColumn<bool>("lite");
    QTest::addColumn<int>("fontSize");   // the slider's; the reduced build has one size
    QTest::addColumn<bool>("switching"); // each column revealed in stage rows, then switched
    QTest::newRow("tavrin, start-up size") << false << 8 << false;
    QTest::newRow("tavrin, largest size") << false << 14 << false;
    QTest::newRow("tavrin-lite") << true << 0 << false;
    QTest::newRow("tavrin, switched at each column") << false << 8 << true;
    QTest::newRow("tavrin-lite, switched at each column") << true << 0 << true;
}

// A loop of 21 lines: the instruction rows take the room the window leaves
// them under the editor, above the legend, and show more rows than the stage
// rows' five; every column, as it is revealed or when the switch shows it,
// shows whole, and so does the statistics line under the table.
void TestDiagramWindow::instructionRowsUseTheRoom()
{
    QFETCH(bool, lite);
    QFETCH(int, fontSize);
    QFETCH(bool, switching);
    QStringList loop{"loop:"};
    for (int i = 1; i < 20; ++i)
        loop << QStringLiteral("add $t%1 $t%2 $t%3").arg(i % 10).arg((i + 1) % 10).arg((i + 2) % 10);
    loop << "beq $t0 $t0 loop";
    std::unique_ptr<TavrinWindow> full;
    std::unique_ptr<LiteSession> reduced;
    StageTableWidget *t;
    PipelineWindowFrame *w;
    std::function<void()> tickOnce;
    if (lite) {
        reduced = std::make_unique<LiteSession>();
        t = &reduced->table;
        w = &reduced->w;
        tickOnce = [&reduced] { reduced->ticks(1); };
    } else {
        full = std::make_unique<TavrinWindow>(qApp);
        t = &full->pipeliningTable;
        w = full.get();
        full->slider.setValue(fontSize);
        tickOnce = [&full] { tick(full->pipeliningTable); };
    }
    w->window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w->window));
    if (!switching)
        setLayout(w->diagramControls, DiagramLayout::InstructionRows);
    if (lite)
        reduced->run(loop);
    else
        runProgram(*full, loop);
    DiagramView *view = t->diagramView;
    QWidget *viewport = view->viewport();
    int columns = 0;
    for (int c = 0; c < t->ptable->columnCount(); ++c) {
        if (switching)
            setLayout(w->diagramControls, DiagramLayout::StageRows);
        tickOnce();
        if (switching)
            setLayout(w->diagramControls, DiagramLayout::InstructionRows);
        QCoreApplication::processEvents();
        columns = view->revealedColumns();
        const int left = view->columnViewportPosition(columns - 1);
        const int right = left + view->columnWidth(columns - 1);
        QVERIFY2(left >= 0 && right <= viewport->width(),
                 qPrintable(QStringLiteral("column %1 shows from %2 to %3 of %4 px")
                                .arg(columns)
                                .arg(left)
                                .arg(right)
                                .arg(viewport->width())));
        // and so does its cell of the newest instruction fetched (the run's
        // last column may hold none)
        int newest = view->rowCount() - 1;
        while (newest >= 0 && !view->item(newest, columns - 1))
            --newest;
        if (newest < 0)
            continue;
        const int top = view->rowViewportPosition(newest);
        QVERIFY2(top >= 0 && top + view->rowHeight(newest) <= viewport->height(),
                 qPrintable(QStringLiteral("column %1: row %2 shows from %3 to %4 of %5 px")
                                .arg(columns)
                                .arg(newest + 1)
                                .arg(top)
                                .arg(top + view->rowHeight(newest))
                                .arg(viewport->height())));
    }
    QVERIFY(view->rowCount() >= 20);
    int wholeRows = 0;
    for (int r = 0; r < view->rowCount(); ++r) {
        const int top = view->rowViewportPosition(r);
        wholeRows += top >= 0 && top + view->rowHeight(r) <= viewport->height();
    }
    // the stage rows' five at least; more at the sizes that leave room for more
    QVERIFY2(wholeRows > (fontSize == 14 ? 4 : 5),
             qPrintable(QStringLiteral("%1 rows of %2 px in view, %3 px tall")
                            .arg(wholeRows)
                            .arg(view->rowHeight(0))
                            .arg(viewport->height())));
    // taller than the stage rows, in the same place (tst_window_reach: with
    // nothing over it)
    QCOMPARE(view->geometry().topLeft(), t->ptable->geometry().topLeft());
    // (the loop is cut at the cycle limit: in a wide font its statistics
    // line folds in two and takes its room from the rows, from the start)
    const bool folded =
        t->statisticsLabel->height() > QFontMetrics(t->statisticsLabel->font()).lineSpacing() * 3 / 2;
    QVERIFY(folded ? view->height() >= t->ptable->height() : view->height() > t->ptable->height());
    // the statistics line right under it, whole
    const QRect line(t->statisticsLabel->mapTo(&w->window, QPoint(0, 0)), t->statisticsLabel->size());
    const QRect table(view->mapTo(&w->window, QPoint(0, 0)), view->size());
    QVERIFY(line.top() > table.bottom());
    QVERIFY(line.top() < table.bottom() + 20);
    QCOMPARE(w->window.childAt(line.center()), t->statisticsLabel);
    if (lite)
        return;
    // a line of two takes its room from the rows (down to the stage rows'
    // height), and stays under them
    t->statisticsLabel->setText(t->statisticsLabel->text() + "\nstopped at the cycle limit");
    QCoreApplication::processEvents();
    const QRect taller(t->statisticsLabel->mapTo(&w->window, QPoint(0, 0)), t->statisticsLabel->size());
    const QRect shorter(view->mapTo(&w->window, QPoint(0, 0)), view->size());
    QVERIFY(taller.height() > line.height());
    QVERIFY(folded ? shorter.height() <= table.height() : shorter.height() < table.height());
    QVERIFY(shorter.height() >= t->ptable->height());
    QVERIFY(taller.top() > shorter.bottom());
    QVERIFY(taller.top() < shorter.bottom() + 20);
}

void TestDiagramWindow::switchedAfterShowAll_data()
{
    QTest::addColumn<bool>("lite");
    QTest::newRow("tavrin") << false;
    QTest::newRow("tavrin-lite") << true;
}

// A whole run shown in stage rows, then the switch: the instruction rows open
// on the column revealed last, whole, with the columns before it filling the
// room to its left, not scrolled on as far as the hidden view's size allowed.
void TestDiagramWindow::switchedAfterShowAll()
{
    QFETCH(bool, lite);
    const QStringList program{"lw $t0 4($sp)",   "add $t1 $t0 $t0", "sub $t2 $t1 $t0", "or $t3 $t2 $t1",
                              "and $t4 $t3 $t2", "nor $t5 $t4 $t3", "slt $t6 $t5 $t4"};
    std::unique_ptr<TavrinWindow> full;
    std::unique_ptr<LiteSession> reduced;
    StageTableWidget *t;
    PipelineWindowFrame *w;
    if (lite) {
        reduced = std::make_unique<LiteSession>();
        t = &reduced->table;
        w = &reduced->w;
    } else {
        full = std::make_unique<TavrinWindow>(qApp);
        t = &full->pipeliningTable;
        w = full.get();
    }
    w->window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w->window));
    if (lite)
        reduced->run(program);
    else
        runProgram(*full, program);
    press(w->paceControls->ShowAll.gb);
    setLayout(w->diagramControls, DiagramLayout::InstructionRows);
    QCoreApplication::processEvents();

    DiagramView *view = t->diagramView;
    const int last = view->revealedColumns() - 1;
    QVERIFY(last > 0);
    const int room = view->viewport()->width();
    int wanted = 0; // the columns, up to the last, that fit the room
    for (int width = 0, c = last; c >= 0 && width + view->columnWidth(c) <= room; --c, ++wanted)
        width += view->columnWidth(c);
    QVERIFY(wanted > 1);
    int whole = 0;
    for (int c = 0; c <= last; ++c) {
        const int left = view->columnViewportPosition(c);
        whole += left >= 0 && left + view->columnWidth(c) <= room;
    }
    const int left = view->columnViewportPosition(last);
    QVERIFY2(
        left >= 0 && left + view->columnWidth(last) <= room,
        qPrintable(QStringLiteral("column %1 shows from %2 of %3 px").arg(last + 1).arg(left).arg(room)));
    QVERIFY2(whole >= wanted,
             qPrintable(QStringLiteral("%1 columns whole in view, room for %2 up to column %3")
                            .arg(whole)
                            .arg(wanted)
                            .arg(last + 1)));
}

// One of the two tables at a time, in the same place.
void TestDiagramWindow::switchShowsOneTable()
{
    TavrinWindow w(qApp);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    PipeliningTable &t = w.pipeliningTable;
    // the table a user sees, and would click, in the middle of the stage table
    const auto shown = [&t] {
        QWidget *hit = t.childAt(t.ptable->geometry().center());
        while (hit && hit != t.ptable && hit != t.diagramView)
            hit = hit->parentWidget();
        return hit;
    };
    QCOMPARE(w.diagramControls->layoutSwitch->currentText(), QStringLiteral("Stage rows"));
    QVERIFY(!t.diagramView->isVisible());
    QCOMPARE(shown(), t.ptable);

    setLayout(w.diagramControls, DiagramLayout::InstructionRows);
    QCOMPARE(w.diagramControls->layoutSwitch->currentText(), QStringLiteral("Instruction rows"));
    QVERIFY(t.diagramView->isVisible());
    QCOMPARE(shown(), t.diagramView);
    // in the stage table's place, as wide, and taller where there is room
    const auto inPlace = [&t] {
        const QRect view = t.diagramView->geometry(), stages = t.ptable->geometry();
        return view.topLeft() == stages.topLeft() && view.width() == stages.width()
               && view.height() >= stages.height();
    };
    QVERIFY(inPlace());
    t.ptable->setGeometry(5, 5, 700, 150); // the view follows the stage table
    QVERIFY(inPlace());

    setLayout(w.diagramControls, DiagramLayout::StageRows);
    QVERIFY(!t.diagramView->isVisible());
    QCOMPARE(shown(), t.ptable);
}

void TestDiagramWindow::layoutRemembered_data()
{
    QTest::addColumn<bool>("lite");
    QTest::newRow("tavrin") << false;
    QTest::newRow("tavrin-lite") << true;
}

// The choice outlives the window, in the test's own settings, never the user's.
void TestDiagramWindow::layoutRemembered()
{
    QFETCH(bool, lite);
    const QString own = keepSettingsApart();
    QVERIFY(!own.isEmpty());
    const QSettings probe;
    QVERIFY2(probe.fileName().startsWith(own + '/'), qPrintable(probe.fileName()));
    const auto controlsOf = [](auto &window) { return window.diagramControls; };
    const auto open = [&](auto body) {
        if (lite) {
            LiteSession s;
            body(controlsOf(s.w), s.table.diagramView);
        } else {
            TavrinWindow w(qApp);
            body(controlsOf(w), w.pipeliningTable.diagramView);
        }
    };
    open([](DiagramControls *c, DiagramView *view) {
        QCOMPARE(view->diagramLayout(), DiagramLayout::StageRows);
        setLayout(c, DiagramLayout::InstructionRows);
    });
    open([](DiagramControls *c, DiagramView *view) {
        QCOMPARE(c->layoutSwitch->currentIndex(), 1);
        QCOMPARE(view->diagramLayout(), DiagramLayout::InstructionRows);
        setLayout(c, DiagramLayout::StageRows);
    });
    open([](DiagramControls *c, DiagramView *view) {
        QCOMPARE(c->layoutSwitch->currentIndex(), 0);
        QCOMPARE(view->diagramLayout(), DiagramLayout::StageRows);
    });
}

void TestDiagramWindow::copy_data()
{
    QTest::addColumn<bool>("instructions");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<QString>("text");
    const QString stages = "stage\t1\t2\t3\t4\n"
                           "IF\tlw\tadd\tsub\tsub\n"
                           "ID\t\tlw\tadd\tadd\n"
                           "EX\t\t\tlw\t\n"
                           "MEM\t\t\t\tlw\n"
                           "WB\t\t\t\t\n";
    const QString instructions = "instruction\t1\t2\t3\t4\n"
                                 "lw R1 0(R2)\tIF\tID\tEX\tMEM\n"
                                 "add R3 R1 R4\t\tIF\tID\tID\n"
                                 "sub R5 R6 R7\t\t\tIF\tIF\n";
    QTest::newRow("stage rows, Copy") << false << false << stages;
    QTest::newRow("stage rows, Ctrl+C") << false << true << stages;
    QTest::newRow("instruction rows, Copy") << true << false << instructions;
    QTest::newRow("instruction rows, Ctrl+C") << true << true << instructions;
}

// Four columns revealed of the load-use example: exactly those go onto the
// clipboard, as tab-separated text and as an HTML table in the colours.
void TestDiagramWindow::copy()
{
    QFETCH(bool, instructions);
    QFETCH(bool, byKey);
    QFETCH(QString, text);
    TavrinWindow w(qApp);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    setLayout(w.diagramControls, instructions ? DiagramLayout::InstructionRows : DiagramLayout::StageRows);
    runProgram(w, workedExample);
    tick(w.pipeliningTable, 4);
    QGuiApplication::clipboard()->clear();
    if (byKey) {
        QTableWidget *shown = instructions ? w.pipeliningTable.diagramView : w.pipeliningTable.ptable;
        shown->setFocus();
        QTest::keyClick(shown, Qt::Key_C, Qt::ControlModifier);
    } else {
        QTest::mouseClick(w.diagramControls->Copy.gb, Qt::LeftButton);
    }
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    QVERIFY(mime);
    QCOMPARE(mime->text(), text);
    QVERIFY(mime->hasHtml());
    const QString html = mime->html();
    QCOMPARE(html.count("<tr>"), text.count('\n'));
    QCOMPARE(html.count("<td "), (text.count('\n') - 1) * 4);
    QVERIFY(!html.contains(">5</th>"));
    // every cell's text in its colour, blue throughout without forwarding
    int filled = 0;
    for (const QString &line : text.split('\n', Qt::SkipEmptyParts).mid(1))
        filled += int(line.split('\t').mid(1).filter(QRegularExpression(".")).size());
    QCOMPARE(html.count("color:#0000ff;font-weight:bold"), filled);
    QVERIFY(html.contains(instructions ? ">MEM</td>" : ">sub</td>"));
}

// Before any run there is nothing revealed: only the headings.
void TestDiagramWindow::copyBeforeAnyRun()
{
    TavrinWindow w(qApp);
    QTest::mouseClick(w.diagramControls->Copy.gb, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("stage\nIF\nID\nEX\nMEM\nWB\n"));
}

void TestDiagramWindow::clearForgetsTheRun()
{
    TavrinWindow w(qApp);
    setLayout(w.diagramControls, DiagramLayout::InstructionRows);
    runProgram(w, workedExample);
    tick(w.pipeliningTable, 3);
    QVERIFY(w.pipeliningTable.diagramView->rowCount() > 0);
    QTest::mouseClick(w.Clear.gb, Qt::LeftButton);
    QCOMPARE(w.pipeliningTable.diagramView->rowCount(), 0);
    QCOMPARE(w.diagramControls->document().grid.columns, 0);
    tick(w.pipeliningTable, 3); // the clock goes on over the emptied table
    QCOMPARE(w.pipeliningTable.diagramView->rowCount(), 0);
}

void TestDiagramWindow::exportWholeDiagram_data()
{
    QTest::addColumn<bool>("instructions");
    QTest::newRow("stage rows") << false;
    QTest::newRow("instruction rows") << true;
}

// Two columns revealed, long after the reveal the model forgot the run:
// every column is written, in the layout shown, with the legend.
void TestDiagramWindow::exportWholeDiagram()
{
    QFETCH(bool, instructions);
    QTemporaryDir dir;
    TavrinWindow w(qApp);
    setLayout(w.diagramControls, instructions ? DiagramLayout::InstructionRows : DiagramLayout::StageRows);
    runProgram(w, takenBranch, w.BranchPrediction);
    tick(w.pipeliningTable, 2);
    const DiagramDocument d = w.diagramControls->document();
    QCOMPARE(d.grid.columns, w.pipeliningTable.maxCycle);
    QCOMPARE(d.legend.size(), 4);
    tick(w.pipeliningTable, 30); // to the end and beyond: the model empties its tables

    QVERIFY(w.diagramControls->exportTo(dir.filePath("d.csv")));
    QFile csv(dir.filePath("d.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + (instructions ? 6 : 5) + 1);
    // the statistics line the window shows under the table closes the file
    QVERIFY(lines.last().startsWith("Cycles: 14   Instructions: "));
    QCOMPARE(lines.last(), w.pipeliningTable.statisticsLabel->text());
    QCOMPARE(d.statistics, lines.last());
    QVERIFY(lines[0].endsWith("," + QString::number(d.grid.columns)));
    QVERIFY(lines.contains(instructions ? "sub R4 R5 R6 (flushed),,,,,,IF,IF,IF,ID,EX,MEM,WB,,,"
                                        : "IF,lw,add,beq,beq,beq,sub,sub,sub,NOP,or,,,,,"));

    QVERIFY(w.diagramControls->exportTo(dir.filePath("d.png")));
    const QImage png(dir.filePath("d.png"));
    QCOMPARE(png.size(), DiagramPicture::size(d) * 2);
}

// A clear message, false, and the file that was there untouched.
void TestDiagramWindow::exportFailureSaysWhy()
{
    QTemporaryDir dir;
    QFile kept(dir.filePath("notes.txt"));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.write("kept");
    kept.close();
    TavrinWindow w(qApp);
    w.window.show();
    runProgram(w, workedExample);

    QString *message = catchMessageBox();
    QVERIFY(!w.diagramControls->exportTo(dir.filePath("missing/d.png")));
    QVERIFY2(message->startsWith("Could not write") && message->contains("d.png"), qPrintable(*message));
    delete message;

    message = catchMessageBox();
    QVERIFY(!w.diagramControls->exportTo(dir.filePath("notes.txt")));
    QVERIFY2(message->contains(".png, .svg, .pdf, .csv or .html"), qPrintable(*message));
    delete message;
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("kept"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{"notes.txt"});
}

QTEST_MAIN(TestDiagramWindow)
#include "tst_diagram_window.moc"
