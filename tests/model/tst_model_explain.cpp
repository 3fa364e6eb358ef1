// Explanations: the sentence told for each kind of cause, the cause the
// scheduler records for the cell that shows it, and the run's statistics
// against what the table shows.
#include "explanation.h"
#include "modelgrid.h"

#include <QJsonDocument>
#include <QtTest>

// Checks three things a pipeline model offers besides its table: the cause kept for a cell, the
// sentence made from that cause, and the statistics of a run. Some tests hand built causes and
// figures straight to the formatting functions; the others run a short program through runProgram
// and query the resulting model by stage and column, both counted from 0. Statistics are compared
// with figures written in the rows and with a separate count read off the finished table, so the
// two cannot drift apart unnoticed. The last test fixes which data survive StopAnimation,
// ClearTable and a further run.
Q_DECLARE_METATYPE(CellCause)
using namespace modeltest;
// Test columns hold their values by metatype, so a type used in addColumn is declared first, at
// global scope as the macro demands.
Q_DECLARE_METATYPE(RunStatistics)

class TestModelExplain : public QObject
{
    Q_OBJECT
private slots:
    // QtTest finds the rows of a test through the slot of the same name with _data appended, so
    // the two must be renamed together and both stay private slots.
    void sentences_data();
    void sentences();
    void statisticsLine_data();
    void statisticsLine();
    // QtTest calls a slot of this name once, before the first test function, so it covers all the
    // runs below.
    void initTestCase() { modeltest::quietTrace(); }
    void recorded_data();
    void recorded();
    void statistics_data();
    void statistics();
    void truncated_data();
    void truncated();
    void revealedColumns_data();
    void revealedColumns();
    void revealedLine_data();
    void revealedLine();
    void keptUntilCleared();
};

namespace {
// Builds a cause from the fields most rows need. An otherLine of -1 means that no program line is
// told, and an otherStage of -1 that the other entry is in no stage any more. The fields held and
// line are not parameters: rows that need them set them on the returned value.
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

    // A default cause belongs to a cell with nothing in it, and its sentence is empty rather than
    // some placeholder.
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
    // The stage is -1 here: the lw has left WB while the jr still waits, so the sentence cannot
    // name a stage and says that the value was only just written back.
    QTest::newRow("jr, producer gone")
        << cause(CauseKind::BranchStall, 1, "jr", "R31", "lw", 0, -1)
        << "jr waits in ID, where it needs R31: lw (line 1) loads it and has only just written it back";
    QTest::newRow("held behind") << cause(CauseKind::HeldBehind, 0, "sub", QString(), "add", 1, 1)
                                 << "sub waits in IF: add (line 2) still holds ID";
    // This bubble has no program line, so otherLine stays -1 and the sentence leaves out the
    // bracketed line number.
    QTest::newRow("held behind a bubble") << cause(CauseKind::HeldBehind, 1, "or", QString(), "NOP", -1, 2)
                                          << "or waits in ID: NOP still holds EX";
    QTest::newRow("forwarded") << cause(CauseKind::Forwarded, 2, "sub", "$t2", "add", 2, 3)
                               << "sub gets $t2 forwarded from add (line 3) in MEM";
    // The held flag changes the sentence of a forwarded cause: the bne receives its operand in ID
    // while it is kept there, so both facts are told at once.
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
    // The second argument of QFETCH must equal the column name. The local it declares hides the
    // helper function cause in this scope.
    QFETCH(CellCause, cause);
    QFETCH(QString, sentence);
    QCOMPARE(describeCause(cause), sentence);
}

void TestModelExplain::statisticsLine_data()
{
    QTest::addColumn<RunStatistics>("stats");
    QTest::addColumn<QString>("line");
    // CPI is cycles divided by instructions, with two decimals: 14 / 9 = 1.555..., shown as 1.56,
    // so the row catches truncation in place of rounding.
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
    // With no instructions the division has no meaning; the line must show 0.00 instead of
    // dividing by zero.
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
    // Same figures as the row before, 30 / 26 = 1.15, with the flag set: the note goes behind the
    // cycle count and nothing else in the line changes.
    loop.truncated = true;
    QTest::newRow("loop cut at the cycle limit")
        << loop
        << "Cycles: 30 (stopped at the cycle limit)   Instructions: 26   CPI: 1.15   Stall cycles: 0   "
           "Forwarded operands: 0   Flushed: 0   Bubbles: 0";
}

