// toJsonText writes a run's JSON directly; its bytes must be those of the
// QJsonObject that toJson builds, put through QJsonDocument's indented form,
// for real runs of every option set and layout and for tables holding any
// text a program line can bring: controls, quotes, surrogates alone and in
// pairs, non-characters.

#include "jsontext.h"
#include "optioncompare.h"
#include "run.h"
#include "runmodel.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

#include <iterator>
#include <limits>

// Compares two routes from the same RevealedTable to JSON text, the direct writer and Qt's own
// QJsonDocument, byte for byte. The first tests take the writer alone, its layout and its quoting;
// the later ones pass whole tables through both routes in both diagram layouts. Those tables come
// from example programs, from hand-made edge cases and from a seeded random generator. On a
// mismatch firstDifference cuts out the place where the two texts part, since a whole dump would
// be too long to read.
Q_DECLARE_METATYPE(RunOptions)
Q_DECLARE_METATYPE(RevealedTable)

namespace {

// The reference side of the comparisons: whatever Qt writes here counts as right, so a change to
// toJson has to be matched in toJsonText.
QByteArray throughQt(const RevealedTable &t, DiagramLayout layout)
{
    return QJsonDocument(toJson(t, layout)).toJson(QJsonDocument::Indented);
}

// Where two texts first part, with a little of each, for a readable failure.
QByteArray firstDifference(const QByteArray &a, const QByteArray &b)
{
    qsizetype i = 0;
    // Stops at the first unequal byte or at the end of the shorter text, so a text that is a mere
    // prefix of the other is reported at its own length.
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    // Shows up to 40 bytes before the difference and 40 from it on; qMax keeps the start at 0 when
    // the difference lies near the beginning.
    return "at byte " + QByteArray::number(i) + ": written \"" + a.mid(qMax<qsizetype>(0, i - 40), 80)
           + "\" / Qt's \"" + b.mid(qMax<qsizetype>(0, i - 40), 80) + '"';
}

// "fwd+predict+dep" and the like, "plain" for none.
QByteArray setName(const RunOptions &o)
{
    // The name goes into the row tags, where it tells apart the option sets run on the same file.
    QByteArrayList words;
    if (o.forwarding)
        words << "fwd";
    if (o.branchPrediction)
        words << "predict";
    if (o.delayedBranch)
        words << "delayed";
    if (o.dependence)
        words << "dep";
    return words.isEmpty() ? QByteArray("plain") : words.join('+');
}

// A text of `length` UTF-16 units drawn from what a line may hold, lone
// surrogates included.
QString drawnText(QRandomGenerator &random, int length)
{
    // Many units sit on a boundary: 0x7f and 0x80, 0x7ff and 0x800 are where UTF-8 takes one byte
    // more, and 0xd7ff and 0xe000 enclose the surrogates. Neighbouring draws may also form a valid
    // surrogate pair by chance.
    static const char16_t pool[] = {u'a',   u'Z',   u'0',   u' ',   u'"',   u'\\',  u'/',   u'\t',
                                    u'\n',  u'\r',  u'\b',  u'\f',  0x01,   0x1f,   0x7f,   0x80,
                                    0x9f,   0xe9,   0x7ff,  0x800,  0x2028, 0x20ac, 0xd7ff, 0xd800,
                                    0xdbff, 0xdc00, 0xdfff, 0xe000, 0xfeff, 0xfffe, 0xffff, u'$'};
    QString s;
    // The upper end of bounded is exclusive, so the size of the pool can be passed as it is.
    for (int i = 0; i < length; ++i)
        s += QChar(pool[random.bounded(int(std::size(pool)))]);
    return s;
}

// Draws a table without regard to whether a run could produce it, as both routes must agree on any
// content. The generator is shared, so adding, removing or reordering a draw changes everything
// drawn after it, later tables included.
RevealedTable drawnTable(QRandomGenerator &random)
{
    static const QColor colours[] = {
        CellColor::normal(),    CellColor::forwarded(), CellColor::flushed(),     CellColor::delayed(),
        CellColor::predicted(), QColor(1, 2, 3),        QColor(0xfe, 0xdc, 0xba), QColor()};
    RevealedTable t;
    t.columns = random.bounded(6);
    t.stages = stageHeadings();
    const int placements = random.bounded(4);
    for (int p = 0; p < placements; ++p)
        t.placements << drawnText(random, random.bounded(8));
    for (int s = 0; s < t.stages.size(); ++s) {
        QList<TableCell> row;
        QList<int> owners;
        for (int c = 0; c < t.columns; ++c) {
            TableCell cell;
            cell.text = drawnText(random, random.bounded(5));
            cell.color = colours[random.bounded(int(std::size(colours)))];
            // The + 1 makes EndSlot itself possible, the upper end being exclusive. A kind placed
            // behind EndSlot in the enumeration would not be drawn until this line names it.
            cell.cause.kind = CauseKind(random.bounded(int(CauseKind::EndSlot) + 1));
            cell.cause.stage = random.bounded(-1, 6);
            cell.cause.op = drawnText(random, random.bounded(4));
            cell.cause.line = random.bounded(-1, 40);
            cell.cause.reg = random.bounded(2) ? drawnText(random, random.bounded(4)) : QString();
            cell.cause.other = drawnText(random, random.bounded(4));
            cell.cause.otherLine = random.bounded(-1, 40);
            cell.cause.otherStage = random.bounded(-1, 6);
            cell.cause.forwardsReg = drawnText(random, random.bounded(3));
            cell.cause.forwardsTo = drawnText(random, random.bounded(3));
            cell.cause.forwardsToLine = random.bounded(-1, 40);
            row.append(cell);
            // Gives -1 up to placements, and the latter is one past the last valid index: with
            // three placements, 3 is drawn as well. Both routes must treat such an owner alike.
            owners.append(random.bounded(-1, placements + 1));
        }
        t.cells.append(row);
        t.placement.append(owners);
    }
    // Line numbers and reasons are added in pairs, so the two lists stay equally long. The count
    // is drawn once, in the loop's initialiser.
    for (int i = random.bounded(3); i > 0; --i) {
        t.invalidLines << random.bounded(-3, 200);
        t.invalidReasons << drawnText(random, random.bounded(12));
    }
    for (int i = random.bounded(3); i > 0; --i)
        t.rearranged << drawnText(random, random.bounded(12));
    t.stats.cycles = random.bounded(0, 100);
    // May be 0 while cycles is not, which takes both routes through a CPI without instructions.
    t.stats.instructions = random.bounded(0, 40);
    t.stats.stallCycles = random.bounded(0, 20);
    t.stats.forwarded = random.bounded(0, 20);
    t.stats.flushed = random.bounded(0, 20);
    t.stats.bubbles = random.bounded(0, 20);
    t.stats.truncated = random.bounded(2);
    return t;
}

} // namespace

