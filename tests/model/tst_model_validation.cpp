// Line syntax: which editor lines become records, what a record holds, the
// label table, the mnemonic classes and the 100-record limit.
#include "modelgrid.h"

#include <QtTest>

using namespace modeltest;

// Qt Test runs a slot once for each row that its _data partner adds, so line, reason and classes
// are table-driven, while recordColumns, directValidation and recordLimit run once. A new case
// usually needs only a new row.
class TestModelValidation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { quietTrace(); }
    void line_data();
    void line();
    void recordColumns();
    void directValidation();
    void recordLimit();
    void reason_data();
    void reason();
    void classes_data();
    void classes();
};

namespace {
// Joins columns 0 to 3 of one record, which are the mnemonic and its operands. A row that was
// never written gives three bars with nothing between them, and the tests use that to prove that
// no record was made. The row is not range-checked here, so the caller must pass one that exists
// in the table.
QString recordText(const PipelineModel &m, int row)
{
    QStringList cols;
    for (int c = 0; c < 4; ++c)
        cols << m.instr_abstract_table[row][c];
    return cols.join(QLatin1Char('|'));
}
} // namespace

// One line on line 0 of the editor. "accepted": one record (columns 0..3
// joined with '|') and, for a label line, one label row; "rejected": reported
// as invalid, nothing recorded; "skipped": passed over like an empty line.
void TestModelValidation::line_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("label");

    // A row without a fourth argument gets an empty label, which line() reads as "no label row
    // expected". A label line must therefore pass its name twice, once inside the record and once
    // as the label.
    auto ok = [](const char *name, const QString &text, const QString &record,
                 const QString &label = QString()) {
        QTest::newRow(name) << text << "accepted" << record << label;
    };
    // The record and label stay empty because a refused line must leave both tables untouched.
    // line() then checks for an empty first row instead of reading the record column.
    auto bad = [](const char *name, const QString &text) {
        QTest::newRow(name) << text << "rejected" << QString() << QString();
    };
    auto skip = [](const char *name, const QString &text) {
        QTest::newRow(name) << text << "skipped" << QString() << QString();
    };

    // memory transfers
    ok("lw", "lw $t0 4($sp)", "lw|$t0|$sp|4");
    // The record stores the base register before the offset, the reverse of the source text:
    // 0($t2) becomes $t2 in column 2 and 0 in column 3.
    ok("sw", "sw $t1 0($t2)", "sw|$t1|$t2|0");
    ok("LW keeps its case", "LW $t0 4($sp)", "LW|$t0|$sp|4");
    // The closing parenthesis is optional, and whatever follows the base register is dropped. The
    // offset and the base are the parts that must be present, as the refused rows below show.
    ok("lw missing close paren", "lw $t0 4($sp", "lw|$t0|$sp|4");
    ok("lw trailing pieces ignored", "lw $t0 4($sp)(x)", "lw|$t0|$sp|4");
    ok("lw negative offset", "lw $t0 -8($sp))", "lw|$t0|$sp|-8");
    ok("lw with comma", "lw $t0, 4($sp)", "lw|$t0|$sp|4");
    // A comma separates tokens just as a blank does, so this line still splits into the three
    // tokens that a transfer needs.
    ok("sw without spaces", "sw $t1,0($t2)", "sw|$t1|$t2|0");
    bad("lw without offset", "lw $t0 ($sp)");
    bad("lw without base", "lw $t0 4()");
    bad("lw without parenthesis", "lw $t0 4");
    bad("lw two tokens", "lw $t0");
    bad("lw four tokens", "lw $t0 4($sp) $t1");

    // three-operand class
    ok("add", "add $t0 $t1 $t2", "add|$t0|$t1|$t2");
    ok("add with commas", "add $t0, $t1, $t2", "add|$t0|$t1|$t2");
    ok("add commas only", "add $t0,$t1,$t2", "add|$t0|$t1|$t2");
    // Runs of commas and blanks yield no empty tokens. This text gives exactly add, $t0, $t1 and
    // $t2, so stray commas do not change the operand count.
    ok("add empty pieces dropped", "add, $t0,, $t1 ,$t2,", "add|$t0|$t1|$t2");
    ok("add with tabs", "add\t$t0\t$t1\t$t2", "add|$t0|$t1|$t2");
    ok("tab-indented add", "\tadd $t0 $t1 $t2", "add|$t0|$t1|$t2");
    ok("add with comment", "add $t0 $t1 $t2 # sum", "add|$t0|$t1|$t2");
    // The comment starts at the hash even in the middle of a word, so $t2#sum leaves $t2 as the
    // third operand.
    ok("comment without space", "add $t0 $t1 $t2#sum", "add|$t0|$t1|$t2");
    ok("ADD keeps its case", "ADD $t0 $t1 $t2", "ADD|$t0|$t1|$t2");
    // For this class the number of operands is checked, not their content. Register names and
    // immediates reach the record as typed, so code that reads the records cannot rely on them
    // being well formed.
    ok("operands not validated", "add x y z", "add|x|y|z");
    ok("immediate not validated", "addi $t0 $t1 abc", "addi|$t0|$t1|abc");
    ok("shift", "sll $t0 $t1 4", "sll|$t0|$t1|4");
    ok("beq with comma", "beq $t1, $t1 L", "beq|$t1|$t1|L");
    bad("add two operands", "add $t0 $t1");
    // In this model mult belongs to the three-operand class, so the two-operand form known from
    // MIPS is refused.
    bad("mult two operands", "mult $t0 $t1");
    // A single word is normally taken as a label, but a known mnemonic is not. Without that order
    // of checks an unfinished add would silently become a label named add.
    bad("add alone is no label", "add");
    bad("add four operands", "add $t0 $t1 $t2 $t3");
    bad("comment cuts an operand", "add $t0 $t1 # $t2");

    // jumps and lui
    ok("j", "j loop", "j|loop|N/A|N/A");
    // A jump has one operand, and the two unused columns are filled with N/A rather than left
    // empty.
    ok("jal", "jal loop", "jal|loop|N/A|N/A");
    ok("jr", "jr $ra", "jr|$ra|N/A|N/A");
    bad("j two targets", "j a b");
    bad("j alone", "j");
    // The immediate goes to column 3 and column 2 stays empty, not N/A, which is why two bars
    // stand side by side in the expected text.
    ok("lui", "lui $t0 100", "lui|$t0||100");
    ok("lui with comma", "lui $t0,100", "lui|$t0||100");
    bad("lui two tokens", "lui $t0");

    // labels
    ok("label colon after", "loop:", "loop|N/A|N/A|N/A", "loop");
    ok("label colon before", ":loop", "loop|N/A|N/A|N/A", "loop");
    ok("label two colons", "loop::", "loop|N/A|N/A|N/A", "loop");
    // The colon is optional: one word that is no known mnemonic becomes a label. A mistyped
    // mnemonic alone on its line is therefore accepted too.
    ok("label without colon", "loop", "loop|N/A|N/A|N/A", "loop");
    ok("label keeps its case", "Loop:", "Loop|N/A|N/A|N/A", "Loop");
    ok("label with comment", "  loop:   # top of the loop", "loop|N/A|N/A|N/A", "loop");
    ok("tab-indented label", "\tloop:\t", "loop|N/A|N/A|N/A", "loop");
    // NOP belongs to none of the mnemonic classes, so it falls through to the label rule and also
    // takes a row in the label table.
    ok("NOP line is a label", "NOP", "NOP|N/A|N/A|N/A", "NOP");
    ok("nop line is a label", "nop", "nop|N/A|N/A|N/A", "nop");
    bad("colon alone", ":");
    bad("colons alone", "::");
    bad("two names", "a:b");
    bad("label and instruction", "loop: add $t0 $t1 $t2");
    bad("label and jump", "L: j L");
    // The blank splits this into two tokens, so the colon no longer belongs to the name and the
    // line cannot be a label.
    bad("label and colon", "loop :");

    // lines without tokens
    skip("comment only", "   # only a comment");
    skip("hash only", "#");
    skip("spaces only", "    ");
    skip("tabs only", "\t\t");
    // Separators alone produce no tokens, so the line counts as empty and is not reported as
    // invalid.
    skip("commas only", " , ,, ");
    skip("empty", "");
}

