// A run repeated on an unchanged document reuses the validation pass of the
// last one; any edit, another document or another line count reads afresh.

#include "runrecorder.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

// Runs a model, changes a setting, the text, the document or the line count, runs it again, and
// compares the second result with the first or with that of a model that has seen nothing else.
// The setters for forwarding, dependence and line count start a run; its results are then read
// from the model's tables and from the lists that RecordingModel collects. A document and a line
// count have to be handed over before there is anything to compare. The later tests flatten a
// whole result into one string, so a mismatch in records, labels or pipeline cells shows up in a
// single comparison.
class TestModelRerun : public QObject
{
    Q_OBJECT

    static QString records(const PipelineModel &m)
    {
        // Column 4 holds the editor's block number, so two runs with equal text but shifted or
        // reordered lines still give different strings.
        QStringList rows;
        for (int r = 0; r < m.numValidInstructions; ++r) {
            QStringList cols;
            for (int c = 0; c < 5; ++c)
                cols << m.instr_abstract_table[r][c];
            rows << cols.join(QLatin1Char(' '));
        }
        return rows.join(QLatin1String(" / "));
    }

    // Everything a run leaves that the reading pass decides, and the table.
    static QString state(const RecordingModel &m)
    {
        // The number of invalid lines goes in front of the line numbers, and the column count goes
        // in front of the cells, so entries of one section cannot pass for those of the next.
        QStringList out{records(m), QStringLiteral("invalid %1").arg(QString::number(m.invalidLines.size()))};
        for (int line : m.invalidLines)
            out << QString::number(line);
        for (int l = 0; l < m.labelcount; ++l)
            out << QStringList{m.label_table[l][0], m.label_table[l][1], m.label_table[l][2]}.join(
                QLatin1Char(','));
        out << m.rearranged.join(QLatin1Char('|')) << QString::number(m.maxCycle);
        for (int s = 0; s < Bounds::Stages; ++s)
            for (int c = 0; c < m.maxCycle; ++c)
                out << m.cellText(s, c);
        return out.join(QLatin1Char('\n'));
    }

private slots:
    void repeatedRunMatchesFirst()
    {
        // Blocks count from 0, so the bogus line is block 2. The label is a record of its own,
        // which leaves four records.
        QTextDocument doc(QStringLiteral("L:\nlw R1 0(R2)\nbogus x y z w\nadd R3 R1 R4\nbeq R3 R3 L"));
        RecordingModel m;
        m.SetContentString(&doc);
        m.SetNumberOfLines(doc.blockCount());
        const QString first = records(m);
        const QList<int> invalid = m.invalidLines;
        const int labels = m.labelcount;
        const int columns = m.maxCycle;
        QCOMPARE(invalid, QList<int>{2});

        for (int v : {2, 0, 2}) {
            m.invalidLines.clear();
            m.SetForwarding(v);
            QCOMPARE(records(m), first);
            QCOMPARE(m.invalidLines, invalid);
            QCOMPARE(m.labelcount, labels);
            QCOMPARE(m.label_table[0][0], QStringLiteral("L"));
        }
        // The loop ends with forwarding on, which can remove stalls and so change the number of
        // columns. The count is comparable with the first run only after switching it off.
        m.SetForwarding(0);
        QCOMPARE(m.maxCycle, columns);
    }

    void editReadsAfresh()
    {
        QTextDocument doc(QStringLiteral("add R1 R2 R3\nsub R4 R1 R5"));
        RecordingModel m;
        m.SetContentString(&doc);
        m.SetNumberOfLines(doc.blockCount());
        QCOMPARE(m.instr_abstract_table[1][0], QStringLiteral("sub"));

        // The cursor stands at the start of block 1, so the line becomes "xsub R4 R1 R5" and is no
        // longer valid. The block count stays 2, so only the changed text can tell the model to
        // read again.
        QTextCursor cursor(doc.findBlockByNumber(1));
        cursor.insertText(QStringLiteral("x"));
        m.SetNumberOfLines(doc.blockCount());
        QCOMPARE(m.numValidInstructions, 1);
        QCOMPARE(m.invalidLines, QList<int>{1});

        // an edit that leaves the same text still reads afresh and agrees
        cursor.deletePreviousChar();
        m.invalidLines.clear();
        m.SetNumberOfLines(doc.blockCount());
        QCOMPARE(m.instr_abstract_table[1][0], QStringLiteral("sub"));
        QVERIFY(m.invalidLines.isEmpty());
    }

