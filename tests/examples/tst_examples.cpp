#include <QDir>
#include <QTextDocument>
#include <QtTest>

#include "examples.h"
#include "programfile.h"
#include "runrecorder.h"

// The example programs: shipped inside the programs as the files in
// examples/, each with its one-line comment, and each showing in its table
// what that comment promises.
class TestExamples : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QLoggingCategory::setFilterRules("tavrin.pipeline.debug=false"); }
    void shippedAsTheFiles_data();
    void shippedAsTheFiles();
    void tables_data();
    void tables();
    void liteTables_data();
    void liteTables();
    void describe_data();
    void describe();
};

namespace {

struct Mark {
    int stage, cycle;
    QColor color;
};

// Stage row `stage` of the table, "" for an empty cell.
QStringList row(const RevealedTable &t, int stage)
{
    QStringList out;
    for (const TableCell &c : t.cells.value(stage))
        out << c.text;
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

Example find(const QString &name)
{
    for (const Example &e : Examples::all())
        if (e.fileName == name)
            return e;
    return {};
}

} // namespace

Q_DECLARE_METATYPE(QList<Mark>)
Q_DECLARE_METATYPE(QList<Example>)
Q_DECLARE_METATYPE(RunOptions)

void TestExamples::shippedAsTheFiles_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QList<Example>>("shipped");
    QTest::addColumn<int>("atLeast");
    QTest::newRow("tavrin") << EXAMPLES_DIR << Examples::all() << 6;
    QTest::newRow("tavrin-lite") << EXAMPLES_DIR "/lite" << Examples::lite() << 4;
}

void TestExamples::shippedAsTheFiles()
{
    QFETCH(QString, folder);
    QFETCH(QList<Example>, shipped);
    QFETCH(int, atLeast);
    const QDir dir(folder);
    const QStringList files = dir.entryList({"*.s"}, QDir::Files, QDir::Name);
    QVERIFY(shipped.size() >= atLeast);
    QCOMPARE(shipped.size(), files.size());
    for (int i = 0; i < shipped.size(); ++i) {
        QCOMPARE(shipped[i].fileName, files[i]);
        QCOMPARE(shipped[i].text, ProgramFile::read(dir.filePath(files[i])).text);
        // One comment line on top, with a title and what to look at.
        QVERIFY2(shipped[i].text.startsWith("# "), qPrintable(files[i]));
        QVERIFY(!shipped[i].text.section('\n', 1, 1).startsWith('#'));
        QVERIFY(!shipped[i].title.isEmpty());
        QVERIFY(shipped[i].summary.size() > shipped[i].title.size() + 10);
        QVERIFY(ProgramFile::lineCount(shipped[i].text) <= 10);
    }
}