void TestModelValidation::line()
{
    QFETCH(QString, text);
    QFETCH(QString, outcome);
    QFETCH(QString, record);
    QFETCH(QString, label);

    const auto r = runProgram({text}, "");
    const RecordingModel &m = r->model;
    if (outcome == "accepted") {
        QCOMPARE(m.invalidLines, QList<int>{});
        QCOMPARE(m.numValidInstructions, 1);
        QCOMPARE(recordText(m, 0), record);
        // Column 4 holds the editor line, which is 0 because the program has a single line.
        // Columns 5 and 6 must still be empty after the run.
        QCOMPARE(m.instr_abstract_table[0][4], QString("0"));
        QCOMPARE(m.instr_abstract_table[0][5], QString());
        QCOMPARE(m.instr_abstract_table[0][6], QString());
        QCOMPARE(m.invalidReasons, QStringList{});
    } else {
        QCOMPARE(m.invalidLines, outcome == "rejected" ? QList<int>{0} : QList<int>{});
        // a refused line is told why, in one sentence
        QCOMPARE(m.invalidReasons.size(), m.invalidLines.size());
        for (const QString &why : m.invalidReasons)
            QVERIFY(!why.isEmpty() && !why.contains(QLatin1Char('\n')));
        QCOMPARE(m.numValidInstructions, 0);
        QCOMPARE(recordText(m, 0), QString("|||"));
    }
    QCOMPARE(m.labelcount, label.isEmpty() ? 0 : 1);
    QCOMPARE(m.label_table[0][0], label);
    // Column 1 of a label row is the index of its record and column 2 its editor line. Both are 0
    // here, so this test cannot tell them apart; recordColumns uses a program where they differ.
    QCOMPARE(m.label_table[0][1], label.isEmpty() ? QString() : QString("0"));
    QCOMPARE(m.label_table[0][2], label.isEmpty() ? QString() : QString("0"));
}