class TestModelJsonText : public QObject
{
    Q_OBJECT

private slots:
    void writerLayout_data();
    void writerLayout();
    void quotedAsQtQuotes_data();
    void quotedAsQtQuotes();
    void examplesUnderEveryOptionSet_data();
    void examplesUnderEveryOptionSet();
    void craftedTables_data();
    void craftedTables();
    void drawnTables();
};

void TestModelJsonText::writerLayout_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QByteArray>("expected");
    // Even an empty object is spread over two lines, and the text ends in a line feed, as Qt's
    // indented form has it.
    QTest::newRow("empty object") << 0 << QByteArray("{\n}\n");
    QTest::newRow("empty array inside") << 1 << QByteArray("{\n    \"a\": [\n    ]\n}\n");
    QTest::newRow("nested") << 2
                            << QByteArray(
                                   "{\n    \"a\": [\n        1,\n        -20,\n        {\n"
                                   "            \"b\": true\n        }\n    ],\n    \"c\": \"x\"\n}\n");
    // deeper than the writer's run of spaces, as Qt writes it
    QJsonArray deep{1};
    // The array starts as [1] and is wrapped 19 times, which gives the twenty levels that case 4
    // of writerLayout opens.
    for (int i = 0; i < 19; ++i)
        deep = QJsonArray{deep};
    QTest::newRow("twenty deep") << 4 << QJsonDocument(deep).toJson(QJsonDocument::Indented);
    // The extremes of int, where negating the smallest would overflow, then a fraction, then
    // infinity, which JSON cannot express and which is written as null.
    QTest::newRow("numbers") << 3
                             << QByteArray("[\n    2147483647,\n    -2147483648,\n    1.5,\n    null\n]\n");
}

