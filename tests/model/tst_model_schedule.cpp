// Stage scheduling: where each stage of straight-line code lands, the stalls
// of data hazards with and without forwarding, and structural bubbles.
#include "modelgrid.h"

#include <QtTest>

using namespace modeltest;

// Runs short programs through the pipeline model and compares the resulting stage table with a
// grid written out as text. Two data-driven tests share this path: tables() brings complete grids,
// while stalls() brings a producer, a consumer and a shape whose %1 and %2 it fills with their
// mnemonics before comparing. Qt Test calls each _data slot ahead of its test and repeats the test
// for each row, and each row runs its program afresh. Once the grid matches, the same result must
// also pass the invariant check.
class TestModelSchedule : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { quietTrace(); }
    void tables_data();
    void tables();
    void stalls_data();
    void stalls();
};

void TestModelSchedule::tables_data()
{
    QTest::addColumn<QStringList>("program");
    // Option words joined by "+", such as "fwd+pred"; the empty text leaves them all off.
    QTest::addColumn<QString>("options");
    // One more than the cycles used, as the last column stays blank. Here n instructions with s
    // stalls take n + 4 + s cycles: load-use without forwarding has 3 + 4 + 2 = 9, hence 10
    // columns.
    QTest::addColumn<int>("columns");
    // Five strings, one per stage from IF down to WB, with a cell per cycle between the bars. A
    // suffix after a colon is the expected colour, y being yellow, so a missing or extra colour
    // fails the row too.
    QTest::addColumn<QStringList>("grid");

    QTest::newRow("single instruction") << QStringList{"add $t0 $t1 $t2"} << "" << 6
                                        << QStringList{"add|||||", //
                                                       "|add||||", //
                                                       "||add|||", //
                                                       "|||add||", //
                                                       "||||add|"};

    // Forwarding is on but no operand depends on an earlier result, so no cell may turn yellow.
    QTest::newRow("five independent instructions")
        << QStringList{"add R1 R2 R3", "sub R4 R5 R6", "and R7 R8 R9", "or R10 R11 R12", "nor R13 R14 R15"}
        << "fwd" << 10
        << QStringList{"add|sub|and|or|nor|||||", //
                       "|add|sub|and|or|nor||||", //
                       "||add|sub|and|or|nor|||", //
                       "|||add|sub|and|or|nor||", //
                       "||||add|sub|and|or|nor|"};

    // The worked load-use example.
    const QStringList loadUse{"lw R1 0(R2)", "add R3 R1 R4", "sub R5 R6 R7"};
    // The add stays in ID for cycles 3 to 5, until the lw is in WB, and the sub is held in IF for
    // the same three cycles because ID is occupied.
    QTest::newRow("load-use, forwarding off") << loadUse << "" << 10
                                              << QStringList{"lw|add|sub|sub|sub|||||", //
                                                             "|lw|add|add|add|sub||||", //
                                                             "||lw|||add|sub|||",       //
                                                             "|||lw|||add|sub||",       //
                                                             "||||lw|||add|sub|"};
    // One stall remains: the lw has its value in MEM in cycle 4 and the add takes it in EX in
    // cycle 5, so those two cells are yellow.
    QTest::newRow("load-use, forwarding on") << loadUse << "fwd" << 9
                                             << QStringList{"lw|add|sub|sub|||||", //
                                                            "|lw|add|add|sub||||", //
                                                            "||lw||add:y|sub|||",  //
                                                            "|||lw:y||add|sub||",  //
                                                            "||||lw||add|sub|"};
    // Straight-line code is unaffected by the branch options.
    QTest::newRow("load-use, forwarding and prediction") << loadUse << "fwd+pred" << 9
                                                         << QStringList{"lw|add|sub|sub|||||", //
                                                                        "|lw|add|add|sub||||", //
                                                                        "||lw||add:y|sub|||",  //
                                                                        "|||lw:y||add|sub||",  //
                                                                        "||||lw||add|sub|"};
    // The same grid as with no options at all, since "delay" does not bring forwarding with it.
    QTest::newRow("load-use, delayed branch") << loadUse << "delay" << 10
                                              << QStringList{"lw|add|sub|sub|sub|||||", //
                                                             "|lw|add|add|add|sub||||", //
                                                             "||lw|||add|sub|||",       //
                                                             "|||lw|||add|sub||",       //
                                                             "||||lw|||add|sub|"};

    const QStringList addUse{"add R1 R2 R3", "add R3 R1 R4", "sub R5 R6 R7"};
    // The add producer costs one stall where the lw costs two: its consumer leaves ID after cycle
    // 4, while the producer is in MEM.
    QTest::newRow("add producer, forwarding off") << addUse << "" << 9
                                                  << QStringList{"add|add|sub|sub|||||", //
                                                                 "|add|add|add|sub||||", //
                                                                 "||add||add|sub|||",    //
                                                                 "|||add||add|sub||",    //
                                                                 "||||add||add|sub|"};
    QTest::newRow("add producer, forwarding on") << addUse << "fwd" << 8
                                                 << QStringList{"add|add|sub|||||",     //
                                                                "|add|add|sub||||",     //
                                                                "||add:y|add:y|sub|||", //
                                                                "|||add|add|sub||",     //
                                                                "||||add|add|sub|"};

    // A stall propagates backwards: the and waits in IF, the or is fetched late.
    QTest::newRow("structural bubble")
        << QStringList{"add R1 R2 R3", "sub R4 R1 R5", "and R6 R7 R8", "or R9 R10 R11"} << "" << 10
        << QStringList{"add|sub|and|and|or|||||", //
                       "|add|sub|sub|and|or||||", //
                       "||add||sub|and|or|||",    //
                       "|||add||sub|and|or||",    //
                       "||||add||sub|and|or|"};

    // Only the instruction in MEM while the consumer would be in EX produces.
    QTest::newRow("producer two back")
        << QStringList{"add R1 R2 R3", "and R9 R7 R8", "sub R4 R1 R5"} << "fwd" << 8
        << QStringList{"add|and|sub|||||", //
                       "|add|and|sub||||", //
                       "||add|and|sub|||", //
                       "|||add|and|sub||", //
                       "||||add|and|sub|"};

    // A line "nop" is filed as a label row and placed as a NOP bubble; a NOP
    // produces nothing.
    QTest::newRow("nop line") << QStringList{"add R1 R2 R3", "nop", "sub R4 R1 R5"} << "" << 8
                              << QStringList{"add|nop:g|sub|||||", //
                                             "|add|nop:g|sub||||", //
                                             "||add|nop:g|sub|||", //
                                             "|||add|nop:g|sub||", //
                                             "||||add|nop:g|sub|"};

    // Label rows take no cycle.
    QTest::newRow("labels take no cycle")
        << QStringList{"A:", "add R1 R2 R3", "B:", "C:", "sub R4 R5 R6", "D:"} << "" << 7
        << QStringList{"add|sub|||||", //
                       "|add|sub||||", //
                       "||add|sub|||", //
                       "|||add|sub||", //
                       "||||add|sub|"};
}

