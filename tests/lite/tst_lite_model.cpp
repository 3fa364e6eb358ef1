// The reduced build's model: validation by shape with its smaller
// instruction set, and one-cycle-apart placement with no hazards.

#include "mnemonics.h"
#include "runrecorder.h"

#include <QTest>
#include <QTextDocument>

namespace {

// One program run through a fresh model, so no test sees another's table. The document is declared
// before the model, so it is built first and destroyed last, and outlives the model that was given
// a pointer to it.
struct LiteRun {
    QTextDocument doc;
    RecordingLiteModel model;
    // The run happens in the constructor, so a LiteRun already holds its results when a test first
    // reads them.
    explicit LiteRun(const QString &text)
    {
        doc.setPlainText(text);
        model.run(&doc);
    }
    // Which record's mnemonic stands where: row s, cycle k + s for the k-th placed.
    bool diagonal(const QStringList &placed) const
    {
        // The k-th placed mnemonic must fill five cells one column apart: for k = 2 these are row
        // 0 column 2 down to row 4 column 6. Only expected cells are looked at, so a stray entry
        // elsewhere passes here, and an empty list is trivially true.
        for (int k = 0; k < placed.size(); ++k)
            for (int s = 0; s < 5; ++s)
                if (model.Abstract_Pipelining_Table[s][k + s] != placed[k])
                    return false;
        return true;
    }
    // Counts the whole table. Together with diagonal() it pins the contents exactly: the right
    // cells are filled and no others are.
    int filledCells() const
    {
        int n = 0;
        for (const auto &row : model.Abstract_Pipelining_Table)
            for (const QString &cell : row)
                n += !cell.isEmpty();
        return n;
    }
};

} // namespace

// Qt Test calls the private slots one by one. A slot named with _data supplies the rows for the
// slot of the same name without that suffix, so the two must be renamed together.
class TestLiteModel : public QObject
{
    Q_OBJECT

private slots:
    void placement_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("placed");
        // The expected maxCycle: the number placed plus 5, or 1 when nothing is placed. Three
        // instructions give 8.
        QTest::addColumn<int>("columns");
        // Refused lines, counted from 0.
        QTest::addColumn<QList<int>>("invalid");