void TestExamples::tables_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<RunOptions>("options");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("fetch");  // the IF row
    QTest::addColumn<QStringList>("decode"); // the ID row
    QTest::addColumn<QList<Mark>>("marks");  // cells of a colour of their own
    QTest::addColumn<QList<int>>("invalid");
    QTest::addColumn<QStringList>("rearranged");

    const QColor yellow = CellColor::forwarded(), flushed = CellColor::flushed();
    const QColor delayed = CellColor::delayed(), predicted = CellColor::predicted();
    RunOptions none, fwd, pred, dlb, dep;
    fwd.forwarding = true;
    pred.branchPrediction = true;
    dlb.delayedBranch = true;
    dep.dependence = true;

    // add waits twice in ID for lw's $t0; sub waits in IF behind it.
    QTest::newRow("load-use") << "01-load-use.s" << none << 10
                              << QStringList{"lw", "add", "sub", "sub", "sub"}
                              << QStringList{"", "lw", "add", "add", "add", "sub"} << QList<Mark>{}
                              << QList<int>{} << QStringList{};
    QTest::newRow("load-use, forwarding")
        << "02-load-use-forwarding.s" << fwd << 9 << QStringList{"lw", "add", "sub", "sub"}
        << QStringList{"", "lw", "add", "add", "sub"}
        << QList<Mark>{{3, 3, yellow}, {2, 4, yellow}, {2, 5, yellow}} << QList<int>{} << QStringList{};
    QTest::newRow("load-use, no forwarding")
        << "02-load-use-forwarding.s" << none << 11 << QStringList{"lw", "add", "sub", "sub", "sub"}
        << QStringList{"", "lw", "add", "add", "add", "sub", "sub"} << QList<Mark>{} << QList<int>{}
        << QStringList{};
    // Round the loop until the cycle limit; sub fetched behind bne each time.
    const QStringList loopFetch{"addi", "bne", "sub", "sub", "sub", "addi", "bne"};
    QTest::newRow("branch loop") << "03-branch-loop.s" << none << 31 << loopFetch
                                 << QStringList{"", "addi", "bne", "bne", "bne", "sub", "addi"}
                                 << QList<Mark>{{1, 5, flushed}, {2, 6, flushed}, {1, 10, flushed}}
                                 << QList<int>{} << QStringList{};
    QTest::newRow("branch loop, prediction")
        << "03-branch-loop.s" << pred << 33 << QStringList{"addi", "bne", "sub", "sub", "sub", "NOP", "addi"}
        << QStringList{"", "addi", "bne", "bne", "bne", "sub", "NOP", "addi"}
        << QList<Mark>{{1, 5, predicted}, {0, 5, delayed}, {1, 6, delayed}} << QList<int>{} << QStringList{};
    QTest::newRow("branch loop, delayed branch")
        << "03-branch-loop.s" << dlb << 31 << QStringList{"addi", "bne", "NOP", "NOP", "NOP", "addi"}
        << QStringList{"", "addi", "bne", "bne", "bne", "NOP", "addi"}
        << QList<Mark>{{0, 2, delayed}, {1, 5, delayed}} << QList<int>{} << QStringList{};
    QTest::newRow("load delay, reordered")
        << "04-load-delay-reordered.s" << dep << 8 << QStringList{"lw", "or", "add"}
        << QStringList{"", "lw", "or", "add"} << QList<Mark>{} << QList<int>{}
        << QStringList{"lw $t0 0($t1)", "or $t4 $t5 $t6", "add $t2 $t0 $t3"};
    QTest::newRow("load delay, in order")
        << "04-load-delay-reordered.s" << none << 10 << QStringList{"lw", "add", "or", "or", "or"}
        << QStringList{"", "lw", "add", "add", "add", "or"} << QList<Mark>{} << QList<int>{} << QStringList{};
    // jr waits in ID for $ra; the add behind it never runs.
    QTest::newRow("jr stall") << "05-jr-stall.s" << none << 10 << QStringList{"lw", "jr"}
                              << QStringList{"", "lw", "jr", "jr", "jr", "jr"} << QList<Mark>{}
                              << QList<int>{} << QStringList{};
    QTest::newRow("jr stall, forwarding")
        << "05-jr-stall.s" << fwd << 9 << QStringList{"lw", "jr"} << QStringList{"", "lw", "jr", "jr", "jr"}
        << QList<Mark>{{1, 4, yellow}, {3, 3, yellow}} << QList<int>{} << QStringList{};
    // Lines 3 and 5 of the file (2 and 4 counted from 0) are skipped.
    QTest::newRow("invalid lines") << "06-invalid-lines.s" << none << 9
                                   << QStringList{"add", "add", "or", "or"}
                                   << QStringList{"", "add", "add", "add", "or"} << QList<Mark>{}
                                   << QList<int>{2, 4} << QStringList{};
}