void TestModelSchedule::tables()
{
    QFETCH(QStringList, program);
    QFETCH(QString, options);
    QFETCH(int, columns);
    QFETCH(QStringList, grid);

    // The result is kept in a local because both checks below read the same model.
    const auto r = runProgram(program, options);
    const QString diff = gridMismatch(r->model, columns, grid);
    // A failed QVERIFY2 returns at once, so the invariants are only looked at for a table whose
    // grid already matches.
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    const QString broken = invariantProblems(r->model);
    QVERIFY2(broken.isEmpty(), qPrintable(broken));
}

// Stall shapes of a two-instruction program, producer %1 then consumer %2.
namespace {
// An expected grid with the two mnemonics left open. Columns is 7 plus the stalls: two
// instructions take 6 cycles without a stall, and one blank column follows.
struct Shape {
    int columns;
    QStringList rows;
};
const Shape NoStall{7, {"%1|%2|||||", "|%1|%2||||", "||%1|%2|||", "|||%1|%2||", "||||%1|%2|"}};
// No cycle is lost: the producer's EX in cycle 3 feeds the consumer's EX in cycle 4, and both
// cells are yellow.
const Shape Forwarded{7, {"%1|%2|||||", "|%1|%2||||", "||%1:y|%2:y|||", "|||%1|%2||", "||||%1|%2|"}};
// The consumer sits in ID in cycles 3 and 4 and reaches EX in cycle 5, leaving a blank EX cell in
// cycle 4 that moves on through MEM and WB.
const Shape OneStall{8, {"%1|%2||||||", "|%1|%2|%2||||", "||%1||%2|||", "|||%1||%2||", "||||%1||%2|"}};
// Timed like OneStall but coloured: the value passes from the producer's MEM in cycle 4 to the
// consumer's EX in cycle 5.
const Shape LoadForwarded{8,
                          {"%1|%2||||||", "|%1|%2|%2||||", "||%1||%2:y|||", "|||%1:y||%2||", "||||%1||%2|"}};
// The consumer's last ID cycle, 5, is the one in which the producer is in WB.
const Shape TwoStalls{9,
                      {"%1|%2|||||||", "|%1|%2|%2|%2||||", "||%1|||%2|||", "|||%1|||%2||", "||||%1|||%2|"}};
// ID is held from cycle 3 to 6, so the consumer leaves it one cycle after the producer's WB.
const Shape ThreeStalls{
    10, {"%1|%2||||||||", "|%1|%2|%2|%2|%2||||", "||%1||||%2|||", "|||%1||||%2||", "||||%1||||%2|"}};
// Branch or jr reading its operand in ID: the last ID stall cell is yellow,
// its EX cell stays blue.
const Shape IdForwarded{8, {"%1|%2||||||", "|%1|%2|%2:y||||", "||%1:y||%2|||", "|||%1||%2||", "||||%1||%2|"}};
// The load's MEM in cycle 4 feeds the consumer's last ID cycle, 5, which costs two stalls instead
// of the three without forwarding.
const Shape IdLoadForwarded{
    9, {"%1|%2|||||||", "|%1|%2|%2|%2:y||||", "||%1|||%2|||", "|||%1:y|||%2||", "||||%1|||%2|"}};
} // namespace

