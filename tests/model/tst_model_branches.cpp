// Branches and jumps: wrong-path fetches in the three branch modes, the
// outcome rule on operand text, labels, jumps, jr, missing targets, the empty
// fetch slot behind a final taken branch and the cycle limit.
#include "modelgrid.h"

#include <QtTest>

using namespace modeltest;

// Runs small programs through the pipeline model and compares the resulting stage table with an
// expected grid, written out by hand or built by diagonal(). The data functions supply the rows,
// and the test function of the same name runs each row's program through runProgram() and fails
// with the text gridMismatch() returns. A grid has one string per stage and one cell per cycle,
// parted by '|'; a suffix such as :o, :p or :g is the mark expected on that cell. With five
// stages, n fetched entries need n + 5 columns, bubbles included: four entries give 9, the last
// column staying empty.
class TestModelBranches : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once before the first test function, so quietTrace() has run before any
    // program does.
    void initTestCase() { quietTrace(); }
    // Qt Test pairs this with tables() by the _data suffix, so the two must be renamed together.
    void tables_data();
    void tables();
    void outcome_data();
    void outcome();
    // Kept out of the tables because it also checks the label count, the lookup result and the
    // record rows, which a grid does not show.
    void duplicateLabelsFirstWins();
};

namespace {
// Every stage row of a program whose entries are fetched one per cycle.
QStringList diagonal(const QStringList &entries, int columns)
{
    // The same entry list goes to every stage, so an entry keeps one text and one mark all the way
    // down. A grid whose entry is unmarked at fetch and marked later, like add and then add:o,
    // cannot be built here and is written out instead.
    QStringList rows;
    for (int s = 0; s < Bounds::Stages; ++s)
        rows << diagonalRow(s, 0, entries, columns);
    return rows;
}
} // namespace