    // A model whose document stays live reads it whole at every run; left
    // alone, it keeps to the count handed over.
    void linesFollowTheDocument_data()
    {
        QTest::addColumn<bool>("follow");
        QTest::addColumn<int>("records");
        QTest::newRow("following the document") << true << 3;
        QTest::newRow("keeping the count") << false << 2;
    }

    void linesFollowTheDocument()
    {
        QFETCH(bool, follow);
        QFETCH(int, records);
        QTextDocument doc(QStringLiteral("add R1 R2 R3\nsub R4 R1 R5"));
        RecordingModel m;
        m.linesFollowDocument = follow;
        m.SetContentString(&doc);
        m.SetNumberOfLines(doc.blockCount());
        QCOMPARE(m.numValidInstructions, 2);
        QTextCursor end(&doc);
        end.movePosition(QTextCursor::End);
        // The leading newline opens a third block, but no new count is passed: SetForwarding
        // starts the run with 2 still on record. Only a model that follows the document finds the
        // third instruction.
        end.insertText(QStringLiteral("\nor R6 R7 R8"));
        m.SetForwarding(2);
        QCOMPARE(m.numValidInstructions, records);
    }

    void otherLineCountOrDocument()
    {
        QTextDocument doc(QStringLiteral("add R1 R2 R3\nsub R4 R1 R5\nor R6 R7 R8"));
        RecordingModel m;
        m.SetContentString(&doc);
        m.SetNumberOfLines(3);
        QCOMPARE(m.numValidInstructions, 3);
        m.SetNumberOfLines(1);
        QCOMPARE(m.numValidInstructions, 1);

        // a document that takes the place (and perhaps the address) of a deleted one
        auto first = std::make_unique<QTextDocument>(QStringLiteral("add R1 R2 R3"));
        m.SetContentString(first.get());
        m.SetNumberOfLines(1);
        QCOMPARE(m.instr_abstract_table[0][0], QStringLiteral("add"));
        // The first document is destroyed before the second is allocated, which lets the allocator
        // hand out the same address. Both have one line, so neither pointer nor count need differ.
        // No run is started until the new document is set.
        first.reset();
        auto second = std::make_unique<QTextDocument>(QStringLiteral("lw R1 0(R2)"));
        m.SetContentString(second.get());
        m.SetNumberOfLines(1);
        QCOMPARE(m.instr_abstract_table[0][0], QStringLiteral("lw"));
    }