void TestModelExplain::statisticsLine()
{
    QFETCH(RunStatistics, stats);
    QFETCH(QString, line);
    // The leading :: is needed because the slot of the same name hides the free function inside
    // this class.
    QCOMPARE(::statisticsLine(stats), line);
}

// For each kind of cause, a small program and the cell that shows it: the
// recorded fields (as the command line gives them) and the sentence.
void TestModelExplain::recorded_data()
{
    QTest::addColumn<QStringList>("program");
    QTest::addColumn<QString>("options");
    QTest::addColumn<int>("stage");
    QTest::addColumn<int>("cycle"); // column index, from 0
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("sentence");

    // Without options, lw is in IF to WB in columns 0 to 4. The add enters ID in column 2 and
    // stays there through column 4, where lw writes R1 back, then reaches EX in column 5. The sub
    // is kept in IF over columns 2 to 4. The stage and cycle pairs of the loadUse rows follow from
    // this.
    const QStringList loadUse{"lw R1 0(R2)", "add R3 R1 R4", "sub R5 R6 R7"};
    const QStringList aluUse{"add R1 R2 R3", "sub R4 R1 R5", "and R6 R4 R7"};
    // The beq needs R1 already in ID, where it compares, so it waits for the add there and not in
    // EX.
    const QStringList aluBranch{"add R1 R2 R3", "beq R1 R6 L", "L:", "or R4 R5 R6"};
    // The branch compares R1 with itself and is therefore taken. It is in ID in column 2 while add
    // is fetched behind it; without options the target or is fetched in column 3.
    const QStringList taken{"sub R4 R5 R6", "beq R1 R1 L1", "add R7 R8 R9", "L1:", "or R10 R11 R12"};

    QTest::newRow("issued") << loadUse << "" << 2 << 2 << R"({"kind":"issued"})"
                            << "lw is in EX, issued normally";
    QTest::newRow("data stall, load in MEM")
        << loadUse << "" << 1 << 3 << R"({"kind":"data-stall","line":1,"register":"R1","stage":"MEM"})"
        << "add waits in ID: it reads R1, which lw (line 1) loads and is still in MEM";
    QTest::newRow("data stall, load in WB")
        << loadUse << "" << 1 << 4 << R"({"kind":"data-stall","line":1,"register":"R1","stage":"WB"})"
        << "add waits in ID: it reads R1, which lw (line 1) loads and is still in WB";
    QTest::newRow("held in IF behind the stall")
        << loadUse << "" << 0 << 3 << R"({"kind":"held","line":2,"stage":"ID"})"
        << "sub waits in IF: add (line 2) still holds ID";
    QTest::newRow("branch stall")
        << aluBranch << "" << 1 << 3 << R"({"kind":"branch-stall","line":1,"register":"R1","stage":"MEM"})"
        << "beq waits in ID, where it compares R1: add (line 1) computes it and is still in MEM";
    // The lw is in WB in column 4 and gone in column 5, yet the jr is still in ID. That is why the
    // expected JSON has no "stage" member.
    QTest::newRow("jr stall, producer gone")
        << QStringList{"lw R1 0(R2)", "jr R1"} << "" << 1 << 5
        << R"({"kind":"branch-stall","line":1,"register":"R1"})"
        << "jr waits in ID, where it needs R1: lw (line 1) loads it and has only just written it back";
    // Forwarding shortens the wait by one column: add is in ID in columns 2 and 3 and in EX in
    // column 4, while lw is in WB.
    QTest::newRow("forwarded from a load")
        << loadUse << "fwd" << 2 << 4 << R"({"kind":"forwarded","line":1,"register":"R1","stage":"WB"})"
        << "add gets R1 forwarded from lw (line 1) in WB";
    QTest::newRow("forward source, load")
        << loadUse << "fwd" << 3 << 3 << R"({"kind":"forward-source","line":2,"register":"R1"})"
        << "lw loads R1 here and forwards it to add (line 2)";
    QTest::newRow("forward source, arithmetic")
        << aluUse << "fwd" << 2 << 2 << R"({"kind":"forward-source","line":2,"register":"R1"})"
        << "add computes R1 here and forwards it to sub (line 2)";
    // The sub in EX both receives R1 and produces R4 for the and. The JSON tells the received
    // operand alone; the result passed on appears in the sentence.
    QTest::newRow("forwarded and passed on")
        << aluUse << "fwd" << 2 << 3 << R"({"kind":"forwarded","line":1,"register":"R1","stage":"MEM"})"
        << "sub gets R1 forwarded from add (line 1) in MEM; it computes R4 here and forwards it to and (line "
           "3)";
    // The beq enters ID in column 2 and is still there in column 3, when the add reaches MEM and
    // can hand R1 over; hence "waits" and "gets" in one sentence.
    QTest::newRow("forwarded to a branch held in ID")
        << aluBranch << "fwd" << 1 << 3 << R"({"kind":"forwarded","line":1,"register":"R1","stage":"MEM"})"
        << "beq waits in ID and gets R1 forwarded from add (line 1) in MEM";
    QTest::newRow("flushed") << taken << "" << 2 << 4 << R"({"kind":"flushed","line":2})"
                             << "add was fetched behind the taken beq (line 2) and is flushed";
    // written before the branch was decided, in the normal colour
    QTest::newRow("flushed, its fetch") << taken << "" << 0 << 2 << R"({"kind":"flushed","line":2})"
                                        << "add was fetched behind the taken beq (line 2) and is flushed";
    // With prediction the discarded add goes on through the stages: fetched in column 2, it is in
    // MEM in column 5. Its kind differs from the flushed one of the run without options.
    QTest::newRow("predicted") << taken << "pred" << 3 << 5 << R"({"kind":"predicted","line":2})"
                               << "add was fetched on the predicted path behind beq (line 2); the branch is "
                                  "taken, so add is discarded";
    // The column after the wrongly predicted fetch holds a bubble in IF, so the target or is
    // fetched in column 4, one later than without prediction.
    QTest::newRow("bubble behind a prediction")
        << taken << "pred" << 0 << 3 << R"({"kind":"prediction-bubble","line":2})"
        << "NOP is the bubble that follows the mispredicted beq (line 2)";
    QTest::newRow("delay slot") << taken << "delay" << 2 << 4 << R"({"kind":"delay-slot","line":2})"
                                << "NOP fills the delay slot of beq (line 2)";
    // The beq waits for R1 in ID in columns 2 to 4, so the NOP behind it is kept in IF. For such a
    // cell the hold is told, not that the NOP fills a delay slot.
    QTest::newRow("delay slot held behind its branch")
        << QStringList{"add R1 R2 R3", "beq R1 R1 L", "sub R4 R5 R6", "L:", "or R7 R8 R9"} << "delay" << 0
        << 3 << R"({"kind":"held","line":2,"stage":"ID"})"
        << "NOP waits in IF: beq (line 2) still holds ID";
    QTest::newRow("nop line") << QStringList{"add R1 R2 R3", "nop", "sub R4 R5 R6"} << "" << 2 << 3
                              << R"({"kind":"nop-line"})"
                              << "nop (line 2) is a no-operation written in the program";
    // A nop written in the program and also fetched behind a taken branch has two possible causes;
    // the flush takes precedence over the nop line.
    QTest::newRow("nop line on the wrong path")
        << QStringList{"beq R1 R1 L", "nop", "add R2 R3 R4", "L:", "sub R5 R6 R7"} << "" << 1 << 2
        << R"({"kind":"flushed","line":1})"
        << "nop was fetched behind the taken beq (line 1) and is flushed";
    // No line follows the beq, so nothing can be fetched behind it in column 2. The slot is shown
    // as "_" and gets a cause of its own.
    QTest::newRow("end slot") << QStringList{"L:", "or R5 R6 R7", "beq R1 R1 L"} << "" << 0 << 2
                              << R"({"kind":"end-slot","line":3})"
                              << "_ is the empty fetch slot behind the taken beq (line 3), at the end of the "
                                 "program";
    QTest::newRow("empty cell") << loadUse << "" << 0 << 7 << R"({"kind":"none"})" << QString();
    // A stage and column beyond the table must give the same empty answer as an empty cell, for
    // the text as well as the cause.
    QTest::newRow("outside the table") << loadUse << "" << 5 << 200 << R"({"kind":"none"})" << QString();
}