void TestModelJsonText::writerLayout()
{
    QFETCH(int, shape);
    QFETCH(QByteArray, expected);
    // a first allocation of a few bytes only: the writer grows as it goes
    IndentedJsonWriter w(1);
    // The numbers match the shape column. Shape 3, the numbers, is handled by the default branch.
    switch (shape) {
    case 0:
        w.beginObject();
        w.end();
        break;
    case 1:
        // One end serves objects and arrays alike and closes whichever was opened last: the first
        // call here closes the array, the second the object.
        w.beginObject();
        w.key("a");
        w.beginArray();
        w.end();
        w.end();
        break;
    case 2:
        w.beginObject();
        w.key("a");
        w.beginArray();
        w.value(1);
        w.value(-20);
        w.beginObject();
        w.key("b");
        w.value(true);
        w.end();
        w.end();
        w.key("c");
        w.value(QStringLiteral("x"));
        w.end();
        break;
    case 4:
        for (int i = 0; i < 20; ++i)
            w.beginArray();
        w.value(1);
        for (int i = 0; i < 20; ++i)
            w.end();
        break;
    default:
        w.beginArray();
        w.value(std::numeric_limits<int>::max());
        w.value(std::numeric_limits<int>::min());
        w.value(1.5);
        w.value(std::numeric_limits<double>::infinity());
        w.end();
    }
    // an end too many writes nothing
    w.end();
    // Taking the text also resets the writer, so it can be compared just once; the lines below
    // rely on that reset.
    QCOMPARE(w.take(), expected);
    // and a taken writer starts again empty
    w.beginArray();
    w.end();
    QCOMPARE(w.take(), QByteArray("[\n]\n"));
}

void TestModelJsonText::quotedAsQtQuotes_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("plain") << QStringLiteral("add $t1, $t0, $t2");
    QTest::newRow("quote and backslash") << QStringLiteral("a\"b\\c/d");
    QTest::newRow("named controls") << QStringLiteral("\b\f\n\r\t");
    // The length is passed because the text begins with a zero unit, which would otherwise end it
    // at once.
    QTest::newRow("other controls") << QString::fromUtf16(u"\u0000\u0001\u001b\u001f", 4);
    QTest::newRow("delete and C1") << QString::fromUtf16(u"\u007f\u0080\u009f", 3);
    QTest::newRow("two-byte") << QString::fromUtf16(u"\u00e9\u07ff");
    QTest::newRow("three-byte") << QString::fromUtf16(u"\u0800\u2028\u20ac\ufeff\ufffe\uffff");
    QTest::newRow("pair") << QString::fromUtf16(u"x\U0001F600y");
    // An array is used because a string literal cannot name a lone surrogate. The units give a
    // high one before a letter, a low one by itself, a high one before a valid pair (0xdbff
    // 0xdfff), and a high one at the very end with nothing to look ahead to.
    const char16_t alone[] = {0xd800, u'a', 0xdc00, 0xdbff, 0xdbff, 0xdfff, 0xd800};
    QTest::newRow("surrogates alone") << QString::fromUtf16(alone, int(std::size(alone)));
    const char16_t reversed[] = {0xdc00, 0xd800};
    QTest::newRow("pair reversed") << QString::fromUtf16(reversed, 2);
    // Printable ASCII is copied in blocks of eight units: a long plain run,
    // and each kind of unit that must leave a block at every place in and
    // around the first blocks, a pair split across a block's end among them.
    QTest::newRow("long plain") << QStringLiteral("add $t1, $t0, $t2 is in EX, issued normally ~");
    const struct {
        const char *name;
        QString unit;
    } specials[] = {{"quote", QStringLiteral("\"")},
                    {"backslash", QStringLiteral("\\")},
                    {"line feed", QStringLiteral("\n")},
                    {"nul", QString(QChar(0))},
                    {"unit separator", QString(QChar(0x1f))},
                    {"delete", QString(QChar(0x7f))},
                    {"two-byte", QString(QChar(0xe9))},
                    {"three-byte", QString(QChar(0x20ac))},
                    {"from U+8000", QString(QChar(0x8000))},
                    {"lone surrogate", QString(QChar(0xdc00))},
                    {"pair", QString::fromUtf16(u"\U0001F600")}};
    // Eleven specials at 18 places make 198 rows. At 7 the pair takes units 7 and 8 and so
    // straddles the end of the first block of eight; at 15 it does the same with the second. The
    // filler has 18 units, so left(17) still gets its full length.
    for (const auto &special : specials)
        for (int at = 0; at <= 17; ++at)
            QTest::addRow("%s at %d", special.name, at) << QStringLiteral("lw $t0, 4($sp)~xyz").left(at)
                                                               + special.unit
                                                               + QStringLiteral(" then plain text after it");
}

