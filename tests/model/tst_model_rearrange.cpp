// Dependence detection and reordering: which instruction moves between a
// dependent pair, what the listing shows, and that no move changes what the
// program computes or where its branches go.

#include "runrecorder.h"

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace {

struct Run {
    QTextDocument doc;
    RecordingModel model;
    explicit Run(const QString &text, RunOptions options = dependenceOn())
    {
        doc.setPlainText(text);
        model.run(&doc, options);
    }
    static RunOptions dependenceOn()
    {
        RunOptions o;
        o.dependence = true;
        return o;
    }
    QStringList mnemonics() const
    {
        QStringList out;
        for (int r = 0; r < model.numValidInstructions; ++r)
            out << model.instr_abstract_table[r][0];
        return out;
    }
};

} // namespace

class TestRearrange : public QObject
{
    Q_OBJECT

private slots:
    // The new order, and the listing: one editor line per record, as typed.
    void order_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("listing");

        QTest::newRow("worked example")
            << "lw R1 0(R2)\nadd R3 R1 R4\nsub  R5   R6 R7\nand R8 R9 R10\nbeq R3 R5 L1\nor R11 R12 "
               "R13\nL1:\nsw R3 4(R2)"
            << QStringList{"lw R1 0(R2)",  "sub  R5   R6 R7", "add R3 R1 R4", "and R8 R9 R10",
                           "beq R3 R5 L1", "or R11 R12 R13",  "L1:",          "sw R3 4(R2)"};
        QTest::newRow("nothing to move in")
            << "lw R1 0(R2)\nadd R3 R1 R4" << QStringList{"lw R1 0(R2)", "add R3 R1 R4"};
        // the and reads R4, which the sub writes: it must stay below the sub
        QTest::newRow("candidate reading the second's result")
            << "add R1 R2 R3\nsub R4 R1 R5\nand R6 R4 R7\nor R8 R9 R10"
            << QStringList{"add R1 R2 R3", "or R8 R9 R10", "sub R4 R1 R5", "and R6 R4 R7"};
        // the and overwrites R1, which the sub still has to read
        QTest::newRow("candidate overwriting what the second reads")
            << "add R1 R2 R3\nsub R4 R1 R5\nand R1 R6 R7\nor R8 R9 R10"
            << QStringList{"add R1 R2 R3", "or R8 R9 R10", "sub R4 R1 R5", "and R1 R6 R7"};
        // the and writes R4 like the sub: above it, R4 would end with the sub's value
        QTest::newRow("candidate writing what the second writes")
            << "add R1 R2 R3\nsub R4 R1 R5\nand R4 R6 R7\nor R8 R9 R10"
            << QStringList{"add R1 R2 R3", "or R8 R9 R10", "sub R4 R1 R5", "and R4 R6 R7"};
        QTest::newRow("first independent candidate wins")
            << "add R1 R2 R3\nsub R4 R1 R5\nand R6 R8 R9\nor R10 R6 R11"
            << QStringList{"add R1 R2 R3", "and R6 R8 R9", "sub R4 R1 R5", "or R10 R6 R11"};
        // the or reads R6, written by the and that stands between the pair and the or
        QTest::newRow("candidate reading a row between")
            << "add R1 R2 R3\nsub R4 R1 R5\nand R6 R1 R9\nor R10 R6 R11\nnor R12 R13 R14"
            << QStringList{"add R1 R2 R3", "nor R12 R13 R14", "sub R4 R1 R5", "and R6 R1 R9",
                           "or R10 R6 R11"};
        // the or overwrites R9, which the and between still has to read
        QTest::newRow("candidate overwriting what a row between reads")
            << "add R1 R2 R3\nsub R4 R1 R5\nand R6 R1 R9\nor R9 R10 R11\nnor R12 R13 R14"
            << QStringList{"add R1 R2 R3", "nor R12 R13 R14", "sub R4 R1 R5", "and R6 R1 R9",
                           "or R9 R10 R11"};
        QTest::newRow("store data register is read, not written")
            << "sw R1 0(R2)\nadd R3 R1 R4\nsub R5 R6 R7"
            << QStringList{"sw R1 0(R2)", "add R3 R1 R4", "sub R5 R6 R7"};
        // a store that stores what the second produces must not move above it
        QTest::newRow("store candidate reads the second's result")
            << "lw R1 0(R2)\nadd R3 R1 R4\nsw R3 0(R9)\nsub R5 R6 R7"
            << QStringList{"lw R1 0(R2)", "sub R5 R6 R7", "add R3 R1 R4", "sw R3 0(R9)"};
        QTest::newRow("store tested on its base only")
            << "add R1 R2 R3\nsw R1 0(R4)\nsub R5 R6 R7"
            << QStringList{"add R1 R2 R3", "sw R1 0(R4)", "sub R5 R6 R7"};
        QTest::newRow("store waits for its base")
            << "add R1 R2 R3\nsw R5 0(R1)\nsub R6 R7 R8"
            << QStringList{"add R1 R2 R3", "sub R6 R7 R8", "sw R5 0(R1)"};
        QTest::newRow("lui depends on nothing") << "lw R5 0(R7)\nlui R5 100\nsub R1 R2 R3"
                                                << QStringList{"lw R5 0(R7)", "lui R5 100", "sub R1 R2 R3"};
        QTest::newRow("immediate producer and consumer")
            << "addi R1 R2 4\naddi R3 R1 8\nori R9 R10 1"
            << QStringList{"addi R1 R2 4", "ori R9 R10 1", "addi R3 R1 8"};
        QTest::newRow("dependence two rows apart moves nothing")
            << "add R1 R2 R3\nsub R4 R5 R6\nand R7 R1 R8\nor R9 R10 R11"
            << QStringList{"add R1 R2 R3", "sub R4 R5 R6", "and R7 R1 R8", "or R9 R10 R11"};
        QTest::newRow("operand texts compared exactly")
            << "add R1 R2 R3\nsub R4 r1 R5\nor R6 R7 R8"
            << QStringList{"add R1 R2 R3", "sub R4 r1 R5", "or R6 R7 R8"};
        QTest::newRow("commas separate operands")
            << "add R1, R2, R3\nsub R4, R1, R5\nor R6, R7, R8"
            << QStringList{"add R1, R2, R3", "or R6, R7, R8", "sub R4, R1, R5"};
        QTest::newRow("search stops at a branch")
            << "add R1 R2 R3\nsub R4 R1 R5\nbeq R6 R7 L\nor R8 R9 R10\nL:"
            << QStringList{"add R1 R2 R3", "sub R4 R1 R5", "beq R6 R7 L", "or R8 R9 R10", "L:"};
        QTest::newRow("search stops at a jump")
            << "add R1 R2 R3\nsub R4 R1 R5\nj L\nor R8 R9 R10\nL:"
            << QStringList{"add R1 R2 R3", "sub R4 R1 R5", "j L", "or R8 R9 R10", "L:"};
        QTest::newRow("search stops at a label")
            << "add R1 R2 R3\nsub R4 R1 R5\nM:\nor R8 R9 R10"
            << QStringList{"add R1 R2 R3", "sub R4 R1 R5", "M:", "or R8 R9 R10"};
        QTest::newRow("label named like a mnemonic stays put")
            << "add R1 R2 R3\nsub R4 R1 R5\nor:\nand R8 R9 R10"
            << QStringList{"add R1 R2 R3", "sub R4 R1 R5", "or:", "and R8 R9 R10"};
        // a label is a position, even between a load and its consumer
        QTest::newRow("label named sub between load and use")
            << "lw R1 0(R2)\nadd R3 R1 R4\nsub:\nor R5 R6 R7"
            << QStringList{"lw R1 0(R2)", "add R3 R1 R4", "sub:", "or R5 R6 R7"};
        QTest::newRow("label named lui after the pair")
            << "lw R1 0(R2)\nadd R3 R1 R4\nlui:\nor R5 R6 R7"
            << QStringList{"lw R1 0(R2)", "add R3 R1 R4", "lui:", "or R5 R6 R7"};
        QTest::newRow("invalid and empty lines are not listed")
            << "add R1 R2 R3\n\nbogus line here\nsub R4 R1 R5\nor R6 R7 R8"
            << QStringList{"add R1 R2 R3", "or R6 R7 R8", "sub R4 R1 R5"};
        QTest::newRow("comment kept in the listing")
            << "add R1 R2 R3 # first\nsub R4 R1 R5\nor R6 R7 R8"
            << QStringList{"add R1 R2 R3 # first", "or R6 R7 R8", "sub R4 R1 R5"};
    }

    void order()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, listing);
        Run run(program);
        QCOMPARE(run.model.rearranged, listing);
        QCOMPARE(run.model.shownRearranged, 1);
        // the records follow the listing: each record's line is the listed one
        for (int r = 0; r < run.model.numValidInstructions; ++r)
            QCOMPARE(run.doc.findBlockByNumber(run.model.instr_abstract_table[r][4].toInt()).text(),
                     listing[r]);
    }

    // After the move the add no longer waits for the load.
    void reorderRemovesTheStall()
    {
        const QString program = "lw R1 0(R2)\nadd R3 R1 R4\nsub R5 R6 R7\nand R8 R9 R10\nbeq R3 R5 L1\nor "
                                "R11 R12 R13\nL1:\nsw R3 4(R2)";
        Run plain(program, RunOptions{});
        Run moved(program);
        // without reordering the add sits in ID for three cycles
        QCOMPARE(plain.model.Abstract_Pipelining_Table[1][3], QStringLiteral("add"));
        QCOMPARE(plain.model.Abstract_Pipelining_Table[1][4], QStringLiteral("add"));
        // reordered: a clean diagonal lw, sub, add, and, beq, or, sw
        const QStringList order = {"lw", "sub", "add", "and", "beq", "or", "sw"};
        for (int k = 0; k < order.size(); ++k)
            for (int s = 0; s < 5; ++s)
                QCOMPARE(moved.model.Abstract_Pipelining_Table[s][k + s], order[k]);
        QCOMPARE(moved.model.maxCycle, 12);
        QCOMPARE(plain.model.maxCycle, 14);
    }

    // Label rows keep their row numbers, so branches and jumps reach the same
    // instruction with and without reordering.
    void targetsSurviveReordering_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("branch forward") << "lw R1 0(R2)\nadd R3 R1 R4\nsub R5 R6 R7\nbeq R8 R8 T\nxor:\nor "
                                           "R9 R10 R11\nT:\nlw R12 0(R1)\nadd R13 R12 R14\nand R15 R16 R17";
        QTest::newRow("jump back") << "L:\nlw R1 0(R2)\nadd R3 R1 R4\nsub R5 R6 R7\nj L";
        QTest::newRow("jump to a label named sub") << "sub:\nlw R1 0(R2)\nadd R3 R1 R4\nor R5 R6 R7\nj sub";
    }

    void targetsSurviveReordering()
    {
        QFETCH(QString, program);
        Run plain(program, RunOptions{});
        Run moved(program);
        for (int l = 0; l < plain.model.labelcount; ++l) {
            const QString name = plain.model.label_table[l][0];
            const int row = plain.model.FindTakenBranch(name);
            QCOMPARE(moved.model.FindTakenBranch(name), row);
            QCOMPARE(moved.model.instr_abstract_table[row - 1][0], name);
            QCOMPARE(moved.model.instr_abstract_table[row][4], plain.model.instr_abstract_table[row][4]);
        }
    }

    // Switching the option off shows the editor's order again; an empty
    // program lists nothing and opens no panel.
    void optionOffAndEmpty()
    {
        QTextDocument doc(QStringLiteral("add R1 R2 R3\nsub R4 R1 R5\nor R6 R7 R8"));
        RecordingModel m;
        m.SetContentString(&doc);
        m.SetDependence(2);
        m.SetNumberOfLines(doc.blockCount());
        QCOMPARE(m.instr_abstract_table[1][0], QStringLiteral("or"));
        m.SetDependence(0);
        QCOMPARE(m.instr_abstract_table[1][0], QStringLiteral("sub"));
        QVERIFY(m.rearranged.isEmpty());

        Run empty{QString()};
        QVERIFY(empty.model.rearranged.isEmpty());
        QCOMPARE(empty.model.shownRearranged, 0);
    }

    void dependenceRule_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("dependent");
        QTest::newRow("alu reads alu result") << "add R1 R2 R3\nsub R4 R5 R1" << true;
        QTest::newRow("load base from alu") << "add R1 R2 R3\nlw R4 0(R1)" << true;
        QTest::newRow("load data register is written") << "add R1 R2 R3\nlw R1 0(R4)" << false;
        QTest::newRow("store data not waited for") << "add R1 R2 R3\nsw R1 0(R4)" << false;
        QTest::newRow("store base") << "lw R1 0(R2)\nsw R3 4(R1)" << true;
        QTest::newRow("store produces nothing") << "sw R1 0(R2)\nadd R3 R1 R4" << false;
        QTest::newRow("branch reads both") << "add R1 R2 R3\nbeq R4 R1 L" << true;
        QTest::newRow("branch label is no register") << "add L R2 R3\nbeq R4 R5 L" << false;
        QTest::newRow("jr reads its register") << "lw R31 0(R29)\njr R31" << true;
        QTest::newRow("lui reads nothing") << "add R5 R2 R3\nlui R5 100" << false;
        QTest::newRow("lui produces") << "lui R5 100\naddi R6 R5 1" << true;
        QTest::newRow("immediate reads column 2 only") << "add R1 R2 R3\naddi R4 R5 R1" << false;
    }

    void dependenceRule()
    {
        QFETCH(QString, program);
        QFETCH(bool, dependent);
        Run run(program, RunOptions{});
        QCOMPARE(run.model.HasDependence(0, 1), dependent);
    }
};

QTEST_GUILESS_MAIN(TestRearrange)
#include "tst_model_rearrange.moc"