// Most programs appear once per branch mode, so that rows differing only in the options string
// show what the mode alone changes.
void TestModelBranches::tables_data()
{
    // tables() fetches these columns by name, and every newRow() must stream its values in this
    // order. A plain literal is accepted for the QString column, while the int and the list must
    // have exactly the declared type.
    QTest::addColumn<QStringList>("program");
    QTest::addColumn<QString>("options");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("grid");

    // The worked example: the beq is taken, the add is fetched on the wrong path.
    const QStringList taken{"sub R4 R5 R6", "beq R1 R1 L1", "add R7 R8 R9", "L1:", "or R10 R11 R12"};
    // The add is fetched in cycle 1 + 1 = 2, before the taken beq has redirected the fetch, and
    // shows unmarked there. From the second stage on it carries :o, and the or of the target
    // follows directly, so the wrong path costs one slot: 4 entries, 9 columns.
    const QStringList plainTaken{"sub|beq|add|or|||||",   //
                                 "|sub|beq|add:o|or||||", //
                                 "||sub|beq|add:o|or|||", //
                                 "|||sub|beq|add:o|or||", //
                                 "||||sub|beq|add:o|or|"};
    QTest::newRow("taken, plain") << taken << "" << 9 << plainTaken;
    // The four instructions share no register that would need a stall, so forwarding must leave
    // the grid exactly as it was.
    QTest::newRow("taken, plain, forwarding") << taken << "fwd" << 9 << plainTaken;
    // With prediction the flushed add carries :p instead of :o and a NOP bubble follows it, so the
    // target is fetched one cycle later: 5 entries, 10 columns.
    QTest::newRow("taken, prediction") << taken << "pred" << 10
                                       << QStringList{"sub|beq|add|NOP:g|or|||||",   //
                                                      "|sub|beq|add:p|NOP:g|or||||", //
                                                      "||sub|beq|add:p|NOP:g|or|||", //
                                                      "|||sub|beq|add:p|NOP:g|or||", //
                                                      "||||sub|beq|add:p|NOP:g|or|"};
    // With delayed branch the slot behind the beq is a bubble and the add is never fetched, which
    // brings the count back to 4 entries and 9 columns.
    QTest::newRow("taken, delayed") << taken << "delay" << 9
                                    << QStringList{"sub|beq|NOP:g|or|||||", //
                                                   "|sub|beq|NOP:g|or||||", //
                                                   "||sub|beq|NOP:g|or|||", //
                                                   "|||sub|beq|NOP:g|or||", //
                                                   "||||sub|beq|NOP:g|or|"};

    // Only the second operand of the beq differs from the taken program: R1 and R2 are different
    // texts, so the branch falls through and the add belongs to the run.
    const QStringList untaken{"sub R4 R5 R6", "beq R1 R2 L1", "add R7 R8 R9", "L1:", "or R10 R11 R12"};
    // An untaken branch costs nothing in the plain and the prediction mode: the same four entries,
    // none of them marked.
    const QStringList clean = diagonal({"sub", "beq", "add", "or"}, 9);
    QTest::newRow("untaken, plain") << untaken << "" << 9 << clean;
    QTest::newRow("untaken, prediction") << untaken << "pred" << 9 << clean;
    // The delayed mode places its bubble whatever the outcome, so the untaken branch costs a slot
    // here: 5 entries, 10 columns, against 9 in the other modes.
    QTest::newRow("untaken, delayed") << untaken << "delay" << 10
                                      << QStringList{"sub|beq|NOP:g|add|or|||||", //
                                                     "|sub|beq|NOP:g|add|or||||", //
                                                     "||sub|beq|NOP:g|add|or|||", //
                                                     "|||sub|beq|NOP:g|add|or||", //
                                                     "||||sub|beq|NOP:g|add|or|"};

    // The operands are the same text, so the bne is untaken; the add comes after the bubble
    // instead of being skipped.
    QTest::newRow("untaken bne, delayed")
        << QStringList{"bne R1 R1 L", "add R2 R3 R4", "L:", "or R5 R6 R7"} << "delay" << 9
        << QStringList{"bne|NOP:g|add|or|||||", //
                       "|bne|NOP:g|add|or||||", //
                       "||bne|NOP:g|add|or|||", //
                       "|||bne|NOP:g|add|or||", //
                       "||||bne|NOP:g|add|or|"};
    // Taken, so the add is skipped and the target follows the bubble: 3 entries, 8 columns.
    QTest::newRow("taken bne, delayed") << QStringList{"bne R1 R2 L", "add R2 R3 R4", "L:", "or R5 R6 R7"}
                                        << "delay" << 8 << diagonal({"bne", "NOP:g", "or"}, 8);

    // The instruction fetched behind the branch is its own target.
    const QStringList ownTarget{"beq R1 R1 L", "L:", "add R2 R3 R4"};
    // The add is fetched once, unmarked: what was fetched behind the branch is already the right
    // instruction, so it is neither flushed nor fetched again. 2 entries give 7 columns.
    QTest::newRow("own target, plain") << ownTarget << "" << 7 << diagonal({"beq", "add"}, 7);
    // No bubble either, since prediction adds one only behind a fetch that has to be thrown away.
    QTest::newRow("own target, prediction") << ownTarget << "pred" << 7 << diagonal({"beq", "add"}, 7);
    // The bubble does not depend on where the target lies, so delayed branch is the one mode in
    // which this program takes 3 entries.
    QTest::newRow("own target, delayed") << ownTarget << "delay" << 8
                                         << QStringList{"beq|NOP:g|add|||||", //
                                                        "|beq|NOP:g|add||||", //
                                                        "||beq|NOP:g|add|||", //
                                                        "|||beq|NOP:g|add||", //
                                                        "||||beq|NOP:g|add|"};

    // A label behind the branch does not hide the wrong-path fetch.
    const QStringList behindLabel{"beq R1 R1 L", "X:", "add R7 R8 R9", "L:", "or R10 R11 R12"};
    // The label X takes no slot, so the fetch behind the beq is the add one line further down, and
    // it is flushed as if X were not there.
    QTest::newRow("label behind branch, plain") << behindLabel << "" << 8
                                                << QStringList{"beq|add|or|||||",   //
                                                               "|beq|add:o|or||||", //
                                                               "||beq|add:o|or|||", //
                                                               "|||beq|add:o|or||", //
                                                               "||||beq|add:o|or|"};
    // Same fetch as in the plain row, with the prediction mark and its bubble: 4 entries, 9
    // columns.
    QTest::newRow("label behind branch, prediction") << behindLabel << "pred" << 9
                                                     << QStringList{"beq|add|NOP:g|or|||||",   //
                                                                    "|beq|add:p|NOP:g|or||||", //
                                                                    "||beq|add:p|NOP:g|or|||", //
                                                                    "|||beq|add:p|NOP:g|or||", //
                                                                    "||||beq|add:p|NOP:g|or|"};

    // A nop line is a record like any other: behind a taken branch it is the
    // wrong-path fetch, or the target itself. Only the bubbles the driver
    // places stand for the row they follow.
    const QStringList nopWrongPath{"beq R1 R1 L", "nop", "add R2 R3 R4", "L:", "sub R5 R6 R7"};
    // The nop is marked :g from its fetch on rather than :o from the second stage, so its mark
    // never changes on the way down and diagonal() can build the grid.
    QTest::newRow("nop line on the wrong path, plain")
        << nopWrongPath << "" << 8 << diagonal({"beq", "nop:g", "sub"}, 8);
    // The lower-case nop is the program's own line and the upper-case NOP the bubble placed after
    // it; both must be there.
    QTest::newRow("nop line on the wrong path, prediction")
        << nopWrongPath << "pred" << 9 << diagonal({"beq", "nop:g", "NOP:g", "sub"}, 9);
    // The bubble takes the place of the wrong-path fetch, so the nop line itself does not appear.
    QTest::newRow("nop line on the wrong path, delayed")
        << nopWrongPath << "delay" << 8 << diagonal({"beq", "NOP:g", "sub"}, 8);
    const QStringList nopBeforeTarget{"beq R1 R1 L", "nop", "L:", "add R2 R3 R4"};
    // The label stands behind the nop, so the nop is still the wrong-path fetch and the add comes
    // only after it.
    QTest::newRow("nop line before the target, plain")
        << nopBeforeTarget << "" << 8 << diagonal({"beq", "nop:g", "add"}, 8);
    QTest::newRow("nop line before the target, prediction")
        << nopBeforeTarget << "pred" << 9 << diagonal({"beq", "nop:g", "NOP:g", "add"}, 9);
    // Here the label stands before the nop, which makes the nop the target. It must be kept and
    // not mistaken for a bubble or a flushed slot.
    const QStringList nopIsTarget{"bne R1 R2 L", "L:", "nop"};
    QTest::newRow("nop line is the target, plain") << nopIsTarget << "" << 7 << diagonal({"bne", "nop:g"}, 7);
    // As with the add in the own-target rows, the fetch was right, so no bubble follows it.
    QTest::newRow("nop line is the target, prediction")
        << nopIsTarget << "pred" << 7 << diagonal({"bne", "nop:g"}, 7);
    // Two entries that look alike but differ in origin: first the bubble of the delayed mode, then
    // the nop line as target.
    QTest::newRow("nop line is the target, delayed")
        << nopIsTarget << "delay" << 8 << diagonal({"bne", "NOP:g", "nop:g"}, 8);
    // Behind an untaken branch the nop line is placed in its turn.
    QTest::newRow("nop line on the wrong path, untaken")
        << QStringList{"beq R1 R2 L", "nop", "add R2 R3 R4", "L:", "sub R5 R6 R7"} << "" << 9
        << diagonal({"beq", "nop:g", "add", "sub"}, 9);

    // A label named like a branch is a position, not a branch: nothing behind
    // it is flushed.
    QTest::newRow("label named beq") << QStringList{"beq:", "add R1 R2 R3", "or R4 R5 R6"} << "" << 8
                                     << diagonal({"beq", "add", "or"}, 8);
    // The name is compared without regard to case when branches are recognised, so an upper-case
    // label must be told apart as well; the cell keeps the case typed. The slot count stays 3,
    // with no prediction bubble.
    QTest::newRow("label named beq, prediction") << QStringList{"BEQ:", "add R1 R2 R3", "or R4 R5 R6"}
                                                 << "pred" << 8 << diagonal({"BEQ", "add", "or"}, 8);
    // Nor is a label named like a jump a jump: it never ends the run, and what
    // follows it runs in its turn.
    QTest::newRow("label named j") << QStringList{"j:", "add R1 R2 R3", "or R4 R5 R6"} << "" << 8
                                   << diagonal({"j", "add", "or"}, 8);
    // Run with prediction, as the jump names must not set off anything in that mode either.
    QTest::newRow("label named jal") << QStringList{"jal:", "add R1 R2 R3", "or R4 R5 R6"} << "pred" << 8
                                     << diagonal({"jal", "add", "or"}, 8);
    // A real jr ends the run at once, as the jr rows below show with 6 columns for one entry. Here
    // all three entries run and give 8.
    QTest::newRow("label named jr") << QStringList{"JR:", "add R1 R2 R3", "or R4 R5 R6"} << "delay" << 8
                                    << diagonal({"JR", "add", "or"}, 8);
    // The first j cell is the label line and the second the jump. Only the jump skips the or, so
    // both readings of the same name are checked in one run.
    QTest::newRow("label named j, then a real jump")
        << QStringList{"j:", "sub R1 R2 R3", "j end", "or R4 R5 R6", "end:", "and R7 R8 R9"} << "" << 9
        << diagonal({"j", "sub", "j", "and"}, 9);

    // A taken branch that is itself on the wrong path redirects nothing:
    // execution goes to the first branch's target.
    const QStringList wrongPathBranch{
        "beq R1 R1 L", "beq R2 R2 M", "add R3 R4 R5", "L:", "or R6 R7 R8", "M:", "sub R9 R10 R11"};
    // The second beq would jump to M and skip the or. It is flushed instead, the or at L is
    // fetched, and the sub is reached simply by running on past M.
    QTest::newRow("wrong-path branch, plain") << wrongPathBranch << "" << 9
                                              << QStringList{"beq|beq|or|sub|||||",   //
                                                             "|beq|beq:o|or|sub||||", //
                                                             "||beq|beq:o|or|sub|||", //
                                                             "|||beq|beq:o|or|sub||", //
                                                             "||||beq|beq:o|or|sub|"};
    // Only one bubble is expected, that of the first branch: the flushed beq must not add another.
    QTest::newRow("wrong-path branch, prediction") << wrongPathBranch << "pred" << 10
                                                   << QStringList{"beq|beq|NOP:g|or|sub|||||",   //
                                                                  "|beq|beq:p|NOP:g|or|sub||||", //
                                                                  "||beq|beq:p|NOP:g|or|sub|||", //
                                                                  "|||beq|beq:p|NOP:g|or|sub||", //
                                                                  "||||beq|beq:p|NOP:g|or|sub|"};

    // A wrong-path instruction produces nothing for the target behind it.
    const QStringList flushedProducer{"beq R1 R1 L", "add R5 R2 R3", "L:", "sub R4 R5 R6"};
    // The sub reads R5, which the flushed add would have written. It follows in the very next
    // slot, without a stall: 3 entries, 8 columns.
    const QStringList flushedShape{"beq|add|sub|||||",   //
                                   "|beq|add:o|sub||||", //
                                   "||beq|add:o|sub|||", //
                                   "|||beq|add:o|sub||", //
                                   "||||beq|add:o|sub|"};
    QTest::newRow("flushed add produces nothing") << flushedProducer << "" << 8 << flushedShape;
    // The producer must be ignored with forwarding on as well, so both rows share one shape.
    QTest::newRow("flushed add produces nothing, forwarding")
        << flushedProducer << "fwd" << 8 << flushedShape;
    // A load is the sharper case, because its value costs a dependent instruction a stall even
    // with forwarding. The flushed lw must cost none.
    QTest::newRow("flushed lw produces nothing")
        << QStringList{"beq R1 R1 L", "lw R5 0(R2)", "L:", "sub R4 R5 R6"} << "fwd" << 8
        << QStringList{"beq|lw|sub|||||",   //
                       "|beq|lw:o|sub||||", //
                       "||beq|lw:o|sub|||", //
                       "|||beq|lw:o|sub||", //
                       "||||beq|lw:o|sub|"};
    // An instruction with a single register operand is flushed and marked like the three-operand
    // ones.
    QTest::newRow("lui on the wrong path")
        << QStringList{"beq R1 R1 L", "lui R2 5", "L:", "add R3 R4 R5"} << "" << 8
        << QStringList{"beq|lui|add|||||",   //
                       "|beq|lui:o|add||||", //
                       "||beq|lui:o|add|||", //
                       "|||beq|lui:o|add||", //
                       "||||beq|lui:o|add|"};
    // A jump on the wrong path is not followed.
    QTest::newRow("jump behind taken beq")
        << QStringList{"beq R1 R1 L", "j M", "L:", "add R1 R2 R3", "M:", "sub R4 R5 R6"} << "" << 9
        << QStringList{"beq|j|add|sub|||||",   //
                       "|beq|j:o|add|sub||||", //
                       "||beq|j:o|add|sub|||", //
                       "|||beq|j:o|add|sub||", //
                       "||||beq|j:o|add|sub|"};

    // Jumps cost no wrong-path slot.
    QTest::newRow("forward j") << QStringList{"j L", "add R1 R2 R3", "L:", "sub R4 R5 R6"} << "" << 7
                               << diagonal({"j", "sub"}, 7);
    // The target is fetched directly behind the jump even with prediction on, whose bubble belongs
    // to branches alone: 2 entries, 7 columns.
    QTest::newRow("forward jal") << QStringList{"jal L", "add R1 R2 R3", "L:", "sub R4 R5 R6"} << "pred" << 7
                                 << diagonal({"jal", "sub"}, 7);
    // Jumping to the line that would have come next anyway must not fetch it twice.
    QTest::newRow("j to the next line")
        << QStringList{"j L", "L:", "add R1 R2 R3"} << "" << 7 << diagonal({"j", "add"}, 7);
    // The jump itself still passes through all stages; the run ends behind it and the sub is never
    // fetched.
    QTest::newRow("j to missing label")
        << QStringList{"add R1 R2 R3", "j nowhere", "sub R4 R5 R6"} << "" << 7 << diagonal({"add", "j"}, 7);
    // A missing target as the very first instruction leaves the shortest run, one entry and 6
    // columns.
    QTest::newRow("jal to missing label")
        << QStringList{"jal nowhere", "add R1 R2 R3"} << "" << 6 << diagonal({"jal"}, 6);
    // No target is looked up from a register, so jr always stops the fetch.
    QTest::newRow("jr ends the run") << QStringList{"jr $ra", "add R1 R2 R3"} << "" << 6
                                     << diagonal({"jr"}, 6);
    QTest::newRow("jr after an instruction") << QStringList{"add R1 R2 R3", "jr $ra", "L:", "sub R4 R5 R6"}
                                             << "" << 7 << diagonal({"add", "jr"}, 7);
    // The jump reaches the jr at L, and the run must end there rather than go on to the sub.
    QTest::newRow("jr reached by a jump")
        << QStringList{"j L", "add R1 R2 R3", "L:", "jr R31", "sub R4 R5 R6"} << "" << 7
        << diagonal({"j", "jr"}, 7);

    // A taken branch to a missing label ends the run after the wrong-path slot.
    const QStringList missing{"beq R1 R1 nowhere", "add R2 R3 R4", "sub R5 R6 R7"};
    // The wrong-path add is fetched and flushed as usual, then there is no target to go on with,
    // so the sub never appears: 2 entries, 7 columns.
    QTest::newRow("taken beq to missing label") << missing << "" << 7
                                                << QStringList{"beq|add|||||",   //
                                                               "|beq|add:o||||", //
                                                               "||beq|add:o|||", //
                                                               "|||beq|add:o||", //
                                                               "||||beq|add:o|"};
    // The prediction bubble is still placed although nothing follows it, which makes 8 columns.
    QTest::newRow("taken beq to missing label, prediction") << missing << "pred" << 8
                                                            << QStringList{"beq|add|NOP:g|||||",   //
                                                                           "|beq|add:p|NOP:g||||", //
                                                                           "||beq|add:p|NOP:g|||", //
                                                                           "|||beq|add:p|NOP:g||", //
                                                                           "||||beq|add:p|NOP:g|"};
    // The bubble stands in for the wrong-path slot, so neither the add nor the sub is fetched.
    QTest::newRow("taken beq to missing label, delayed")
        << missing << "delay" << 7 << diagonal({"beq", "NOP:g"}, 7);

    // A taken branch with nothing behind it: the empty fetch slot "_".
    const QStringList lastTaken{"beq R1 R1 L", "L:"};
    // The target label exists but has no instruction behind it. The slot is still spent and shows
    // "_", so there are 2 entries and not 1.
    QTest::newRow("taken beq last, plain") << lastTaken << "" << 7 << diagonal({"beq", "_"}, 7);
    // No NOP follows the empty slot, unlike the wrong-path add of the missing-label row.
    QTest::newRow("taken beq last, prediction") << lastTaken << "pred" << 7 << diagonal({"beq", "_"}, 7);
    // The bubble already fills the slot, so no "_" appears.
    QTest::newRow("taken beq last, delayed") << lastTaken << "delay" << 7 << diagonal({"beq", "NOP:g"}, 7);

    // Loops end at the cycle limit: nothing is fetched after cycle 25.
    QStringList jumps;
    // Cycles 0 to 25 make 26 fetches. Each trip round the loop is one j, so 26 jumps and 26 + 5 =
    // 31 columns are expected.
    for (int i = 0; i < 26; ++i)
        jumps << "j";
    QTest::newRow("cycle limit, j") << QStringList{"L:", "j L"} << "" << 31 << diagonal(jumps, 31);
    // Neither option may add a slot to a jump, so the limit falls on the same fetch.
    QTest::newRow("cycle limit, j, all options")
        << QStringList{"L:", "j L"} << "fwd+pred" << 31 << diagonal(jumps, 31);
    QStringList loop;
    // Each trip takes two slots here, the beq and the empty fetch behind it, so 13 trips fill the
    // same 26 cycles.
    for (int i = 0; i < 13; ++i)
        loop << "beq"
             << "_";
    QTest::newRow("cycle limit, taken beq last")
        << QStringList{"L:", "beq R1 R1 L"} << "" << 31 << diagonal(loop, 31);
}