void TestModelJsonText::quotedAsQtQuotes()
{
    QFETCH(QString, text);
    // Starts with a byte already in place, to show that appendQuoted adds to the text and does not
    // replace it.
    QByteArray written = "x";
    IndentedJsonWriter::appendQuoted(written, text);
    // The text is wrapped in an array to make a document of it, and the two brackets are cut off
    // again: an empty text gives [""], of which the middle two bytes remain.
    const QByteArray qt = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    QCOMPARE(written, "x" + qt.mid(1, qt.size() - 2));
}

void TestModelJsonText::examplesUnderEveryOptionSet_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<RunOptions>("options");
    QTest::addColumn<bool>("lite");
    const QDir dir(QStringLiteral(TAVRIN_EXAMPLES_DIR));
    const QStringList full = dir.entryList({QStringLiteral("*.s")}, QDir::Files, QDir::Name);
    // entryList returns an empty list for a missing directory, which would leave the test with no
    // rows to compare; this check and the one for the lite files turn that into a failure.
    QVERIFY(full.size() >= 6);
    for (const QString &f : full)
        for (const RunOptions &set : allOptionSets())
            QTest::addRow("%s %s", qPrintable(f), setName(set).constData())
                << dir.filePath(f) << set << false;
    // The lite examples are run once, with default options, and flagged so that the test computes
    // them with the Lite build.
    const QDir lite(dir.filePath(QStringLiteral("lite")));
    const QStringList liteFiles = lite.entryList({QStringLiteral("*.s")}, QDir::Files, QDir::Name);
    QVERIFY(!liteFiles.isEmpty());
    for (const QString &f : liteFiles)
        QTest::addRow("lite %s", qPrintable(f)) << lite.filePath(f) << RunOptions() << true;
}

void TestModelJsonText::examplesUnderEveryOptionSet()
{
    QFETCH(QString, file);
    QFETCH(RunOptions, options);
    QFETCH(bool, lite);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const RevealedTable t = computeRun(programLines(QString::fromUtf8(f.readAll())), options,
                                       lite ? PipelineBuild::Lite : PipelineBuild::Full);
    // A run without columns would make the comparison below nearly meaningless, so it fails here
    // first.
    QVERIFY(t.columns > 0);
    for (const DiagramLayout layout : {DiagramLayout::StageRows, DiagramLayout::InstructionRows}) {
        const QByteArray written = toJsonText(t, layout);
        const QByteArray qt = throughQt(t, layout);
        QVERIFY2(written == qt, firstDifference(written, qt).constData());
    }
}

