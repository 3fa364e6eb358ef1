// The two layouts of one run: the instruction rows are the stage rows
// regrouped placement by placement, never scheduled anew.

#include <QtTest>

#include "diagram.h"
#include "modelgrid.h"

using namespace modeltest;

// Runs short assembly programs through the pipeline models and checks that the instruction rows
// built by diagramGrid hold the same cells as the stage rows. A test runs a program, takes a
// snapshot of the model and asks for the grid, then compares it with the model's own placements or
// with rows written out by hand. QtTest feeds transpose and rows from the slots of the same name
// ending in _data, one call per data row. The remaining tests cover cutting the grid to fewer
// columns, the reduced model and what a stopped model answers.
class TestDiagramLayout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { quietTrace(); }
    void transpose_data();
    void transpose();
    void rows_data();
    void rows();
    void revealedPrefix();
    void liteTranspose();
    void clearedRunHasNoPlacements();
};

namespace {

// The add reads the R1 that the lw loads, so without forwarding it waits in ID and keeps the sub
// waiting in IF.
const QStringList loadUse = {"lw R1 0(R2)", "add R3 R1 R4", "sub R5 R6 R7"};
// The beq compares R1 with itself, so it is taken whatever the register holds, and the add after
// it lies on the wrong path.
const QStringList takenBranch = {"sub R4 R5 R6", "beq R1 R1 L1", "add R7 R8 R9", "L1:", "or R10 R11 R12"};
const QStringList loop = {"L:", "j L"};

// Every way in which the two layouts could disagree, as text.
QString transposeProblems(const RecordingModel &m, const RevealedTable &t)
{
    // Problems are gathered instead of stopping at the first, so one failure shows the whole
    // pattern. An empty result means the layouts agree.
    QStringList p;
    const DiagramGrid g = diagramGrid(t, DiagramLayout::InstructionRows);
    if (g.columns != m.maxCycle)
        p << QStringLiteral("%1 columns, the run has %2").arg(g.columns).arg(m.maxCycle);
    // Row of each placement in the grid, and the placements in grid order.
    QMap<int, int> rowOf;
    for (int s = 0; s < Bounds::Stages; ++s)
        for (int c = 0; c < m.maxCycle; ++c) {
            const int owner = m.cellPlacement(s, c);
            const QString text = m.cellText(s, c);
            // Text and placement must be present together or absent together; either one alone is
            // a problem.
            if (text.isEmpty() != (owner < 0))
                p << QStringLiteral("cell %1/%2 \"%3\" has placement %4").arg(s).arg(c).arg(text).arg(owner);
            if (owner < 0)
                continue;
            if (m.placementOp(owner) != text)
                p << QStringLiteral("cell %1/%2 \"%3\" was written by a placement of \"%4\"")
                         .arg(s)
                         .arg(c)
                         .arg(text, m.placementOp(owner));
            // A placement held in a stage comes by several times, which is harmless: the key stays
            // single and the 0 is a placeholder until the rows are numbered below.
            rowOf.insert(owner, 0);
        }
    int r = 0;
    // QMap iterates in ascending key order, so a row is the rank of its placement. Placements 0, 2
    // and 3 would get rows 0, 1 and 2.
    for (auto it = rowOf.begin(); it != rowOf.end(); ++it)
        it.value() = r++;
    // The loops below index the grid by these row numbers, so a wrong row count has to end the
    // check here. The returned text is never empty, even when nothing was noted before.
    if (g.rows.size() != rowOf.size() || g.cells.size() != rowOf.size())
        return p.join('\n')
               + QStringLiteral("\n%1 rows for %2 placements").arg(g.rows.size()).arg(rowOf.size());

    // stage cell (s, c) of placement k  <=>  instruction cell (row of k, c) names stage s
    for (int s = 0; s < Bounds::Stages; ++s)
        for (int c = 0; c < m.maxCycle; ++c) {
            const int owner = m.cellPlacement(s, c);
            if (owner < 0)
                continue;
            const TableCell &cell = g.cells[rowOf[owner]][c];
            if (cell.text != t.stages[s] || cell.color != m.revealedColor(s, c))
                p << QStringLiteral("placement %1 at cycle %2: \"%3\" instead of %4")
                         .arg(owner)
                         .arg(c)
                         .arg(cell.text, t.stages[s]);
        }
    // The reverse direction: the loop above would miss an extra grid cell that no stage cell
    // accounts for.
    for (auto it = rowOf.begin(); it != rowOf.end(); ++it) {
        const QList<TableCell> &row = g.cells[it.value()];
        for (int c = 0; c < row.size(); ++c) {
            if (row[c].text.isEmpty())
                continue;
            // Turns the stage name back into a stage row, which needs the names to be distinct. In
            // the load-use run, "MEM" at cycle 3 of row 0 gives stage 3, and that stage cell must
            // belong to placement 0.
            const int s = int(t.stages.indexOf(row[c].text));
            if (s < 0 || m.cellPlacement(s, c) != it.key())
                p << QStringLiteral("row %1 names %2 at cycle %3, which placement %4 does not hold")
                         .arg(it.value())
                         .arg(row[c].text)
                         .arg(c)
                         .arg(it.key());
        }
        QString label = m.placementLabel(it.key());
        // Only the beginning has to match, because a row name may carry a suffix such as "
        // (flushed)".
        if (!g.rows[it.value()].startsWith(label))
            p << QStringLiteral("row %1 is called \"%2\", not \"%3\"")
                     .arg(it.value())
                     .arg(g.rows[it.value()], label);
    }
    // Rows in the order of placement: each starts (in IF) after the one before.
    int lastStart = -1;
    for (const QList<TableCell> &row : g.cells) {
        int start = 0;
        while (start < row.size() && row[start].text.isEmpty())
            ++start;
        // The start must grow strictly, as IF holds one placement per cycle; -1 lets the first row
        // start at cycle 0. The size test comes before row[start], so a row without text is
        // reported and not read past its end.
        if (start <= lastStart || start == row.size() || row[start].text != QLatin1String("IF"))
            p << QStringLiteral("a row starts at cycle %1 (after %2) with \"%3\"")
                     .arg(start)
                     .arg(lastStart)
                     .arg(row.value(start).text);
        lastStart = start;
    }
    return p.join('\n');
}

} // namespace