    // Reordering works on the restored records; switching it off restores
    // the editor's order.
    void reorderingOnRestoredRecords()
    {
        QTextDocument doc(QStringLiteral("lw R1 0(R2)\nadd R3 R1 R4\nsub R5 R6 R7"));
        RecordingModel m;
        m.SetContentString(&doc);
        m.SetNumberOfLines(doc.blockCount());
        m.SetDependence(2);
        QCOMPARE(m.instr_abstract_table[1][0], QStringLiteral("sub"));
        QCOMPARE(m.rearranged, (QStringList{"lw R1 0(R2)", "sub R5 R6 R7", "add R3 R1 R4"}));
        // If the moved order had been kept as the reading, row 1 would still be the sub here.
        m.SetDependence(0);
        QCOMPARE(m.instr_abstract_table[1][0], QStringLiteral("add"));
        m.SetDependence(2);
        QCOMPARE(m.rearranged, (QStringList{"lw R1 0(R2)", "sub R5 R6 R7", "add R3 R1 R4"}));
    }
    // A run after an edit finds what a first reading of the edited text finds,
    // whichever lines kept their text and place.
    void editMatchesAFreshReading_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("lines"); // the line count handed over after the edit, -1 for all
        const QString program =
            QStringLiteral("L1:\nlw R1 0(R2)\nadd R3 R1 R4\nsub R5 R6 R7\nbeq R3 R3 L2\nor R8 R9 R10\n"
                           "L2:\nand R11 R3 R12");
        // The sub is the only row before the branch that can move between the lw and the add. Once
        // it reads R1, which the lw writes, it has to stay, so one changed line also changes the
        // order.
        QTest::newRow("one line changed")
            << program << QString(program).replace("sub R5 R6 R7", "sub R5 R6 R1") << -1;
        QTest::newRow("a line made invalid")
            << program << QString(program).replace("add R3 R1 R4", "add R3 R1") << -1;
        QTest::newRow("an invalid line mended")
            << QString(program).replace("add R3 R1 R4", "add R3 R1") << program << -1;
        // The text of the records stays the same, but their block numbers go up by one: L1 moves
        // from block 0 to 1.
        QTest::newRow("an empty line on top") << program << QStringLiteral("\n") + program << -1;
        // L1 and L2 also move down one place in the label table, from 0 and 1 to 1 and 2.
        QTest::newRow("a label before the labels") << program << QStringLiteral("L0:\n") + program << -1;
        QTest::newRow("a label made an instruction")
            << program << QString(program).replace("L1:", "sub R9 R9 R9") << -1;
        QTest::newRow("an instruction made a label")
            << program << QString(program).replace("sub R5 R6 R7", "L9:") << -1;
        QTest::newRow("a label removed") << program << QString(program).replace("L1:\n", "") << -1;
        QTest::newRow("a line grown") << program << QString(program).replace("R12", "R123") << -1;
        QTest::newRow("a line shortened") << QString(program).replace("R12", "R123") << program << -1;
        QTest::newRow("two lines joined") << program << QString(program).replace("L1:\nlw", "L1: lw") << -1;
        QTest::newRow("a line split") << program << QString(program).replace("L2:", "L2:\n") << -1;
        QTest::newRow("the last line gone") << program << program.left(program.lastIndexOf('\n')) << -1;
        // The text is unchanged and only the count drops from 8 to 4, which leaves L1, lw, add and
        // sub.
        QTest::newRow("fewer lines handed over") << program << program << 4;
        QTest::newRow("a comment added") << program << QString(program).replace("R4", "R4 # x") << -1;
        // The pattern includes the colon, so the beq still names L2. Its own line is unchanged,
        // yet the label it branches to is gone.
        QTest::newRow("the label renamed") << program << QString(program).replace("L2:", "L3:") << -1;
        QTest::newRow("mnemonic case") << program << QString(program).replace("add", "ADD") << -1;
    }

    void editMatchesAFreshReading()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, lines);

        // The edit is played as a switch to a second document, so both models can read the same
        // final text while only one has read the earlier one.
        QTextDocument first(before);
        QTextDocument second(after);
        RecordingModel edited;
        edited.SetDependence(Qt::Checked);
        edited.SetContentString(&first);
        edited.SetNumberOfLines(first.blockCount());
        // Drops what the run on the first text reported, since the fresh model has no such
        // entries.
        edited.invalidLines.clear();
        edited.SetContentString(&second);
        edited.SetNumberOfLines(lines < 0 ? second.blockCount() : lines);

        RecordingModel fresh;
        fresh.SetDependence(Qt::Checked);
        fresh.SetContentString(&second);
        fresh.SetNumberOfLines(lines < 0 ? second.blockCount() : lines);
        QCOMPARE(state(edited), state(fresh));

        // And once more on the same document, from the kept reading.
        edited.invalidLines.clear();
        edited.SetForwarding(Qt::Checked);
        // The fresh model gets the same call because forwarding affects the cells and the column
        // count that state() includes.
        fresh.invalidLines.clear();
        fresh.SetForwarding(Qt::Checked);
        QCOMPARE(state(edited), state(fresh));
    }
};

// The guiless main sets up only a core application, so the tests need no display; the documents
// serve as text split into blocks.
QTEST_GUILESS_MAIN(TestModelRerun)
#include "tst_model_rerun.moc"
