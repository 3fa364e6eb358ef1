// The run driver: option slots, clearing, runs without a document, and the
// fixed bounds of the tables whatever the input.
#include "modelgrid.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace modeltest;

// Drives the model through its slots, as a window would, and checks its state after each call. A
// model is first given a document and then a line count, which starts a run; every later option
// change runs the same document again, so one model can be taken through a sequence of settings.
// RecordingModel keeps what the model signalled, such as stops, invalid lines and unticked boxes,
// for comparison. The bounds and random tests go through runProgram() instead and look at limits
// and invariants rather than single cells.
class TestModelDriver : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { quietTrace(); }
    void optionSlots();
    void branchOptionsExclude();
    void clearTable();
    void runWithoutDocument();
    void lineCountAgainstDocument();
    void bounds_data();
    void bounds();
    void randomPrograms();
};

namespace {
// The add needs R1 from the lw in front of it. Three entries alone make 8 columns; the dependence
// adds two without forwarding and one with it, hence the 10 and 9 below.
const QStringList loadUse{"lw R1 0(R2)", "add R3 R1 R4", "sub R5 R6 R7"};
const QStringList takenBranch{"sub R4 R5 R6", "beq R1 R1 L1", "add R7 R8 R9", "L1:", "or R10 R11 R12"};

// The document is declared first so that it is destroyed last: the model holds a pointer to it.
struct Slots {
    QTextDocument doc;
    RecordingModel model;
    explicit Slots(const QStringList &lines)
    {
        doc.setPlainText(lines.join('\n'));
        // The document has to be in place before the line count, because SetNumberOfLines() starts
        // the run that reads it.
        model.SetContentString(&doc);
        model.SetNumberOfLines(doc.blockCount());
    }
};

// Reads the fetch stage only and leaves out the colours, so a bubble shows as plain NOP. The
// second limit keeps the index inside the table whatever maxCycle says.
QString ifRow(const PipelineModel &m)
{
    QStringList cells;
    for (int c = 0; c < m.maxCycle && c < Bounds::Cycles; ++c)
        cells << m.Abstract_Pipelining_Table[0][c];
    return cells.join('|');
}
} // namespace

// Only a ticked box (2) switches an option on, and every change starts a run.
void TestModelDriver::optionSlots()
{
    auto s = std::make_unique<Slots>(loadUse);
    RecordingModel &m = s->model;
    QCOMPARE(m.maxCycle, 10);
    // Taken after the constructor's own run, so that only the runs started below are counted.
    const int runs = m.removedRearranged;

    m.SetForwarding(2);
    QVERIFY(m.forwarding);
    QCOMPARE(m.maxCycle, 9);
    m.SetForwarding(1); // partially checked is not on
    QVERIFY(!m.forwarding);
    QCOMPARE(m.maxCycle, 10);
    // Switched on again first, so that the 0 after it is seen to switch the option off.
    m.SetForwarding(2);
    m.SetForwarding(0);
    QVERIFY(!m.forwarding);
    QCOMPARE(m.maxCycle, 10);

    m.SetDependence(2);
    QVERIFY(m.datadependence);
    m.SetDependence(1);
    QVERIFY(!m.datadependence);

    m.UpdateFontSize(12);
    QCOMPARE(m.mainfontsize, 12);
    // Seven calls since the count was taken: four to SetForwarding(), two to SetDependence() and
    // one to UpdateFontSize(). A change of font size starts a run too.
    QCOMPARE(m.removedRearranged, runs + 7);
    QCOMPARE(m.maxCycle, 10);
}