void TestDiagramLayout::transpose_data()
{
    QTest::addColumn<QStringList>("program");
    QTest::addColumn<QString>("options");
    // Kept apart from the options text; transpose() sets it after parsing.
    QTest::addColumn<bool>("dependence");
    QTest::newRow("load-use") << loadUse << "" << false;
    QTest::newRow("load-use forwarding") << loadUse << "fwd" << false;
    QTest::newRow("taken branch") << takenBranch << "" << false;
    QTest::newRow("taken branch predicted") << takenBranch << "pred" << false;
    QTest::newRow("taken branch delayed") << takenBranch << "delay" << false;
    QTest::newRow("endless loop") << loop << "" << false;
    QTest::newRow("last record a taken branch")
        << QStringList{"L1:", "add R1 R2 R3", "beq R1 R1 L1"} << "fwd" << false;
    QTest::newRow("jump to a later label")
        << QStringList{"j L", "add R1 R2 R3", "L:", "sub R4 R1 R5", "jr $ra", "or R1 R1 R1"} << "" << false;
    QTest::newRow("branch waits on an ALU result")
        << QStringList{"add R1 R2 R3", "beq R1 R4 L", "sub R5 R5 R5", "L:", "lw R6 0(R1)", "sw R6 4(R1)"}
        << "pred+fwd" << false;
    QTest::newRow("reordered") << QStringList{"lw R1 0(R2)",   "add R3 R1 R4", "sub  R5   R6 R7",
                                              "and R8 R9 R10", "beq R3 R5 L1", "or R11 R12 R13",
                                              "L1:",           "sw R3 4(R2)"}
                               << "" << true;
    // Without placements the grid must have no rows, while its column count must still equal the
    // run's.
    QTest::newRow("empty program") << QStringList{} << "" << false;
}

void TestDiagramLayout::transpose()
{
    QFETCH(QStringList, program);
    QFETCH(QString, options);
    QFETCH(bool, dependence);
    RunOptions o = parseOptions(options);
    o.dependence = dependence;
    auto run = runProgram(program, o);
    const RevealedTable t = snapshot(run->model);
    const QString problems = transposeProblems(run->model, t);
    QVERIFY2(problems.isEmpty(), qPrintable(problems + QLatin1Char('\n')
                                            + toText(t, DiagramLayout::InstructionRows) + toText(t)));
}

// A few runs drawn out in full, as a textbook would.
void TestDiagramLayout::rows_data()
{
    QTest::addColumn<QStringList>("program");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QStringList>("expected"); // "name: cells joined by |"
    // Nine bars make ten cells. The add is fetched at cycle 1, sits in ID during cycles 2 to 4 and
    // reaches WB at cycle 7; the sub ends at cycle 8, leaving the last column empty.
    QTest::newRow("load-use: held stages repeated")
        << loadUse << ""
        << QStringList{"lw R1 0(R2): IF|ID|EX|MEM|WB|||||", "add R3 R1 R4: |IF|ID|ID|ID|EX|MEM|WB||",
                       "sub R5 R6 R7: ||IF|IF|IF|ID|EX|MEM|WB|"};
    // The flushed add keeps its cells through WB, and the branch target is fetched one cycle after
    // it.
    QTest::newRow("taken branch: the wrong-path entry marked")
        << takenBranch << ""
        << QStringList{"sub R4 R5 R6: IF|ID|EX|MEM|WB||||", "beq R1 R1 L1: |IF|ID|EX|MEM|WB|||",
                       "add R7 R8 R9 (flushed): ||IF|ID|EX|MEM|WB||", "or R10 R11 R12: |||IF|ID|EX|MEM|WB|"};
    QTest::newRow("delayed branch: the slot's NOP has a row")
        << takenBranch << "delay"
        << QStringList{"sub R4 R5 R6: IF|ID|EX|MEM|WB||||", "beq R1 R1 L1: |IF|ID|EX|MEM|WB|||",
                       "NOP: ||IF|ID|EX|MEM|WB||", "or R10 R11 R12: |||IF|ID|EX|MEM|WB|"};
    QTest::newRow("comment and commas as typed, spaces closed up")
        << QStringList{"add   $t0, $t1,  $t2   # sum"} << ""
        << QStringList{"add $t0, $t1, $t2: IF|ID|EX|MEM|WB|"};
}