// Only the first and last lines of a program give names to the shape. Lines between them must take
// no cycle, such as a plain label or a comment, because a shape has room for just two
// instructions.
void TestModelSchedule::stalls_data()
{
    QTest::addColumn<QStringList>("program"); // producer first, consumer last
    QTest::addColumn<QString>("options");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("shape");

    // Spreads a Shape over the last two data columns, so that a row is stated as program, options
    // and the name of its stall pattern.
    auto row = [](const char *name, const QStringList &program, const char *options, const Shape &shape) {
        QTest::newRow(name) << program << QString::fromLatin1(options) << shape.columns << shape.rows;
    };

    // register-register consumer
    row("add -> sub, off", {"add R1 R2 R3", "sub R4 R1 R5"}, "", OneStall);
    row("add -> sub, on", {"add R1 R2 R3", "sub R4 R1 R5"}, "fwd", Forwarded);
    row("add -> sub third operand, off", {"add R1 R2 R3", "sub R4 R5 R1"}, "", OneStall);
    // The consumer writes R1 without reading it; two writes to one register cause neither a stall
    // nor a yellow cell.
    row("add -> sub writes R1 only", {"add R1 R2 R3", "sub R1 R4 R5"}, "fwd", NoStall);
    row("addi -> add, off", {"addi R1 R2 4", "add R3 R1 R4"}, "", OneStall);
    row("addi -> add, on", {"addi R1 R2 4", "add R3 R1 R4"}, "fwd", Forwarded);
    row("lw -> add, off", {"lw R1 0(R2)", "add R3 R1 R4"}, "", TwoStalls);
    row("lw -> add, on", {"lw R1 0(R2)", "add R3 R1 R4"}, "fwd", LoadForwarded);
    // lui reads no memory but is timed as a load: two stalls without forwarding, and one with it,
    // fed from MEM.
    row("lui -> add, off", {"lui R1 100", "add R3 R1 R4"}, "", TwoStalls);
    row("lui -> add, on", {"lui R1 100", "add R3 R1 R4"}, "fwd", LoadForwarded);
    row("sw produces nothing", {"sw R1 0(R2)", "add R3 R1 R4"}, "", NoStall);
    // R1 stands first, where an add has its target, but a beq only reads it.
    row("untaken beq produces nothing", {"beq R1 R2 L", "add R3 R1 R4"}, "", NoStall);
    // Registers are matched as text, so r1 does not depend on R1, whereas the row below shows that
    // mnemonics match in either case.
    row("register text is case-sensitive", {"ADD R1 R2 R3", "sub R4 r1 R5"}, "", NoStall);
    row("upper-case mnemonics recognised", {"ADD R1 R2 R3", "Sub R4 R1 R5"}, "", OneStall);
    row("commas separate, off", {"add $t0, $t1, $t2", "sub $t3, $t4, $t0"}, "", OneStall);
    row("commas separate, on", {"add $t0,$t1,$t2", "sub $t3,$t0,$t4"}, "fwd", Forwarded);
    row("tabs separate", {"\tadd\t$t0\t$t1\t$t2", "sub $t3 $t0 $t4 # uses $t0"}, "", OneStall);
    row("label between, off", {"add R1 R2 R3", "X:", "sub R4 R1 R5"}, "", OneStall);
    row("label between, on", {"add R1 R2 R3", "X:", "sub R4 R1 R5"}, "fwd", Forwarded);
    // a label row writes no register, whatever its name: its "N/A" operands
    // match nothing
    row("label named add, off", {"add:", "sub R4 N/A R5"}, "", NoStall);
    // A label named like an instruction does fill the five stages here: NoStall expects its name
    // in the cells, unlike X: above, which takes no cycle.
    row("label named add, on", {"add:", "sub R4 N/A R5"}, "fwd", NoStall);
    row("label named lui", {"lui:", "add R3 N/A R4"}, "", NoStall);
    row("label named lw, load consumer", {"LW:", "lw R4 0(N/A)"}, "", NoStall);
    row("label named addi, branch consumer", {"addi:", "beq N/A R6 L"}, "", NoStall);
    row("comment between", {"lw R1 0(R2)", "# the load above", "", "add R3 R1 R4"}, "", TwoStalls);

    // store consumer: base register compared, stored register not
    row("add -> sw base, off", {"add R1 R2 R3", "sw R5 0(R1)"}, "", OneStall);
    row("add -> sw base, on", {"add R1 R2 R3", "sw R5 0(R1)"}, "fwd", Forwarded);
    // The add writes the very register that is stored, yet no stall and no yellow cell is
    // expected.
    row("add -> sw stored register", {"add R1 R2 R3", "sw R1 0(R4)"}, "fwd", NoStall);
    row("lw -> sw base, off", {"lw R1 0(R2)", "sw R5 0(R1)"}, "", TwoStalls);
    row("lw -> sw base, on", {"lw R1 0(R2)", "sw R5 0(R1)"}, "fwd", LoadForwarded);

    // load consumer: base register compared
    row("add -> lw base, off", {"add R1 R2 R3", "lw R4 0(R1)"}, "", OneStall);
    row("add -> lw base, on", {"add R1 R2 R3", "lw R4 0(R1)"}, "fwd", Forwarded);
    row("lw -> lw base, off", {"lw R1 0(R2)", "lw R4 0(R1)"}, "", TwoStalls);
    row("lw -> lw base, on", {"lw R1 0(R2)", "lw R4 0(R1)"}, "fwd", LoadForwarded);
    row("lw -> lw same target", {"lw R1 0(R2)", "lw R1 0(R4)"}, "", NoStall);

    // immediate consumer
    row("add -> addi, off", {"add R1 R2 R3", "addi R4 R1 4"}, "", OneStall);
    row("add -> addi, on", {"add R1 R2 R3", "addi R4 R1 4"}, "fwd", Forwarded);
    row("addi -> andi, off", {"addi R1 R2 4", "andi R4 R1 4"}, "", OneStall);
    row("lw -> ori, off", {"lw R1 0(R2)", "ori R4 R1 4"}, "", TwoStalls);
    row("lw -> ori, on", {"lw R1 0(R2)", "ori R4 R1 4"}, "fwd", LoadForwarded);

    // lui reads no register
    row("lw -> lui same register, off", {"lw R5 0(R7)", "lui R5 100"}, "", NoStall);
    // R5 is the target of both lines; reading the first operand of lui as a source would give a
    // false load hazard.
    row("lw -> lui same register, on", {"lw R5 0(R7)", "lui R5 100"}, "fwd", NoStall);
    row("add -> lui same register", {"add R1 R2 R3", "lui R1 5"}, "", NoStall);

    // branch consumer, operands needed in ID
    row("add -> beq, off", {"add R1 R2 R3", "beq R1 R6 L"}, "", TwoStalls);
    row("add -> beq, on", {"add R1 R2 R3", "beq R1 R6 L"}, "fwd", IdForwarded);
    row("add -> beq second operand, off", {"add R1 R2 R3", "beq R6 R1 L"}, "", TwoStalls);
    // Both operands name the same register, which still counts as a single hazard with one stall.
    row("addi -> bne, on", {"addi R1 R2 4", "bne R1 R1 L"}, "fwd", IdForwarded);
    row("lw -> beq, off", {"lw R1 0(R2)", "beq R1 R6 L"}, "", ThreeStalls);
    row("lw -> beq, on", {"lw R1 0(R2)", "beq R1 R6 L"}, "fwd", IdLoadForwarded);
    row("lui -> beq, off", {"lui R1 5", "beq R6 R1 L"}, "", ThreeStalls);
    // The target stands above the branch, so a taken beq would run again and need more columns.
    // Ten columns hold one pass, with the label taking no cycle.
    row("lw, label, beq, off", {"lw R1 0(R2)", "L:", "beq R1 R6 L"}, "", ThreeStalls);

    // jr consumer
    row("add -> jr, off", {"add R1 R2 R3", "jr R1"}, "", TwoStalls);
    row("add -> jr, on", {"add R1 R2 R3", "jr R1"}, "fwd", IdForwarded);
    row("lw -> jr, off", {"lw R1 0(R2)", "jr R1"}, "", ThreeStalls);
    row("lw -> jr, on", {"lw R1 0(R2)", "jr R1"}, "fwd", IdLoadForwarded);
    row("add -> jr other register", {"add R1 R2 R3", "jr R4"}, "fwd", NoStall);
}

void TestModelSchedule::stalls()
{
    QFETCH(QStringList, program);
    QFETCH(QString, options);
    QFETCH(int, columns);
    QFETCH(QStringList, shape);

    // a label line's cells show its name without the colon
    const QString producer = mnemonicOf(program.first()).remove(QLatin1Char(':'));
    // The last line, not the second, since labels or comments may stand between.
    const QString consumer = mnemonicOf(program.last());
    // An empty name would turn the expected cells into blanks, and the row would no longer test
    // the pair.
    QVERIFY(!producer.isEmpty() && !consumer.isEmpty());
    QStringList grid;
    for (const QString &r : shape)
        grid << r.arg(producer, consumer);

    const auto r = runProgram(program, options);
    const QString diff = gridMismatch(r->model, columns, grid);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    const QString broken = invariantProblems(r->model);
    QVERIFY2(broken.isEmpty(), qPrintable(broken));
}

// Runs on a QCoreApplication, so the tests need no display. The moc file is included below because
// the Q_OBJECT class is declared in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestModelSchedule)
#include "tst_model_schedule.moc"