// Delayed branch ticked while prediction is on leaves only delayed branch on,
// and the other box is told to untick; and the other way round.
void TestModelDriver::branchOptionsExclude()
{
    auto s = std::make_unique<Slots>(takenBranch);
    RecordingModel &m = s->model;
    QCOMPARE(ifRow(m), QString("sub|beq|add|or|||||"));

    m.SetBranchPrediction(2);
    QVERIFY(m.branchprediction);
    QVERIFY(!m.delayedbranch);
    // The untick signal is sent although delayed branch was not on, so it does not depend on the
    // other option's state.
    QCOMPARE(m.uncheckedDelayedBranch, QList<bool>{false});
    QCOMPARE(m.uncheckedPrediction, QList<bool>{});
    QCOMPARE(ifRow(m), QString("sub|beq|add|NOP|or|||||"));

    m.SetDelayedBranch(2);
    QVERIFY(m.delayedbranch);
    QVERIFY(!m.branchprediction);
    QCOMPARE(m.uncheckedPrediction, QList<bool>{false});
    QCOMPARE(m.uncheckedDelayedBranch, QList<bool>{false});
    QCOMPARE(ifRow(m), QString("sub|beq|NOP|or|||||"));

    m.SetBranchPrediction(2);
    QVERIFY(m.branchprediction);
    QVERIFY(!m.delayedbranch);
    // The extra parentheses are needed because the comma in the braces would otherwise split the
    // macro's arguments.
    QCOMPARE(m.uncheckedDelayedBranch, (QList<bool>{false, false}));
    QCOMPARE(ifRow(m), QString("sub|beq|add|NOP|or|||||"));

    // Unticking emits nothing and leaves the other option alone.
    m.SetDelayedBranch(0);
    QVERIFY(m.branchprediction);
    QVERIFY(!m.delayedbranch);
    m.SetBranchPrediction(0);
    QVERIFY(!m.branchprediction);
    // Both lists are as long as before the two unticking calls, which shows that only ticking
    // signals the other box.
    QCOMPARE(m.uncheckedPrediction, QList<bool>{false});
    QCOMPARE(m.uncheckedDelayedBranch, (QList<bool>{false, false}));
    QCOMPARE(ifRow(m), QString("sub|beq|add|or|||||"));
}

// Clearing reports the stop twice, empties the model and zeroes the
// counters, but keeps the column count, the options and the label count.
void TestModelDriver::clearTable()
{
    // The label takes no slot. Two instructions and one load stall make 3 entries and 8 columns.
    const auto r = runProgram({"L:", "lw R1 0(R2)", "add R3 R1 R4"}, "fwd");
    RecordingModel &m = r->model;
    QCOMPARE(m.maxCycle, 8);
    QCOMPARE(m.labelcount, 1);
    const int stopped = m.stoppedCount;

    m.ClearTable();
    QCOMPARE(m.stoppedCount, stopped + 2);
    QCOMPARE(m.maxCycle, 8);
    QCOMPARE(m.count, 0);
    QCOMPARE(m.numValidInstructions, 0);
    QCOMPARE(m.abCycle, 0);
    QCOMPARE(m.tmpCycle, 0);
    QVERIFY(!m.totakebranch);
    QVERIFY(!m.timerON);
    QVERIFY(m.forwarding);
    QCOMPARE(m.labelcount, 1);
    // Goes over the whole fixed table and not just the first maxCycle columns, so leftovers beyond
    // the last run would show. A cleared cell is opaque blue, not colourless.
    for (int s = 0; s < Bounds::Stages; ++s)
        for (int c = 0; c < Bounds::Cycles; ++c) {
            QVERIFY(m.Abstract_Pipelining_Table[s][c].isEmpty());
            QCOMPARE(m.Abstract_Pipelining_TableColor[s][c].rgba(), qRgba(0, 0, 255, 255));
        }
    for (int row = 0; row < Bounds::Records; ++row)
        for (int c = 0; c < Bounds::RecordColumns; ++c)
            QVERIFY(m.instr_abstract_table[row][c].isEmpty());
    for (int row = 0; row < Bounds::Labels; ++row)
        for (int c = 0; c < Bounds::LabelColumns; ++c)
            QVERIFY(m.label_table[row][c].isEmpty());
}