void TestModelExplain::recorded()
{
    QFETCH(QStringList, program);
    QFETCH(QString, options);
    QFETCH(int, stage);
    QFETCH(int, cycle);
    QFETCH(QString, fields);
    QFETCH(QString, sentence);
    const auto r = runProgram(program, options);
    const CellCause c = r->model.cellCause(stage, cycle);
    // QJsonObject keeps its keys sorted, so the compact text has a fixed order and can be compared
    // as a string: kind, line, register, stage. Lines in it are told from 1.
    QCOMPARE(QString::fromUtf8(QJsonDocument(causeToJson(c)).toJson(QJsonDocument::Compact)), fields);
    QCOMPARE(describeCause(c), sentence);
    // The entry named in the cause must be the one shown in that cell; for an empty cell both are
    // empty.
    QCOMPARE(c.op, r->model.cellText(stage, cycle));
}

namespace {
// Ignores case because a bubble is written "NOP" while a line of the program may say "nop"; both
// count as bubbles.
bool isNop(const QString &text)
{
    return text.compare(QLatin1String("NOP"), Qt::CaseInsensitive) == 0;
}

// The statistics as a reader of the finished table counts them, from texts,
// colours and the rows the cells stand for. Forwarded operands are not
// readable from colours alone (a result cell may also receive), so they are
// checked against the expectation only.
RunStatistics readOffTable(const PipelineModel &m, int columns = Bounds::Cycles)
{
    RunStatistics s;
    const QColor orange(255, 140, 0), purple(153, 50, 204);
    for (int c = 0; c < columns; ++c) {
        // Columns run upwards, so the last one holding any text wins: the count is its index plus
        // one, and 0 for an empty table.
        for (int st = 0; st < Bounds::Stages; ++st)
            if (!m.cellText(st, c).isEmpty())
                s.cycles = c + 1;
        const QString wb = m.cellText(4, c);
        if (!wb.isEmpty()) {
            const QColor colour = m.cellColor(4, c);
            // The colour test is separate from this one: a nop in a flush colour adds to both
            // bubbles and flushed. The "_" slot is neither a bubble nor an instruction.
            if (isNop(wb))
                ++s.bubbles;
            if (colour == orange || colour == purple)
                ++s.flushed;
            else if (!isNop(wb) && wb != QLatin1String("_"))
                ++s.instructions;
        }
        // held in ID: the same placement was in ID the cycle before
        const QString id = m.cellText(1, c);
        // Comparing placements and not texts matters: two add instructions in a row show the same
        // text in ID without any stall. Three columns in ID count as two stall cycles. The check
        // on c keeps the look back inside the table.
        if (!id.isEmpty() && c > 0 && m.cellPlacement(1, c) == m.cellPlacement(1, c - 1))
            ++s.stallCycles;
    }
    return s;
}
} // namespace

