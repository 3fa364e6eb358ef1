// Explanations: the sentence told for each kind of cause, and the statistics
// line.
#include "explanation.h"

#include <QtTest>

Q_DECLARE_METATYPE(CellCause)
Q_DECLARE_METATYPE(RunStatistics)

class TestModelExplain : public QObject
{
    Q_OBJECT
private slots:
    void sentences_data();
    void sentences();
    void statisticsLine_data();
    void statisticsLine();
};

namespace {
CellCause cause(CauseKind kind, int stage, const QString &op, const QString &reg = QString(),
                const QString &other = QString(), int otherLine = -1, int otherStage = -1)
{
    CellCause c;
    c.kind = kind;
    c.stage = stage;
    c.op = op;
    c.reg = reg;
    c.other = other;
    c.otherLine = otherLine;
    c.otherStage = otherStage;
    return c;
}
} // namespace

void TestModelExplain::sentences_data()
{
    QTest::addColumn<CellCause>("cause");
    QTest::addColumn<QString>("sentence");

    QTest::newRow("empty cell") << CellCause() << QString();
    QTest::newRow("issued") << cause(CauseKind::Issued, 2, "add") << "add is in EX, issued normally";
    // Lines are told from 1, as the gutter shows them; the model keeps them from 0.
    QTest::newRow("load in MEM") << cause(
        CauseKind::DataStall, 1, "add", "$t0", "lw", 1,
        3) << "add waits in ID: it reads $t0, which lw (line 2) loads and is still in MEM";
    QTest::newRow("arithmetic in WB") << cause(CauseKind::DataStall, 1, "sw", "R1", "add", 0, 4)
                                      << "sw waits in ID: it reads R1, which add (line 1) computes and is "
                                         "still in WB";
    QTest::newRow("lui loads") << cause(
        CauseKind::DataStall, 1, "addi", "R5", "lui", 6,
        3) << "addi waits in ID: it reads R5, which lui (line 7) loads and is still in MEM";
    QTest::newRow("branch") << cause(CauseKind::BranchStall, 1, "beq", "R1", "add", 0, 3)
                            << "beq waits in ID, where it compares R1: add (line 1) computes it and is still "
                               "in MEM";
    QTest::newRow("jr, producer gone")
        << cause(CauseKind::BranchStall, 1, "jr", "R31", "lw", 0, -1)
        << "jr waits in ID, where it needs R31: lw (line 1) loads it and has only just written it back";
    QTest::newRow("held behind") << cause(CauseKind::HeldBehind, 0, "sub", QString(), "add", 1, 1)
                                 << "sub waits in IF: add (line 2) still holds ID";
    QTest::newRow("held behind a bubble") << cause(CauseKind::HeldBehind, 1, "or", QString(), "NOP", -1, 2)
                                          << "or waits in ID: NOP still holds EX";
    QTest::newRow("forwarded") << cause(CauseKind::Forwarded, 2, "sub", "$t2", "add", 2, 3)
                               << "sub gets $t2 forwarded from add (line 3) in MEM";
    CellCause heldForward = cause(CauseKind::Forwarded, 1, "bne", "R1", "lw", 0, 4);
    heldForward.held = true;
    QTest::newRow("forwarded while held")
        << heldForward << "bne waits in ID and gets R1 forwarded from lw (line 1) in WB";
    QTest::newRow("forward source, load") << cause(CauseKind::ForwardSource, 3, "lw", "R1", "add", 1)
                                          << "lw loads R1 here and forwards it to add (line 2)";
    QTest::newRow("forward source, arithmetic") << cause(CauseKind::ForwardSource, 2, "add", "R1", "beq", 1)
                                                << "add computes R1 here and forwards it to beq (line 2)";
    QTest::newRow("flushed") << cause(CauseKind::Flushed, 1, "lw", QString(), "beq", 4)
                             << "lw was fetched behind the taken beq (line 5) and is flushed";
    QTest::newRow("predicted") << cause(CauseKind::Predicted, 2, "add", QString(), "bne", 1)
                               << "add was fetched on the predicted path behind bne (line 2); the branch is "
                                  "taken, so add is discarded";
    QTest::newRow("delay slot") << cause(CauseKind::DelaySlot, 0, "NOP", QString(), "beq", 1)
                                << "NOP fills the delay slot of beq (line 2)";
    QTest::newRow("prediction bubble") << cause(CauseKind::PredictionBubble, 4, "NOP", QString(), "beq", 1)
                                       << "NOP is the bubble that follows the mispredicted beq (line 2)";
    CellCause nopLine = cause(CauseKind::ProgramNop, 2, "nop");
    nopLine.line = 3;
    QTest::newRow("nop line") << nopLine << "nop (line 4) is a no-operation written in the program";
    QTest::newRow("end slot")
        << cause(CauseKind::EndSlot, 0, "_", QString(), "beq", 9)
        << "_ is the empty fetch slot behind the taken beq (line 10), at the end of the "
           "program";
}

void TestModelExplain::sentences()
{
    QFETCH(CellCause, cause);
    QFETCH(QString, sentence);
    QCOMPARE(describeCause(cause), sentence);
}

void TestModelExplain::statisticsLine_data()
{
    QTest::addColumn<RunStatistics>("stats");
    QTest::addColumn<QString>("line");
    RunStatistics s;
    s.cycles = 14;
    s.instructions = 9;
    s.stallCycles = 3;
    s.forwarded = 2;
    s.flushed = 1;
    s.bubbles = 1;
    QTest::newRow("rounded CPI") << s
                                 << "Cycles: 14   Instructions: 9   CPI: 1.56   Stall cycles: 3   "
                                    "Forwarded operands: 2   Flushed: 1   Bubbles: 1";
    RunStatistics none;
    QTest::newRow("no instruction: CPI 0") << none
                                           << "Cycles: 0   Instructions: 0   CPI: 0.00   Stall cycles: "
                                              "0   Forwarded operands: 0   Flushed: 0   Bubbles: 0";
    RunStatistics loop;
    loop.cycles = 30;
    loop.instructions = 26;
    QTest::newRow("loop") << loop
                          << "Cycles: 30   Instructions: 26   CPI: 1.15   Stall cycles: 0   "
                             "Forwarded operands: 0   Flushed: 0   Bubbles: 0";
}

void TestModelExplain::statisticsLine()
{
    QFETCH(RunStatistics, stats);
    QFETCH(QString, line);
    QCOMPARE(::statisticsLine(stats), line);
}

QTEST_GUILESS_MAIN(TestModelExplain)
#include "tst_model_explain.moc"