// A run started before any document was handed over reads no lines.
void TestModelDriver::runWithoutDocument()
{
    {
        // Each block has a fresh model, so that each slot is tried as the first call that starts a
        // run.
        RecordingModel m;
        m.SetForwarding(2);
        QCOMPARE(m.maxCycle, 1);
        QCOMPARE(m.numValidInstructions, 0);
        QCOMPARE(m.invalidLines, QList<int>{});
    }
    {
        RecordingModel m;
        // Five lines are announced but there is no document to read them from, so none is read and
        // none is reported invalid.
        m.SetNumberOfLines(5);
        QCOMPARE(m.maxCycle, 1);
        QCOMPARE(m.numValidInstructions, 0);
        QCOMPARE(m.invalidLines, QList<int>{});
        m.UpdateFontSize(10);
        QCOMPARE(m.maxCycle, 1);
    }
    {
        RecordingModel m;
        // Starting the animation directly must cope with the missing document as well and leave
        // the first cell empty.
        m.StartAnimation();
        QCOMPARE(m.maxCycle, 1);
        QCOMPARE(m.tmpCycle, 0);
        QCOMPARE(m.Abstract_Pipelining_Table[0][0], QString());
    }
    // An empty program likewise gives one column.
    const auto r = runProgram({""}, "fwd+pred");
    QCOMPARE(r->model.maxCycle, 1);
}

// Pass 1 reads the number of lines it was told, never past the document.
void TestModelDriver::lineCountAgainstDocument()
{
    QTextDocument doc;
    doc.setPlainText("add R1 R2 R3\nsub R4 R5 R6\nbogus x y z w");
    RecordingModel m;
    m.SetContentString(&doc);
    // Only the add is read: one entry, 6 columns. The bogus third line lies past the count and is
    // not reported.
    m.SetNumberOfLines(1);
    QCOMPARE(m.numValidInstructions, 1);
    QCOMPARE(m.maxCycle, 6);
    QCOMPARE(m.invalidLines, QList<int>{});

    // 500 is far more than the three lines present, so reading stops at the document's end. The
    // invalid line is reported by its index from 0, here 2, and takes no record.
    m.SetNumberOfLines(500);
    QCOMPARE(m.numValidInstructions, 2);
    QCOMPARE(m.maxCycle, 7);
    QCOMPARE(m.invalidLines, QList<int>{2});
    const QString broken = invariantProblems(m);
    QVERIFY2(broken.isEmpty(), qPrintable(broken));
}

void TestModelDriver::bounds_data()
{
    QTest::addColumn<QStringList>("program");
    QTest::addColumn<QString>("options");
    QTest::addColumn<int>("records");

    // Each load needs the R1 of the one before, so stalls pile up while 150 lines press on the 100
    // records.
    QStringList loads;
    for (int i = 0; i < 150; ++i)
        loads << "lw R1 0(R1)";
    QTest::newRow("150 dependent loads, forwarding and prediction") << loads << "fwd+pred" << 100;
    QTest::newRow("150 dependent loads, delayed") << loads << "delay" << 100;

    // Groups of three: a label, a beq back to it and a jr. For i = 3, 4, 5 these are L3:, beq R1
    // R1 L3 and jr R1. The beq is always taken, so only the cycle limit ends the run.
    QStringList branches;
    for (int i = 0; i < 150; ++i)
        branches << (i % 3 == 0   ? QString("L%1:").arg(i)
                     : i % 3 == 1 ? QString("beq R1 R1 L%1").arg(i - 1)
                                  : QString("jr R1"));
    QTest::newRow("150 lines of backward branches") << branches << "pred" << 100;

    // Labels count as records, and 120 of them already exceed the 100 expected; the jump stands
    // behind them all.
    QStringList labels;
    for (int i = 0; i < 120; ++i)
        labels << QString("L%1:").arg(i);
    labels << "j L119";
    QTest::newRow("labels only, then a jump") << labels << "fwd" << 100;

    // One word of 20000 characters, used as a whole line, as a branch target and as a jump target.
    // Four of the eight lines are expected to count as records.
    const QString huge(20000, QLatin1Char('x'));
    QTest::newRow("long lines") << QStringList{huge,
                                               "add " + QString(5000, ','),
                                               "lw R1 " + QString(3000, '(') + "R2",
                                               "lw R1 4(" + QString(3000, ')'),
                                               QString(10000, ':'),
                                               "beq R1 R1 " + huge,
                                               "add R1 R2 R3",
                                               "j " + huge}
                                << "fwd+delay" << 4;
    // Blank lines, unbalanced brackets, a letter outside ASCII, bare mnemonics and comments: 6 of
    // the 14 lines are expected to count as records.
    QTest::newRow("odd characters") << QStringList{"\t\t\t",
                                                   "((()))",
                                                   "lw ) (",
                                                   "lw R1 )(",
                                                   "lw R1 ((R2",
                                                   "R1 R2 R3 R4 R5 R6",
                                                   QString::fromUtf8("add R\xc3\xa9 R\xc3\xa9 R\xc3\xa9"),
                                                   "_",
                                                   "nop",
                                                   "NOP",
                                                   "jr",
                                                   "beq _ _ _",
                                                   "# ### #",
                                                   "#add R1 R2 R3"}
                                    << "pred" << 6;
}