void TestModelExplain::statistics_data()
{
    QTest::addColumn<QStringList>("program");
    QTest::addColumn<QString>("options");
    // cycles, instructions, stall cycles, forwarded, flushed, bubbles
    QTest::addColumn<QList<int>>("expected");

    const QStringList loadUse{"lw R1 0(R2)", "add R3 R1 R4", "sub R5 R6 R7"};
    const QStringList taken{"sub R4 R5 R6", "beq R1 R1 L1", "add R7 R8 R9", "L1:", "or R10 R11 R12"};
    QTest::newRow("empty program") << QStringList{} << "" << QList<int>{0, 0, 0, 0, 0, 0};
    QTest::newRow("labels only") << QStringList{"L:", "M:"} << "" << QList<int>{0, 0, 0, 0, 0, 0};
    // Without stalls a run takes its number of entries plus four cycles, as the last entry still
    // has to pass from IF to WB: 1 + 4 = 5. Stall cycles come on top, as in the load-use row: 3 +
    // 4 + 2 = 9.
    QTest::newRow("one instruction") << QStringList{"add R1 R2 R3"} << "" << QList<int>{5, 1, 0, 0, 0, 0};
    QTest::newRow("load-use") << loadUse << "" << QList<int>{9, 3, 2, 0, 0, 0};
    QTest::newRow("load-use, forwarding") << loadUse << "fwd" << QList<int>{8, 3, 1, 1, 0, 0};
    QTest::newRow("chain, forwarding") << QStringList{"add R1 R2 R3", "sub R4 R1 R5", "and R6 R4 R7"} << "fwd"
                                       << QList<int>{7, 3, 0, 2, 0, 0};
    // The add behind the jr is not counted: two instructions, three stall cycles and four to
    // finish give 9.
    QTest::newRow("load and jr") << QStringList{"lw R1 0(R2)", "jr R1", "add R2 R3 R4"} << ""
                                 << QList<int>{9, 2, 3, 0, 0, 0};
    QTest::newRow("load and jr, forwarding")
        << QStringList{"lw R1 0(R2)", "jr R1"} << "fwd" << QList<int>{8, 2, 2, 1, 0, 0};
    QTest::newRow("taken branch") << taken << "" << QList<int>{8, 3, 0, 0, 1, 0};
    // Five entries reach WB: three instructions, the discarded add and the bubble, so 5 + 4 = 9
    // cycles.
    QTest::newRow("taken branch, predicted") << taken << "pred" << QList<int>{9, 3, 0, 0, 1, 1};
    QTest::newRow("taken branch, delayed") << taken << "delay" << QList<int>{8, 3, 0, 0, 0, 1};
    QTest::newRow("untaken branch, delayed")
        << QStringList{"beq R1 R2 L", "add R3 R4 R5", "L:", "or R6 R7 R8"} << "delay"
        << QList<int>{8, 3, 0, 0, 0, 1};
    // The NOP is held in IF while the beq waits, but stall cycles are counted in ID alone, so the
    // wait adds 2 and not 4.
    QTest::newRow("stall before a delay slot")
        << QStringList{"add R1 R2 R3", "beq R1 R1 L", "sub R4 R5 R6", "L:", "or R7 R8 R9"} << "delay"
        << QList<int>{10, 3, 2, 0, 0, 1};
    QTest::newRow("nop line") << QStringList{"add R1 R2 R3", "nop", "sub R4 R5 R6"} << ""
                              << QList<int>{7, 2, 0, 0, 0, 1};
    // A round is or, beq and the empty "_" slot. Nine rounds make 27 entries, hence 27 + 4 = 31
    // cycles, and 18 instructions because the slots do not count.
    QTest::newRow("branch at the end, looping")
        << QStringList{"L:", "or R5 R6 R7", "beq R1 R1 L"} << "" << QList<int>{31, 18, 0, 0, 0, 0};
    QTest::newRow("endless jump") << QStringList{"L:", "j L"} << "" << QList<int>{30, 26, 0, 0, 0, 0};
}