// Records keep editor line numbers; blank, comment and invalid lines still count.
void TestModelValidation::recordColumns()
{
    const auto r = runProgram({"# a program",                 // 0
                               "lw $t0, 4($sp)",              // 1
                               "",                            // 2
                               "loop:",                       // 3
                               "\tadd $t1, $t0, $t2   # sum", // 4
                               "bogus line here x y",         // 5
                               "j loop",                      // 6
                               "End:"},                       // 7
                              "");
    const RecordingModel &m = r->model;
    QCOMPARE(m.invalidLines, QList<int>{5});
    QCOMPARE(m.numValidInstructions, 5);
    // The sixth entry is an empty row: it proves that nothing was written after the last record,
    // not even by the refused line.
    const QStringList expected{"lw|$t0|$sp|4|1||",   "loop|N/A|N/A|N/A|3||", "add|$t1|$t0|$t2|4||",
                               "j|loop|N/A|N/A|6||", "End|N/A|N/A|N/A|7||",  "||||||"};
    for (int row = 0; row < expected.size(); ++row) {
        QStringList cols;
        for (int c = 0; c < Bounds::RecordColumns; ++c)
            cols << m.instr_abstract_table[row][c];
        QCOMPARE(cols.join('|'), expected.at(row));
    }
    QCOMPARE(m.labelcount, 2);
    const QStringList labels{"loop|1|3", "End|4|7", "||"};
    for (int row = 0; row < labels.size(); ++row)
        QCOMPARE(QStringList({m.label_table[row][0], m.label_table[row][1], m.label_table[row][2]}).join('|'),
                 labels.at(row));
}