// Runs once for each row above.
void TestModelBranches::tables()
{
    QFETCH(QStringList, program);
    QFETCH(QString, options);
    QFETCH(int, columns);
    QFETCH(QStringList, grid);

    // The result holds the model, so it must stay alive for both checks below.
    const auto r = runProgram(program, options);
    const QString diff = gridMismatch(r->model, columns, grid);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // Checked after the grid, so a wrong cell is reported by its own message first.
    const QString broken = invariantProblems(r->model);
    QVERIFY2(broken.isEmpty(), qPrintable(broken));
}

// The outcome is decided on operand text: %1 is the branch as typed; a taken
// branch flushes the add behind it, an untaken one does not.
void TestModelBranches::outcome_data()
{
    // The branch text is the only input that varies; outcome() puts it before a fixed program with
    // the label L.
    QTest::addColumn<QString>("branch");
    QTest::addColumn<bool>("taken");

    QTest::newRow("beq same text") << "beq $t1 $t1 L" << true;
    QTest::newRow("BEQ upper case") << "BEQ $t1 $t1 L" << true;
    QTest::newRow("Beq mixed case") << "Beq R1 R1 L" << true;
    // Commas part the operands as spaces do, so they must not become part of the compared text:
    // "$t1," and "$t1" would differ.
    QTest::newRow("beq with comma") << "beq $t1, $t1 L" << true;
    QTest::newRow("beq with commas, no spaces") << "beq $t1,$t1,L" << true;
    QTest::newRow("beq with tab and comment") << "beq\t$t1 $t1\tL # loop" << true;
    // The label is found without regard to case, whereas the register texts in the next rows are
    // compared with it.
    QTest::newRow("beq label case ignored") << "beq R1 R1 l" << true;
    QTest::newRow("beq register case differs") << "beq $t1 $T1 L" << false;
    QTest::newRow("beq R1 r1") << "beq R1 r1 L" << false;
    QTest::newRow("beq different registers") << "beq R1 R2 L" << false;
    QTest::newRow("bne different registers") << "bne R1 R2 L" << true;
    QTest::newRow("BNE upper case") << "BNE R1 R2 L" << true;
    // The mirror of the beq row with the same operands: the texts differ in case, so beq falls
    // through and bne jumps.
    QTest::newRow("bne case differs") << "bne R1 r1 L" << true;
    QTest::newRow("bne same registers") << "bne R1 R1 L" << false;
}