void TestModelExplain::statistics()
{
    QFETCH(QStringList, program);
    QFETCH(QString, options);
    QFETCH(QList<int>, expected);
    const auto r = runProgram(program, options);
    const RunStatistics s = r->model.statistics();
    const QList<int> got{s.cycles, s.instructions, s.stallCycles, s.forwarded, s.flushed, s.bubbles};
    QCOMPARE(got, expected);
    RunStatistics read = readOffTable(r->model);
    // Copied from the model, since the reading leaves it out; the figure itself is covered by the
    // expected list above and the causes below.
    read.forwarded = s.forwarded;
    // nor can a table tell whether more was to come (see truncated())
    read.truncated = s.truncated;
    QCOMPARE(read, s);
    // every forwarded operand is told in the cell that receives it
    int told = 0;
    // A cell adds at most 1 to this sum. A new row in which one cell receives two forwarded
    // operands would therefore count 1 for that cell.
    for (int st = 0; st < Bounds::Stages; ++st)
        for (int c = 0; c < Bounds::Cycles; ++c)
            told += r->model.cellCause(st, c).kind == CauseKind::Forwarded;
    QCOMPARE(told, s.forwarded);
}

// A run cut at the cycle limit says so; one that ended by itself, even at
// the limit, does not.
void TestModelExplain::truncated_data()
{
    QTest::addColumn<QStringList>("program");
    QTest::addColumn<QString>("options");
    QTest::addColumn<int>("cycles");
    QTest::addColumn<bool>("truncated");

    QStringList adds;
    // Each add uses a register of its own, as arg replaces all three %1 marks, so nothing stalls
    // and 26 entries take exactly 26 + 4 = 30 cycles.
    for (int i = 0; i < 26; ++i)
        adds << QStringLiteral("add R%1 R%1 R%1").arg(i);
    QTest::newRow("endless jump") << QStringList{"L:", "j L"} << "" << 30 << true;
    QTest::newRow("endless jump, all options") << QStringList{"L:", "j L"} << "fwd+pred" << 30 << true;
    QTest::newRow("endless branch") << QStringList{"L:", "or R5 R6 R7", "beq R1 R1 L"} << "" << 31 << true;
    QTest::newRow("endless branch, delayed")
        << QStringList{"L:", "or R5 R6 R7", "beq R1 R1 L"} << "delay" << 31 << true;
    QTest::newRow("load-use") << QStringList{"lw R1 0(R2)", "add R3 R1 R4", "sub R5 R6 R7"} << "" << 9
                              << false;
    QTest::newRow("26 instructions end at the limit") << adds << "" << 30 << false;
    // A label behind the last instruction takes no cycle, so there is nothing left to cut and the
    // run counts as complete.
    QTest::newRow("then only a label") << (adds + QStringList{"End:"}) << "" << 30 << false;
    QTest::newRow("a 27th instruction is cut") << (adds + QStringList{"sub R1 R2 R3"}) << "" << 30 << true;
    // Unlike "End:", a label spelled like a mnemonic makes the run count as cut.
    QTest::newRow("a label named like one is cut")
        << (adds + QStringList{"End:", "sub:"}) << "" << 30 << true;
    // The jr is itself the 27th instruction: 30 cycles hold just the 26 adds, so the run is
    // reported as truncated.
    QTest::newRow("jr at the limit ends it")
        << (adds + QStringList{"jr R31", "sub R1 R2 R3"}) << "" << 30 << true;
    QTest::newRow("empty") << QStringList{} << "" << 0 << false;
}