void TestDiagramLayout::rows()
{
    QFETCH(QStringList, program);
    QFETCH(QString, options);
    QFETCH(QStringList, expected);
    auto run = runProgram(program, options);
    const DiagramGrid g = diagramGrid(snapshot(run->model), DiagramLayout::InstructionRows);
    QStringList actual;
    for (int r = 0; r < g.cells.size(); ++r) {
        QStringList cells;
        for (const TableCell &c : g.cells[r])
            cells << c.text;
        // value() gives an empty name if there are fewer names than cell rows, so the comparison
        // fails readably instead of indexing out of range.
        actual << g.rows.value(r) + QStringLiteral(": ") + cells.join('|');
    }
    QCOMPARE(actual, expected);
}

// Cut to the columns revealed so far, a row appears with its fetch.
void TestDiagramLayout::revealedPrefix()
{
    auto run = runProgram(loadUse, "");
    const RevealedTable t = snapshot(run->model);
    const int rowsAfter[] = {0, 1, 2, 3, 3, 3};
    for (int columns = 0; columns < 6; ++columns) {
        const DiagramGrid g = diagramGrid(t, DiagramLayout::InstructionRows, columns);
        QCOMPARE(g.columns, columns);
        QCOMPARE(g.rows.size(), rowsAfter[columns]);
        for (const QList<TableCell> &row : g.cells)
            QCOMPARE(row.size(), columns);
        const DiagramGrid stages = diagramGrid(t, DiagramLayout::StageRows, columns);
        // Stage rows keep their five names even at zero columns, unlike instruction rows, which
        // appear one by one.
        QCOMPARE(stages.rows, (QStringList{"IF", "ID", "EX", "MEM", "WB"}));
        QCOMPARE(stages.cells.value(0).size(), columns);
    }
    // Asking for more columns than the run has gives the run's own width.
    QCOMPARE(diagramGrid(t, DiagramLayout::InstructionRows, 99).columns, t.columns);
}

void TestDiagramLayout::liteTranspose()
{
    QTextDocument doc;
    doc.setPlainText("lw R1 0(R2)\nL:\nadd R3 R1 R4\nj L\n");
    RecordingLiteModel m;
    m.run(&doc);
    const DiagramGrid g = diagramGrid(snapshot(m), DiagramLayout::InstructionRows);
    // The label line gets no row, and the backward jump adds no second round of the add.
    QCOMPARE(g.rows, (QStringList{"lw R1 0(R2)", "add R3 R1 R4", "j L"}));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < g.columns; ++c) {
            // Nothing waits in this model, so instruction r enters stage c - r at cycle c. Row 1
            // at cycle 4 is in stage 3, "ALU"; a negative result means it is not fetched yet.
            const int stage = c - r;
            const QString expected =
                stage >= 0 && stage < 5 ? QStringList{"IF", "ID", "EX", "ALU", "WB"}[stage] : QString();
            QCOMPARE(g.cells[r][c].text, expected);
            if (!expected.isEmpty())
                QCOMPARE(m.cellPlacement(stage, c), r);
        }
}

// Emptying the model forgets the placements, so a view must keep its own copy.
void TestDiagramLayout::clearedRunHasNoPlacements()
{
    auto run = runProgram(loadUse, "");
    QCOMPARE(run->model.placementCount(), 3);
    run->model.StopAnimation();
    QCOMPARE(run->model.placementCount(), 0);
    QCOMPARE(run->model.cellPlacement(0, 0), -1);
    QCOMPARE(run->model.placementLabel(0), QString());
    // A stage or cycle out of range answers -1 like an empty cell, so callers need a single test
    // for "no owner".
    QCOMPARE(run->model.cellPlacement(-1, 0), -1);
    QCOMPARE(run->model.cellPlacement(0, Bounds::Cycles), -1);
}

// Starts a QCoreApplication without a GUI, so tests added here cannot create widgets.
QTEST_GUILESS_MAIN(TestDiagramLayout)
#include "tst_diagram_layout.moc"