void TestExamples::tables()
{
    QFETCH(QString, file);
    QFETCH(RunOptions, options);
    QFETCH(int, columns);
    QFETCH(QStringList, fetch);
    QFETCH(QStringList, decode);
    QFETCH(QList<Mark>, marks);
    QFETCH(QList<int>, invalid);
    QFETCH(QStringList, rearranged);

    const Example example = find(file);
    QVERIFY2(!example.text.isEmpty(), qPrintable(file));
    QTextDocument doc(example.text);
    RecordingModel model;
    model.run(&doc, options);
    const RevealedTable t = snapshot(model);
    QCOMPARE(t.columns, columns);
    QCOMPARE(row(t, 0).mid(0, fetch.size()), fetch);
    QCOMPARE(row(t, 1).mid(0, decode.size()), decode);
    QCOMPARE(t.invalidLines, invalid);
    QCOMPARE(t.rearranged, rearranged);
    // Cells not named keep the ordinary blue, unless the run marks them.
    for (const Mark &m : marks)
        QVERIFY2(t.cells[m.stage][m.cycle].color == m.color,
                 qPrintable(QString("(%1, %2) is %3")
                                .arg(m.stage)
                                .arg(m.cycle)
                                .arg(t.cells[m.stage][m.cycle].color.name())));
    if (marks.isEmpty())
        for (const QList<TableCell> &r : t.cells)
            for (const TableCell &c : r)
                QVERIFY(c.text.isEmpty() || c.color == CellColor::normal());

    // The reduced build reads every example too: one cycle apart, no hazards.
    RecordingLiteModel lite;
    lite.run(&doc);
    const RevealedTable l = snapshot(lite);
    QCOMPARE(l.columns, 3 + 5);
}

void TestExamples::liteTables_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("fetch"); // the IF row
    QTest::addColumn<QList<int>>("skipped");

    // Four instructions, one cycle apart: the last leaves WB in cycle 8.
    QTest::newRow("one cycle apart") << "01-one-cycle-apart.s" << 9 << QStringList{"add", "sub", "and", "or"}
                                     << QList<int>{};
    // add right behind the lw whose $t0 it reads, sw right behind add.
    QTest::newRow("no waiting") << "02-no-waiting.s" << 8 << QStringList{"lw", "add", "sw"} << QList<int>{};
    // the label takes no cycle; beq and j neither jump nor flush
    QTest::newRow("branches flow through")
        << "03-branches-flow-through.s" << 9 << QStringList{"addi", "beq", "j", "sub"} << QList<int>{};
    QTest::newRow("skipped lines") << "04-skipped-lines.s" << 8 << QStringList{"add", "lui", "or"}
                                   << QList<int>{2, 3};
}

// Each of the reduced build's examples shows in its table what its comment
// says: every instruction one cycle behind the one before, none waiting,
// none repeated, and the lines it does not know left out.
void TestExamples::liteTables()
{
    QFETCH(QString, file);
    QFETCH(int, columns);
    QFETCH(QStringList, fetch);
    QFETCH(QList<int>, skipped);

    Example example;
    for (const Example &e : Examples::lite())
        if (e.fileName == file)
            example = e;
    QVERIFY2(!example.text.isEmpty(), qPrintable(file));
    QTextDocument doc(example.text);
    RecordingLiteModel lite;
    lite.run(&doc);
    const RevealedTable t = snapshot(lite);
    QCOMPARE(t.columns, columns);
    QCOMPARE(t.invalidLines, skipped);
    QCOMPARE(t.stages, QStringList({"IF", "ID", "EX", "ALU", "WB"}));
    // instruction i is in stage s in cycle i + s, and nowhere else
    for (int s = 0; s < 5; ++s) {
        QStringList expected(columns, QString());
        for (int i = 0; i < fetch.size(); ++i)
            expected[i + s] = fetch[i];
        QStringList shown;
        for (const TableCell &c : t.cells.value(s))
            shown << c.text;
        QCOMPARE(shown, expected);
    }
    QCOMPARE(t.stats.stallCycles, 0);
    QCOMPARE(t.stats.instructions, fetch.size());
}

void TestExamples::describe_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("summary");
    QTest::newRow("title and what to see") << "# Jr stall: jr waits\nj L"
                                           << "Jr stall"
                                           << "Jr stall: jr waits";
    QTest::newRow("no colon") << "#   Just a loop  \nL:"
                              << "Just a loop"
                              << "Just a loop";
    QTest::newRow("no comment") << "add R1 R2 R3"
                                << "add R1 R2 R3"
                                << "add R1 R2 R3";
}

void TestExamples::describe()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(QString, summary);
    QString t, s;
    Examples::describe(text, &t, &s);
    QCOMPARE(t, title);
    QCOMPARE(s, summary);
}

QTEST_GUILESS_MAIN(TestExamples)
#include "tst_examples.moc"