void TestModelJsonText::craftedTables_data()
{
    QTest::addColumn<RevealedTable>("table");
    QTest::newRow("nothing run") << RevealedTable();
    // Has a list of cells for each heading but nothing in them, so that what gets tested is the
    // refused lines, the rearranged program and the figures. One of the reasons is empty, the
    // others need escaping.
    RevealedTable lines;
    lines.stages = stageHeadings();
    lines.cells.resize(lines.stages.size());
    lines.invalidLines = {0, 3, 99};
    lines.invalidReasons = {QStringLiteral("\"x\" is no mnemonic"), QString(),
                            QString::fromUtf16(u"tab\there\u00e9")};
    lines.rearranged = {QStringLiteral("lw $t0, 0($a0)"), QStringLiteral("back\\slash")};
    lines.stats.cycles = 7;
    lines.stats.instructions = 3;
    lines.stats.truncated = true;
    QTest::newRow("refused lines, no cells") << lines;
    // cells shorter than the columns are padded with empty, uncoloured cells
    RevealedTable ragged;
    // The first row has one cell for three columns and the second none, and the lists of
    // placements are just as short.
    ragged.columns = 3;
    ragged.stages = {QStringLiteral("IF"), QStringLiteral("ID")};
    ragged.cells = {{TableCell{QStringLiteral("add"), CellColor::forwarded(), CellCause()}}, {}};
    ragged.placement = {{0}, {}};
    ragged.placements = {QStringLiteral("add")};
    ragged.stats.cycles = 2;
    ragged.stats.instructions = 1;
    QTest::newRow("ragged rows") << ragged;
    // Keeps the two rows of cells under the complete list of headings, so the remaining stages
    // have no row at all to read from.
    RevealedTable fewRows = ragged;
    fewRows.stages = stageHeadings();
    fewRows.columns = 2;
    QTest::newRow("fewer rows than stages, more cells than columns") << fewRows;
    RevealedTable told = ragged;
    // Writes through a reference into the copy. Access by the non-const operator[] detaches the
    // shared lists, so ragged keeps its untold cell.
    CellCause &c = told.cells[0][0].cause;
    c.kind = CauseKind::DataStall;
    c.stage = 1;
    c.op = QStringLiteral("add");
    c.reg = QStringLiteral("$t0");
    c.other = QStringLiteral("lw");
    c.otherLine = 0;
    c.otherStage = 3;
    told.stats.cycles = 10;
    // 10 / 3 has no finite decimal form, so both routes must also agree on how the CPI is cut to
    // digits.
    told.stats.instructions = 3; // a CPI of 3.33
    QTest::newRow("a told cell") << told;
}

void TestModelJsonText::craftedTables()
{
    QFETCH(RevealedTable, table);
    for (const DiagramLayout layout : {DiagramLayout::StageRows, DiagramLayout::InstructionRows}) {
        const QByteArray written = toJsonText(table, layout);
        const QByteArray qt = throughQt(table, layout);
        QVERIFY2(written == qt, firstDifference(written, qt).constData());
    }
}

void TestModelJsonText::drawnTables()
{
    // The fixed seed gives the same 400 tables on each run, so a failure can be repeated. One
    // generator serves the whole loop: table 57 is reached by drawing the 57 tables before it.
    QRandomGenerator random(26);
    for (int i = 0; i < 400; ++i) {
        const RevealedTable t = drawnTable(random);
        for (const DiagramLayout layout : {DiagramLayout::StageRows, DiagramLayout::InstructionRows}) {
            const QByteArray written = toJsonText(t, layout);
            const QByteArray qt = throughQt(t, layout);
            QVERIFY2(written == qt,
                     (QByteArray("table ") + QByteArray::number(i) + ' ' + firstDifference(written, qt))
                         .constData());
        }
    }
}

// No application object is created; these tests use neither an event loop nor a GUI.
QTEST_APPLESS_MAIN(TestModelJsonText)
#include "tst_model_jsontext.moc"