void TestModelExplain::truncated()
{
    QFETCH(QStringList, program);
    QFETCH(QString, options);
    QFETCH(int, cycles);
    QFETCH(bool, truncated);
    const auto r = runProgram(program, options);
    QCOMPARE(r->model.statistics().cycles, cycles);
    QCOMPARE(r->model.statistics().truncated, truncated);
    // The flag is followed to both outputs, the JSON member and the note in the statistics line,
    // so neither can lose it unnoticed.
    QCOMPARE(statisticsToJson(r->model.statistics()).value("truncated").toBool(), truncated);
    QCOMPARE(::statisticsLine(r->model.statistics()).contains("(stopped at the cycle limit)"), truncated);
}

// The figures of the first columns, as a reveal shows them, are what those
// columns show: checked against a reading of the table cut to them.
void TestModelExplain::revealedColumns_data()
{
    QTest::addColumn<QStringList>("program");
    QTest::addColumn<QString>("options");
    const QStringList loadUse{"lw R1 0(R2)", "add R3 R1 R4", "sub R5 R6 R7"};
    const QStringList taken{"sub R4 R5 R6", "beq R1 R1 L1", "add R7 R8 R9", "L1:", "or R10 R11 R12"};
    QTest::newRow("load-use") << loadUse << "";
    QTest::newRow("load-use, forwarding") << loadUse << "fwd";
    QTest::newRow("chain, forwarding")
        << QStringList{"add R1 R2 R3", "sub R4 R1 R5", "and R6 R4 R7"} << "fwd";
    QTest::newRow("taken branch") << taken << "";
    QTest::newRow("taken branch, predicted") << taken << "pred";
    QTest::newRow("taken branch, delayed") << taken << "delay";
    QTest::newRow("nop line") << QStringList{"add R1 R2 R3", "nop", "sub R4 R5 R6"} << "";
    QTest::newRow("endless jump") << QStringList{"L:", "j L"} << "";
}

void TestModelExplain::revealedColumns()
{
    QFETCH(QStringList, program);
    QFETCH(QString, options);
    const auto r = runProgram(program, options);
    const PipelineModel &m = r->model;
    const RunStatistics whole = m.statistics();
    // Goes over each prefix of the table, from no column at all up to and including maxCycle, so
    // that lengths past the end of a run are asked for too.
    for (int n = 0; n <= m.maxCycle; ++n) {
        const RunStatistics shown = m.statisticsOfColumns(n);
        // From the last used column on, the figures must equal those of the whole run, the
        // truncated flag included.
        if (n >= whole.cycles) {
            QCOMPARE(shown, whole);
            continue;
        }
        RunStatistics read = readOffTable(m, n);
        // The cycles of a partial view are the columns asked for, whatever the cells in them hold.
        read.cycles = n;
        for (int c = 0; c < n; ++c)
            for (int st = 0; st < Bounds::Stages; ++st)
                read.forwarded += m.cellCause(st, c).kind == CauseKind::Forwarded;
        // QVERIFY2 is used for its message: it gives the number of columns and both sets of
        // figures as readable lines.
        QVERIFY2(shown == read, qPrintable(QStringLiteral("first %1 columns: %2 against %3")
                                               .arg(n)
                                               .arg(::statisticsLine(shown), ::statisticsLine(read))));
        // A view that stops before the end of the run is not a run cut at the limit, even when the
        // whole run was, as with the endless jump.
        QVERIFY(!shown.truncated);
    }
}