        QTest::newRow("one add") << "add $t0 $t1 $t2" << QStringList{"add"} << 6 << QList<int>{};
        QTest::newRow("three instructions") << "add $t0 $t1 $t2\nsub $t3 $t4 $t5\nor $t6 $t7 $t8"
                                            << QStringList{"add", "sub", "or"} << 8 << QList<int>{};
        // The add reads the $t0 that the lw writes, yet it starts just one cycle later: 2 + 5 = 7
        // columns.
        QTest::newRow("no stall after a load")
            << "lw $t0 4($sp)\nadd $t1 $t0 $t0" << QStringList{"lw", "add"} << 7 << QList<int>{};
        // The beq compares a register with itself and the j is unconditional, yet the lines they
        // would skip are still placed. The closing label adds no column.
        QTest::newRow("branches and jumps flow through")
            << "beq $t1 $t1 L\nj L\nadd $t0 $t1 $t2\nL:" << QStringList{"beq", "j", "add"} << 8
            << QList<int>{};
        QTest::newRow("unknown to this build") << "mult $t0 $t1 $t2\naddu $t0 $t1 $t2\nadd $t0 $t1 $t2"
                                               << QStringList{"add"} << 6 << QList<int>{0, 1};
        QTest::newRow("label takes a record and no cycle")
            << "loop:\nadd $t0 $t1 $t2" << QStringList{"add"} << 6 << QList<int>{};
        QTest::newRow("lui with or without its immediate")
            << "lui $t0\nlui $t0 100\nLUI $t1,0x10" << QStringList{"lui", "lui", "LUI"} << 8 << QList<int>{};
        QTest::newRow("lui takes no more than an immediate")
            << "lui $t0 100 5\nlui\nlui $t0" << QStringList{"lui"} << 6 << QList<int>{0, 1};
        QTest::newRow("jumps take exactly one operand")
            << "j L\nj L M\njr $ra $t0\njal\njr $ra" << QStringList{"j", "jr"} << 7 << QList<int>{1, 2, 3};
        QTest::newRow("commas and comments separate as in the full build")
            << "add $t0, $t1, $t2 # sum\nlui $t0,100\n\tsub $t3 $t4 $t5" << QStringList{"add", "lui", "sub"}
            << 8 << QList<int>{};
        QTest::newRow("memory operand needs offset and base")
            << "lw $t0 ($sp)\nlw $t0 4()\nlw $t0 4($sp\nsw $t1" << QStringList{"lw"} << 6
            << QList<int>{0, 1, 3};
        QTest::newRow("mnemonic case kept") << "ADD $t0 $t1 $t2" << QStringList{"ADD"} << 6 << QList<int>{};
        QTest::newRow("five tokens") << "add $t0 $t1 $t2 $t3" << QStringList{} << 1 << QList<int>{0};
        QTest::newRow("empty program") << "" << QStringList{} << 1 << QList<int>{};
    }

    void placement()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, placed);
        QFETCH(int, columns);
        QFETCH(QList<int>, invalid);
        LiteRun run(program);
        // The diagonal check covers position and the cell count covers extras; neither is enough
        // alone.
        QVERIFY(run.diagonal(placed));
        QCOMPARE(run.filledCells(), 5 * int(placed.size()));
        QCOMPARE(run.model.maxCycle, columns);
        QCOMPARE(run.model.invalidLines, invalid);
    }

    // Why a line is refused, by the reduced build's own rules.
    void reasons_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("why");
        QTest::newRow("unknown to this build") << "mult $t0 $t1 $t2"
                                               << "mult is not a known mnemonic";
        // Five tokens here as well, but the label reason wins over the operand count.
        QTest::newRow("label and instruction") << "L: add $t0 $t1 $t2"
                                               << "L: is a label, and a label stands alone on its line";
        QTest::newRow("two operands") << "sub $t0 $t1"
                                      << "sub takes 3 operands; the line has 2";
        // Operands are counted exactly up to 3, as in the lui row below; beyond that the message
        // says only "4 or more".
        QTest::newRow("five tokens") << "add $t0 $t1 $t2 $t3"
                                     << "add takes 3 operands; the line has 4 or more";
        QTest::newRow("jump with two targets") << "j L M"
                                               << "j takes 1 operand; the line has 2";
        QTest::newRow("lui alone") << "lui"
                                   << "lui takes 1 or 2 operands; the line has none";
        QTest::newRow("lui with three") << "lui $t0 100 5"
                                        << "lui takes 1 or 2 operands; the line has 3";
        QTest::newRow("no offset")
            << "lw $t0 ($sp)"
            << "The memory operand ($sp) needs an offset before the parenthesis, as in 4($sp)";
        QTest::newRow("no base")
            << "sw $t0 4()"
            << "The memory operand 4() needs a base register in parentheses, as in 4($sp)";
    }

    void reasons()
    {
        QFETCH(QString, line);
        QFETCH(QString, why);
        // A valid line goes first, so the line under test is number 1. This shows that the
        // reported number is the line's own and that a good line adds no reason.
        LiteRun run("add $t0 $t1 $t2\n" + line);
        QCOMPARE(run.model.invalidLines, QList<int>{1});
        QCOMPARE(run.model.invalidReasons, QStringList{why});
    }

    // The 101st line and every one after it: the table is full.
    void reasonPastTheLastRecord()
    {
        QStringList lines;
        for (int i = 0; i < 102; ++i)
            lines << "add $t0 $t1 $t2";
        LiteRun run(lines.join('\n'));
        // The outer parentheses keep the macro from splitting the braced list at its comma.
        QCOMPARE(run.model.invalidLines, (QList<int>{100, 101}));
        const QString full = "Only the first 100 instructions and labels of a program are kept; this line "
                             "comes after them";
        QCOMPARE(run.model.invalidReasons, (QStringList{full, full}));
    }

    void records()
    {
        LiteRun run("lw $t0 4($sp)\nj loop\nloop:\n:x\nlui $t1, 100");
        // A memory operand is split with the base before the offset, so 4($sp) is stored as $sp,
        // then 4. Unused fields hold N/A. The last field runs from 0, and labels take a number
        // too.
        const QStringList expected[] = {{"lw", "$t0", "$sp", "4", "0"},
                                        {"j", "loop", "N/A", "N/A", "1"},
                                        {"loop:", "N/A", "N/A", "N/A", "2"},
                                        {":x", "N/A", "N/A", "N/A", "3"},
                                        {"lui", "$t1", "100", "N/A", "4"}};
        QCOMPARE(run.model.numValidInstructions, 5);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c)
                QCOMPARE(run.model.instr_abstract_table[r][c], expected[r][c]);
    }

    void instructionClasses_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("kind");
        using namespace Mnemonic;
        // SC, like LUI and Sltiu below, shows that the lookup ignores case.
        for (const char *w : {"lw", "lh", "lhu", "lbu", "ll", "sw", "sb", "sh", "SC"})
            QTest::newRow(w) << w << int(LiteTransfer);
        for (const char *w : {"add", "sub", "addi", "and", "or", "nor", "andi", "ori", "sll", "srl", "beq",
                              "bne", "slt", "sltu", "slti", "Sltiu"})
            QTest::newRow(w) << w << int(LiteThreeOperand);
        for (const char *w : {"j", "jr", "jal", "LUI"})
            QTest::newRow(w) << w << int(LiteTwoToken);
        // A label has no instruction kind either, so liteKindOf() alone can't tell it from an
        // unknown word.
        for (const char *w : {"mult", "div", "addu", "subu", "multu", "divu", "nop", "_", "loop:"})
            QTest::newRow(w) << w << int(LiteNone);
    }

    void instructionClasses()
    {
        QFETCH(QString, word);
        QFETCH(int, kind);
        QCOMPARE(int(Mnemonic::liteKindOf(word)), kind);
    }

    // A run that places nothing shows one column, not the last run's count.
    void emptyRunAfterAFullOne()
    {
        // The same model and document serve both runs, since a fresh model could not show a count
        // left over from before.
        QTextDocument doc(QStringLiteral("add $t0 $t1 $t2\nsub $t3 $t4 $t5"));
        RecordingLiteModel m;
        m.run(&doc);
        QCOMPARE(m.maxCycle, 7);
        doc.setPlainText(QStringLiteral("loop:"));
        m.run(&doc);
        QCOMPARE(m.maxCycle, 1);
    }

    // 100 records fit validation, but only 95 fit the 100 cycle columns.
    void longProgram()
    {
        QString text;
        // The text ends in a newline, so the document has an empty last line; the 50 refusals
        // below show that it is not counted as invalid.
        for (int i = 0; i < 150; ++i)
            text += QStringLiteral("add R%1 R2 R3\n").arg(i);
        LiteRun run(text);
        QCOMPARE(run.model.numValidInstructions, 100);
        QCOMPARE(run.model.invalidLines.size(), 50); // lines 100 to 149
        QCOMPARE(run.model.maxCycle, 100);
        // The 95th instruction has k = 94, so its last stage lands in row 4, column 94 + 4 = 98.
        QCOMPARE(run.model.Abstract_Pipelining_Table[4][98], QStringLiteral("add"));
        QCOMPARE(run.filledCells(), 5 * 95);
    }

    void clearing()
    {
        QTextDocument doc(QStringLiteral("add $t0 $t1 $t2"));
        RecordingLiteModel m;
        m.run(&doc);
        // Reset so that the count checked below comes from ClearTable() alone and not from the
        // run.
        m.stoppedCount = 0;
        m.ClearTable();
        QCOMPARE(m.stoppedCount, 2);
        // Clearing empties the cells but keeps the column count of the last run, 1 + 5 = 6.
        QCOMPARE(m.maxCycle, 6);
        QCOMPARE(m.Abstract_Pipelining_Table[0][0], QString());
        QVERIFY(!m.timerON);
    }
};

// Starts a QCoreApplication, so the test needs no display. The .moc include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestLiteModel)
#include "tst_lite_model.moc"