// The validator called with tokens: it writes the record at row
// numValidInstructions and leaves that counter to the caller.
void TestModelValidation::directValidation()
{
    RecordingModel m;
    m.ClearAbstractTable();
    m.numValidInstructions = 3;
    m.labelcount = 1;
    QStringList tokens{"Top:"};
    QVERIFY(m.isInstructionValid(&tokens, 12));
    QCOMPARE(m.numValidInstructions, 3);
    QCOMPARE(m.labelcount, 2);
    QCOMPARE(recordText(m, 3), QString("Top|N/A|N/A|N/A"));
    QCOMPARE(m.instr_abstract_table[3][4], QString("12"));
    QCOMPARE(QStringList({m.label_table[1][0], m.label_table[1][1], m.label_table[1][2]}),
             QStringList({"Top", "3", "12"}));

    // The record counter is still 3, so this line aims at the row that already holds Top. A
    // refusal must come before anything is written, or the earlier record would be damaged.
    QStringList wrong{"sub", "R1", "R2"};
    QVERIFY(!m.isInstructionValid(&wrong, 13));
    QCOMPARE(recordText(m, 3), QString("Top|N/A|N/A|N/A"));
    QCOMPARE(m.labelcount, 2);

    // With 100 records the validator itself must refuse, whatever its caller does. The label is
    // tried as well because it would otherwise still add a row to the label table.
    m.numValidInstructions = 100;
    QStringList full{"add", "R1", "R2", "R3"};
    QVERIFY(!m.isInstructionValid(&full, 14));
    QStringList fullLabel{"L:"};
    QVERIFY(!m.isInstructionValid(&fullLabel, 15));
    QCOMPARE(m.labelcount, 2);
}

// Only 100 records fit: every later line is reported, labels included;
// blank and comment lines are still passed over.
void TestModelValidation::recordLimit()
{
    QStringList program;
    QList<int> lineOfRecord;
    for (int i = 0; i < 100; ++i) {
        if (i % 10 == 0)
            program << "";
        lineOfRecord << int(program.size());
        program << (i == 50 ? QString("Mid:") : QString("add R%1 R2 R3").arg(i));
    }
    const int first = int(program.size());
    // These four lines are 110 to 113. The label on 110 and the instruction on 112 are reported,
    // while the comment and the blank line are not, even though the table is full.
    program << "L:"
            << "# still a comment"
            << "sub R4 R5 R6"
            << "   ";
    const auto r = runProgram(program, "");
    const RecordingModel &m = r->model;
    QCOMPARE(m.numValidInstructions, 100);
    QCOMPARE(m.invalidLines, (QList<int>{first, first + 2}));
    const QString full = "Only the first 100 instructions and labels of a program are kept; this line comes "
                         "after them";
    // Both lines are well formed, so the limit alone decides and the sentence is the same for a
    // label and an instruction.
    QCOMPARE(m.invalidReasons, (QStringList{full, full}));
    QCOMPARE(m.labelcount, 1);
    QCOMPARE(m.instr_abstract_table[99][0], QString("add"));
    QCOMPARE(m.instr_abstract_table[99][1], QString("R99"));
    QCOMPARE(m.instr_abstract_table[99][4], QString::number(lineOfRecord.at(99)));
    QCOMPARE(m.label_table[0][1], QString("50"));
    QCOMPARE(m.label_table[0][2], QString::number(lineOfRecord.at(50)));
    const QString broken = invariantProblems(m);
    QVERIFY2(broken.isEmpty(), qPrintable(broken));
}