void TestModelExplain::revealedLine_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("line");
    // the load-use example, 9 cycles: the add waits two cycles in ID (columns 4 and 5)
    QTest::newRow("nothing shown") << 0
                                   << "Cycles: 0 of 9   Instructions: 0   CPI: 0.00   Stall cycles: 0   "
                                      "Forwarded operands: 0   Flushed: 0   Bubbles: 0";
    // Four columns are the indices 0 to 3. The add entered ID in column 2, so column 3 is its
    // first stall, and nothing has reached WB yet.
    QTest::newRow("one stall shown") << 4
                                     << "Cycles: 4 of 9   Instructions: 0   CPI: 0.00   Stall cycles: 1   "
                                        "Forwarded operands: 0   Flushed: 0   Bubbles: 0";
    // The lw reached WB in column index 4 and the add has not, so the CPI is 6 / 1 = 6.00 although
    // the finished run comes to 3.00.
    QTest::newRow("the lw through WB") << 6
                                       << "Cycles: 6 of 9   Instructions: 1   CPI: 6.00   Stall cycles: 2   "
                                          "Forwarded operands: 0   Flushed: 0   Bubbles: 0";
    const QString whole = "Cycles: 9   Instructions: 3   CPI: 3.00   Stall cycles: 2   "
                          "Forwarded operands: 0   Flushed: 0   Bubbles: 0";
    // Once all nine cycles are shown the "of 9" disappears, and an empty column behind them does
    // not count as a tenth cycle.
    QTest::newRow("the last entry's WB") << 9 << whole;
    QTest::newRow("the empty column after it") << 10 << whole;
}

void TestModelExplain::revealedLine()
{
    QFETCH(int, columns);
    QFETCH(QString, line);
    const auto r = runProgram({"lw R1 0(R2)", "add R3 R1 R4", "sub R5 R6 R7"}, "");
    // The second argument is the whole run, from which the line takes the total behind "of".
    QCOMPARE(::statisticsLine(r->model.statisticsOfColumns(columns), r->model.statistics()), line);
}

// The statistics outlive the end of the reveal, which empties the tables;
// the next run or a clearing resets them.
void TestModelExplain::keptUntilCleared()
{
    const auto r = runProgram({"lw R1 0(R2)", "add R3 R1 R4"}, "");
    const RunStatistics s = r->model.statistics();
    QCOMPARE(s.cycles, 8);
    QVERIFY(r->model.cellCause(1, 3).kind == CauseKind::DataStall);
    const RunStatistics firstFour = r->model.statisticsOfColumns(4);
    QCOMPARE(firstFour.stallCycles, 1);
    // This empties the cells but not the figures, so the counts per column cannot be recounted
    // from the table afterwards; the model has to keep them.
    r->model.StopAnimation();
    QVERIFY(r->model.statistics() == s);
    // a view that steps back after the end still has the figures of its columns
    QVERIFY(r->model.statisticsOfColumns(4) == firstFour);
    QVERIFY(r->model.cellCause(1, 3).kind == CauseKind::None);
    r->model.ClearTable();
    QVERIFY(r->model.statistics() == RunStatistics());
    // a run of a shorter program leaves nothing of the longer one behind
    r->doc.setPlainText(QStringLiteral("add R1 R2 R3"));
    // This call runs the new text: the figures checked next are already those of the single add, 1
    // + 4 = 5 cycles.
    r->model.SetNumberOfLines(1);
    QCOMPARE(r->model.statistics().cycles, 5);
    // The longer program had its data stall in this cell. The single add is in MEM by column 3, so
    // a cause found here would be a leftover.
    QVERIFY(r->model.cellCause(1, 3).kind == CauseKind::None);
}

// Gives the tests a QCoreApplication without a GUI. The moc file is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestModelExplain)
#include "tst_model_explain.moc"