void TestModelBranches::outcome()
{
    QFETCH(QString, branch);
    QFETCH(bool, taken);

    // The cells show the mnemonic, so the expected grid takes it from the row's own branch text
    // and not from a fixed "beq".
    const QString b = mnemonicOf(branch);
    // Both outcomes fetch the same three entries in 8 columns, because the add lies either on the
    // wrong path or on the real one. Only the :o marks from the second stage on tell them apart.
    const QStringList grid = taken ? QStringList{b + "|add|or|||||",        //
                                                 "|" + b + "|add:o|or||||", //
                                                 "||" + b + "|add:o|or|||", //
                                                 "|||" + b + "|add:o|or||", //
                                                 "||||" + b + "|add:o|or|"}
                                   : diagonal({b, "add", "or"}, 8);
    // The fixed lines use registers that no branch row names, so no dependence can shift the
    // columns. The empty options string selects the plain mode.
    const auto r = runProgram({branch, "add $t2 $t3 $t4", "L:", "or $t5 $t6 $t7"}, "");
    const QString diff = gridMismatch(r->model, 8, grid);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// Label lookup ignores case and finds the first of two equal names.
void TestModelBranches::duplicateLabelsFirstWins()
{
    // Going to the second L would skip the sub, so the sub in the grid proves the first was taken.
    // The second label is then passed over without a slot.
    const auto r = runProgram({"j l", "add R1 R2 R3", "L:", "sub R4 R5 R6", "L:", "or R7 R8 R9"}, "");
    const QString diff = gridMismatch(r->model, 8, diagonal({"j", "sub", "or"}, 8));
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // Both labels are counted; the duplicate is stored and not rejected.
    QCOMPARE(r->model.labelcount, 2);
    // The result is the record row behind the label. Rows count from 0 and include labels: j 0,
    // add 1, L 2, sub 3.
    QCOMPARE(r->model.FindTakenBranch("l"), 3);
    // A missing label gives -1, which cannot be mistaken for row 0.
    QCOMPARE(r->model.FindTakenBranch("nowhere"), -1);
    // The cells of the sub carry its own record row.
    QCOMPARE(r->model.cellRow(0, 1), 3);
    // The sub is fetched in cycle 1 and reaches the fifth stage, index 4, in cycle 1 + 4 = 5,
    // still pointing at row 3.
    QCOMPARE(r->model.cellRow(4, 5), 3);
}

// Starts the tests with a QCoreApplication only. The .moc include has to follow because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestModelBranches)
#include "tst_model_branches.moc"