// Why a line is refused, as the validator decides it: one sentence each,
// the same from a run that reads the document again and from one that
// reuses the reading of the run before.
void TestModelValidation::reason_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("why");

    // no mnemonic, and more than a label
    QTest::newRow("unknown mnemonic") << "mov $t0 $t1"
                                      << "mov is not a known mnemonic";
    // The first token is loop without its colon, so the line is judged as an instruction with an
    // unknown mnemonic, not as a label with something after it.
    QTest::newRow("label spaced from its colon") << "loop :"
                                                 << "loop is not a known mnemonic";
    QTest::newRow("label and instruction") << "loop: add $t0 $t1 $t2"
                                           << "loop: is a label, and a label stands alone on its line";
    QTest::newRow("label and jump") << "L: j L"
                                    << "L: is a label, and a label stands alone on its line";
    // the wrong number of operands
    QTest::newRow("add two operands") << "add $t0 $t1"
                                      << "add takes 3 operands; the line has 2";
    QTest::newRow("add alone") << "add"
                               << "add takes 3 operands; the line has none";
    // The sentence gives no exact count for a fourth operand, unlike the surplus operands of j and
    // sw below, which are counted as 2 and 3.
    QTest::newRow("add four operands") << "add $t0 $t1 $t2 $t3"
                                       << "add takes 3 operands; the line has 4 or more";
    QTest::newRow("MULT keeps its case") << "MULT $t0 $t1"
                                         << "MULT takes 3 operands; the line has 2";
    QTest::newRow("comment cuts an operand") << "add $t0 $t1 # $t2"
                                             << "add takes 3 operands; the line has 2";
    QTest::newRow("j two targets") << "j a b"
                                   << "j takes 1 operand; the line has 2";
    QTest::newRow("jr alone") << "jr"
                              << "jr takes 1 operand; the line has none";
    QTest::newRow("lui one operand") << "lui $t0"
                                     << "lui takes 2 operands; the line has 1";
    QTest::newRow("lw one operand") << "lw $t0"
                                    << "lw takes 2 operands; the line has 1";
    QTest::newRow("sw three operands") << "sw $t0 4($sp) $t1"
                                       << "sw takes 2 operands; the line has 3";
    // the memory operand: its offset and its base register
    QTest::newRow("no offset")
        << "lw $t0 ($sp)"
        << "The memory operand ($sp) needs an offset before the parenthesis, as in 4($sp)";
    // Offset and base are both missing here, and only the offset is reported: it is checked first,
    // and a refusal carries one reason.
    QTest::newRow("nothing but parentheses")
        << "sw $t0 ()"
        << "The memory operand () needs an offset before the parenthesis, "
           "as in 4($sp)";
    QTest::newRow("no base") << "lw $t0 4()"
                             << "The memory operand 4() needs a base register in parentheses, as in 4($sp)";
    QTest::newRow("no parentheses")
        << "lw $t0 4"
        << "The memory operand 4 needs a base register in parentheses, as in 4($sp)";
    // labels that name none, or more than one
    QTest::newRow("colon alone") << ":"
                                 << ": names no label";
    QTest::newRow("colons alone") << "::"
                                  << ":: names no label";
    QTest::newRow("two names") << "a:b"
                               << "a:b names more than one label; a label line names exactly one";
    QTest::newRow("three names") << "a:b:c"
                                 << "a:b:c names more than one label; a label line names exactly one";
}

void TestModelValidation::reason()
{
    QFETCH(QString, text);
    QFETCH(QString, why);
    // The refused line stands between two good ones, so its expected index is 1 and a reason
    // attached to a neighbour would show up as an extra entry.
    const auto r = runProgram({"add R1 R2 R3", text, "sub R4 R5 R6"}, "");
    RecordingModel &m = r->model;
    QCOMPARE(m.invalidLines, QList<int>{1});
    QCOMPARE(m.invalidReasons, QStringList{why});
    // A default LineRejection means "not refused" and is described by an empty text.
    QCOMPARE(describeRejection(LineRejection()), QString());

    // a box ticked: the same document, read once before
    m.invalidLines.clear();
    m.invalidReasons.clear();
    // Changing the setting runs the program again. The two lists were emptied just before, so what
    // they hold now can only come from this second run.
    m.SetForwarding(Qt::Checked);
    QCOMPARE(m.invalidLines, QList<int>{1});
    QCOMPARE(m.invalidReasons, QStringList{why});

    // the validator itself, called with the line's tokens
    RecordingModel direct;
    direct.ClearAbstractTable();
    QStringList tokens = RunModel::tokenize(text);
    LineRejection given;
    // The third argument receives the cause and may be left out, as directValidation does. Tokens
    // must come from RunModel::tokenize so that commas and comments are treated as in a full run.
    QVERIFY(!direct.isInstructionValid(&tokens, 0, &given));
    QCOMPARE(describeRejection(given), why);
}