// Whatever the input, nothing is written outside the tables or past the last
// column, and the run stays within its record limit.
void TestModelDriver::bounds()
{
    QFETCH(QStringList, program);
    QFETCH(QString, options);
    QFETCH(int, records);

    const auto r = runProgram(program, options);
    const RecordingModel &m = r->model;
    // The record count is compared exactly, while the column count below only has a ceiling.
    QCOMPARE(m.numValidInstructions, records);
    QVERIFY2(m.maxCycle <= 40, qPrintable(QString("%1 columns").arg(m.maxCycle)));
    const QString broken = invariantProblems(m);
    QVERIFY2(broken.isEmpty(), qPrintable(broken));
}

// Programs built from a small vocabulary at random (fixed seed), to reach
// combinations no table above spells out.
void TestModelDriver::randomPrograms()
{
    // Holds whole words as well as broken pieces such as "4(R2", so that valid and invalid lines
    // both come up.
    const QStringList words{"add",   "sub",  "addi", "lui", "lw",  "sw",  "beq", "bne", "j",
                            "jal",   "jr",   "nop",  "_",   "L1:", "L2:", "R1",  "R2",  "R3",
                            "0(R1)", "4(R2", "(R3)", "L1",  "L2",  "M",   "#",   ",",   "x"};
    // All draws come from this one generator in a fixed order, so an added, removed or moved draw
    // changes every program after it.
    QRandomGenerator rng(20240601u);
    for (int program = 0; program < 400; ++program) {
        QStringList lines;
        // bounded() leaves out its limit. Every tenth program has up to 129 lines and can pass the
        // 100 records; the others have 0 to 13.
        const int n = int(rng.bounded(program % 10 == 0 ? 130 : 14));
        for (int l = 0; l < n; ++l) {
            QStringList tokens;
            // 0 to 5 words; 0 gives an empty line.
            const int k = int(rng.bounded(6));
            for (int t = 0; t < k; ++t)
                tokens << words.at(int(rng.bounded(int(words.size()))));
            lines << tokens.join(rng.bounded(4) == 0 ? QStringLiteral("\t") : QStringLiteral(" "));
        }
        RunOptions o;
        o.forwarding = rng.bounded(2) == 1;
        // One draw for three modes, so prediction and delayed branch are never on together, as the
        // slots also ensure.
        const int branchMode = int(rng.bounded(3));
        o.branchPrediction = branchMode == 1;
        o.delayedBranch = branchMode == 2;
        const auto r = runProgram(lines, o);
        const QString broken = invariantProblems(r->model);
        // No expected grid exists for a random program, so only the invariants are checked. The
        // message prints the whole program, so a failure can be replayed on its own.
        QVERIFY2(broken.isEmpty(),
                 qPrintable(QString("program %1:\n%2\n%3").arg(program).arg(lines.join('\n'), broken)));
        QVERIFY2(r->model.maxCycle <= 40,
                 qPrintable(QString("program %1: %2 columns").arg(program).arg(r->model.maxCycle)));
    }
}

QTEST_GUILESS_MAIN(TestModelDriver)
#include "tst_model_driver.moc"