// Class membership, one letter per predicate, '.' for not a member:
// T transfer, L load, S store, A three-operand, R register arithmetic/logic,
// I immediate, B conditional branch, J jump, U lui.
void TestModelValidation::classes_data()
{
    QTest::addColumn<QString>("mnemonic");
    QTest::addColumn<QString>("classes");

    // Mixed and upper case rows stand beside the lower case ones because the predicates ignore
    // case, although records keep the case that was typed.
    for (const char *m : {"lw", "lh", "lhu", "lbu", "ll", "LW", "Lhu"})
        QTest::newRow(m) << m << "TL.......";
    for (const char *m : {"sw", "sb", "sh", "sc", "SW"})
        QTest::newRow(m) << m << "T.S......";
    for (const char *m : {"add", "sub", "mult", "div", "addu", "subu", "multu", "divu", "and", "or", "nor",
                          "sll", "srl", "slt", "sltu", "ADD", "Or"})
        QTest::newRow(m) << m << "...AR....";
    for (const char *m : {"addi", "andi", "ori", "slti", "sltiu", "ADDI"})
        QTest::newRow(m) << m << "...A.I...";
    // Conditional branches are also in the three-operand class, which is how beq gets its operand
    // count checked in line().
    for (const char *m : {"beq", "bne", "BEQ", "Bne"})
        QTest::newRow(m) << m << "...A..B..";
    for (const char *m : {"j", "jr", "jal", "J", "JR"})
        QTest::newRow(m) << m << ".......J.";
    for (const char *m : {"lui", "LUI"})
        QTest::newRow(m) << m << "........U";
    // A mnemonic must match as a whole: a trailing blank, as in "add ", or an extra letter, as in
    // lwx, takes it out of its class. The row name quotes the text so that the empty one can still
    // be recognised.
    for (const char *m :
         {"NOP", "nop", "_", "", "jalr", "la", "li", "mul", "loop", "add ", "addiu", "lwx", "b"})
        QTest::newRow(qPrintable(QString("not a mnemonic: \"%1\"").arg(m))) << m << ".........";
}

void TestModelValidation::classes()
{
    QFETCH(QString, mnemonic);
    QFETCH(QString, classes);

    // The letters are appended in the fixed order T L S A R I B J U, and the expected strings
    // depend on it. Comparing the whole string also proves the classes a mnemonic is not in.
    QString got;
    got += PipelineModel::isInstructionFormatTransfer(mnemonic) ? 'T' : '.';
    got += PipelineModel::isInstructionFormatLoadTransfer(mnemonic) ? 'L' : '.';
    got += PipelineModel::isInstructionFormatStoreTransfer(mnemonic) ? 'S' : '.';
    got += PipelineModel::isInstructionFormatArithm_Brch_Logic(mnemonic) ? 'A' : '.';
    got += PipelineModel::isInstructionFormatArithmLogic(mnemonic) ? 'R' : '.';
    got += PipelineModel::isInstructionFormatArithm_Immediate_Logic(mnemonic) ? 'I' : '.';
    got += PipelineModel::isInstructionFormatBranchLogic(mnemonic) ? 'B' : '.';
    got += PipelineModel::isInstructionFormatUnconditionJump(mnemonic) ? 'J' : '.';
    got += PipelineModel::isInstructionFormatLUI(mnemonic) ? 'U' : '.';
    QCOMPARE(got, classes);
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc file is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestModelValidation)
#include "tst_model_validation.moc"
