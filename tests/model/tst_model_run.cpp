// computeRun, the plain call beneath the option slots: for every option set
// it gives the table the window's slots give, the reduced build ignores the
// options, and the two branch options exclude each other as the boxes do.

#include "optioncompare.h"
#include "run.h"
#include "runmodel.h"
#include "runrecorder.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTest>
#include <QTextDocument>

#include <iterator>
#include <memory>

Q_DECLARE_METATYPE(RunOptions)

namespace {

// Everything a front end prints of a run: both JSON layouts (cells, colours,
// causes, the skipped lines and their reasons, the listing, the statistics)
// and the explained text.
QString described(const RevealedTable &t)
{
    return QString::fromUtf8(
               QJsonDocument(toJson(t, DiagramLayout::StageRows)).toJson(QJsonDocument::Compact))
           + QLatin1Char('\n')
           + QString::fromUtf8(
               QJsonDocument(toJson(t, DiagramLayout::InstructionRows)).toJson(QJsonDocument::Compact))
           + QLatin1Char('\n') + toText(t, DiagramLayout::StageRows, true);
}

// The window's way: the program is started, then the boxes of `options` are
// ticked one by one, top to bottom, each tick running again on the live
// document; the table is then revealed to its end. The editor marks the
// invalid lines of the latest run, so only those are kept.
RevealedTable throughTheSlots(const QStringList &lines, const RunOptions &options)
{
    QTextDocument doc;
    doc.setPlainText(lines.join(QLatin1Char('\n')));
    RecordingModel model;
    model.SetContentString(&doc);
    const auto latest = [&model](auto slot, int value) {
        model.invalidLines.clear();
        model.invalidReasons.clear();
        (model.*slot)(value);
    };
    latest(&RecordingModel::SetNumberOfLines, doc.blockCount());
    if (options.forwarding)
        latest(&RecordingModel::SetForwarding, Qt::Checked);
    if (options.branchPrediction)
        latest(&RecordingModel::SetBranchPrediction, Qt::Checked);
    if (options.delayedBranch)
        latest(&RecordingModel::SetDelayedBranch, Qt::Checked);
    if (options.dependence)
        latest(&RecordingModel::SetDependence, Qt::Checked);
    model.revealAll();
    return snapshot(model);
}

const QList<QPair<const char *, QStringList>> &programs()
{
    static const QList<QPair<const char *, QStringList>> list{
        {"load-use", {"lw R1 0(R2)", "add R3 R1 R4", "sub R5 R6 R7"}},
        {"taken branch", {"sub R4 R5 R6", "beq R1 R1 L1", "add R7 R8 R9", "L1:", "or R10 R11 R12"}},
        {"untaken bne and a store",
         {"lw R1 4($sp)", "bne R1 R1 end", "sw R1 8($sp)", "end:", "add R2 R1 R1"}},
        {"endless loop", {"loop:", "addi R1 R1 1", "beq R1 R1 loop"}},
        {"jr and jal", {"jal f", "add R1 R2 R3", "f:", "lw R31 0(R2)", "jr R31", "or R4 R5 R6"}},
        {"reordered", {"lw R1 0(R2)", "add R3 R1 R4", "sub R5 R6 R7", "and R8 R9 R10", "lui R11 4"}},
        {"invalid lines", {"add R1 R2", "bogus", "", "lw R1 ($sp)", "a:b", "add R1 R2 R3 # ok", "nop"}},
        {"missing label", {"beq R1 R2 nowhere", "add R3 R4 R5"}},
        {"empty", {}},
    };
    return list;
}

// One row per program of the table above.
void programRows()
{
    QTest::addColumn<QStringList>("lines");
    for (const auto &p : programs())
        QTest::newRow(p.first) << p.second;
}

QString setName(const RunOptions &o)
{
    QStringList words;
    if (o.forwarding)
        words << QStringLiteral("fwd");
    if (o.branchPrediction)
        words << QStringLiteral("pred");
    if (o.delayedBranch)
        words << QStringLiteral("delay");
    if (o.dependence)
        words << QStringLiteral("dep");
    return words.isEmpty() ? QStringLiteral("none") : words.join(QLatin1Char('+'));
}

} // namespace

class TestModelRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false")); }

    void twelveSets()
    {
        const QList<RunOptions> sets = allOptionSets();
        QCOMPARE(sets.size(), 12);
        for (int i = 0; i < sets.size(); ++i) {
            QVERIFY2(sets[i].allowed(), qPrintable(setName(sets[i])));
            for (int j = 0; j < i; ++j)
                QVERIFY2(sets[i] != sets[j], qPrintable(setName(sets[i])));
        }
    }

    void sameAsTheSlots_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<RunOptions>("options");
        for (const auto &p : programs())
            for (const RunOptions &o : allOptionSets())
                QTest::addRow("%s, %s", p.first, qPrintable(setName(o))) << p.second << o;
    }

    // The call gives, cell for cell, what the window shows for the same
    // program and boxes.
    void sameAsTheSlots()
    {
        QFETCH(QStringList, lines);
        QFETCH(RunOptions, options);
        const RevealedTable window = throughTheSlots(lines, options);
        const RevealedTable call = computeRun(lines, options);
        QCOMPARE(call.invalidLines, window.invalidLines);
        QCOMPARE(call.invalidReasons, window.invalidReasons);
        QCOMPARE(call.rearranged, window.rearranged);
        QCOMPARE(call.stats, window.stats);
        QCOMPARE(described(call), described(window));
    }

    // The options change the table (or the sets above would prove nothing).
    void optionsMatter()
    {
        const QStringList loadUse = programs().at(0).second;
        const QStringList taken = programs().at(1).second;
        RunOptions fwd;
        fwd.forwarding = true;
        QVERIFY(computeRun(loadUse, fwd).stats.cycles < computeRun(loadUse).stats.cycles);
        const QString plain = described(computeRun(taken));
        QVERIFY(described(computeRun(taken, RunOptions().withBranchPrediction(true))) != plain);
        QVERIFY(described(computeRun(taken, RunOptions().withDelayedBranch(true))) != plain);
    }

    void compareUsesTheCall_data() { programRows(); }

    // Each row of Compare holds the statistics the window shows under its set.
    void compareUsesTheCall()
    {
        QFETCH(QStringList, lines);
        const QList<OptionSetResult> rows = compareOptionSets(lines);
        const QList<RunOptions> sets = allOptionSets();
        QCOMPARE(rows.size(), sets.size());
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].options, sets[i]);
            QCOMPARE(rows[i].stats, throughTheSlots(lines, sets[i]).stats);
        }
    }

    void liteIgnoresOptions_data() { programRows(); }

    // The reduced build runs as its own model does, whatever the options.
    void liteIgnoresOptions()
    {
        QFETCH(QStringList, lines);
        QTextDocument doc;
        doc.setPlainText(lines.join(QLatin1Char('\n')));
        RecordingLiteModel model;
        model.run(&doc);
        const QString lite = described(snapshot(model));
        RunOptions all{true, true, false, true};
        for (const RunOptions &o : {RunOptions(), all, RunOptions().withDelayedBranch(true)})
            QCOMPARE(described(computeRun(lines, o, PipelineBuild::Lite)), lite);
    }

    void exclusions_data()
    {
        QTest::addColumn<QString>("ticks"); // p/d: tick, P/D: untick, one letter a click
        QTest::addColumn<bool>("prediction");
        QTest::addColumn<bool>("delayed");
        QTest::newRow("prediction") << "p" << true << false;
        QTest::newRow("delayed") << "d" << false << true;
        QTest::newRow("delayed after prediction") << "pd" << false << true;
        QTest::newRow("prediction after delayed") << "dp" << true << false;
        QTest::newRow("back and forth") << "pdp" << true << false;
        QTest::newRow("unticking the other leaves it") << "pD" << true << false;
        QTest::newRow("unticking the other, mirrored") << "dP" << false << true;
        QTest::newRow("unticked again") << "pdD" << false << false;
        QTest::newRow("both unticked") << "pPdD" << false << false;
    }

    // The value type's rules are the boxes': the same clicks leave the same
    // options on the model and in the value, and never both branch options.
    void exclusions()
    {
        QFETCH(QString, ticks);
        QFETCH(bool, prediction);
        QFETCH(bool, delayed);
        const QStringList lines = programs().at(1).second;
        QTextDocument doc;
        doc.setPlainText(lines.join(QLatin1Char('\n')));
        RecordingModel model;
        model.SetContentString(&doc);
        model.SetNumberOfLines(doc.blockCount());
        RunOptions value;
        for (const QChar c : ticks) {
            model.invalidLines.clear();
            model.invalidReasons.clear();
            const bool on = c.isLower();
            if (c.toLower() == QLatin1Char('p')) {
                model.SetBranchPrediction(on ? Qt::Checked : Qt::Unchecked);
                value = value.withBranchPrediction(on);
            } else {
                model.SetDelayedBranch(on ? Qt::Checked : Qt::Unchecked);
                value = value.withDelayedBranch(on);
            }
            QVERIFY(value.allowed());
            QCOMPARE(model.options(), value);
        }
        QCOMPARE(value.branchPrediction, prediction);
        QCOMPARE(value.delayedBranch, delayed);
        model.revealAll();
        QCOMPARE(described(computeRun(lines, value)), described(snapshot(model)));
    }

    // A set with both branch options is none the window shows; the call runs
    // it as the window leaves both boxes ticked top to bottom.
    void bothBranchOptions()
    {
        RunOptions both;
        both.branchPrediction = true;
        both.delayedBranch = true;
        QVERIFY(!both.allowed());
        QCOMPARE(both.asWindowLeavesIt(), RunOptions().withDelayedBranch(true));
        const QStringList lines = programs().at(1).second;
        QCOMPARE(described(computeRun(lines, both)), described(throughTheSlots(lines, both)));
        QCOMPARE(described(computeRun(lines, both)),
                 described(computeRun(lines, RunOptions().withDelayedBranch(true))));

        RecordingModel model;
        model.setOptions(both);
        QCOMPARE(model.options(), RunOptions().withDelayedBranch(true));
    }

    void lines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << "" << QStringList{""};
        QTest::newRow("line feeds") << "a\nb\n" << QStringList{"a", "b", ""};
        QTest::newRow("carriage returns dropped before a line feed") << "a\r\nb\r\n"
                                                                     << QStringList{"a", "b", ""};
        QTest::newRow("a lone carriage return ends a line") << "a\rb\r" << QStringList{"a", "b", ""};
        QTest::newRow("a carriage return before one that ends a line")
            << "x\r\r\ny\r\r\r\n"
            << QStringList{"x", "", "y", "", "", ""};
        QTest::newRow("separators and frame marks")
            << QString::fromUtf16(u"a\u2029b\u2028c\ufdd0d\ufdd1\ufdd2")
            << QStringList{"a", QString::fromUtf16(u"b\u2028c"), "d", QString::fromUtf16(u"\ufdd2")};
    }

    // A file's text gives the lines the editor holds once it is given that
    // text, and those are the lines a run reads.
    void lines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(programLines(text), lines);
        QTextDocument doc;
        doc.setPlainText(text);
        QCOMPARE(programLines(&doc), lines);
        QCOMPARE(::documentText(programLines(text)), doc.toRawText());
        QCOMPARE(programLines(static_cast<const QTextDocument *>(nullptr)), QStringList());
    }

    void documentText_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("none") << QStringList();
        QTest::newRow("one empty") << QStringList{""};
        QTest::newRow("plain") << QStringList{"lw $t0 0($a0)", "", "add $t1 $t0 $t2"};
        QTest::newRow("carriage returns") << QStringList{"a\r", "\rb", "c\r\nd", "\r", "e\r"};
        QTest::newRow("line feed inside") << QStringList{"a\nb", "\n"};
        QTest::newRow("separators and frame marks")
            << QStringList{QString::fromUtf16(u"a\u2029b\u2028c"), QString::fromUtf16(u"\ufdd0x\ufdd1"),
                           QString::fromUtf16(u"\ufdd2\ufffe\uffff")};
        const char16_t odd[] = {0, 0xd800, u'\t', 0xdc00, 0x85, 0x0b, 0x0c, 0x1e};
        QTest::newRow("controls and lone surrogates")
            << QStringList{QString::fromUtf16(odd, int(std::size(odd)))};
    }

    // The text a run reads without a document is the text the editor's
    // document would hold, so that its lines and line numbers are the same.
    void documentText()
    {
        QFETCH(QStringList, lines);
        QTextDocument doc;
        doc.setPlainText(lines.join(QLatin1Char('\n')));
        QCOMPARE(::documentText(lines), doc.toRawText());
        QCOMPARE(int(::documentText(lines).count(QChar::ParagraphSeparator)) + 1, doc.blockCount());
    }

    // The same over many lines drawn from the characters that break a line
    // or might: every one of them splits or stays as the document has it.
    void documentTextDrawn()
    {
        static const char16_t pool[] = {u'a',   u' ',   u'\r',  u'\n', 0x2029, 0x2028,
                                        0xfdd0, 0xfdd1, 0xfdd2, 0x0b,  0};
        QRandomGenerator random(26);
        for (int i = 0; i < 500; ++i) {
            QStringList lines;
            for (int n = random.bounded(5); n > 0; --n) {
                QString l;
                for (int k = random.bounded(6); k > 0; --k)
                    l += QChar(pool[random.bounded(int(std::size(pool)))]);
                lines << l;
            }
            QTextDocument doc;
            doc.setPlainText(lines.join(QLatin1Char('\n')));
            QVERIFY2(::documentText(lines) == doc.toRawText(), qPrintable(QString::number(i)));
        }
    }

    void programDocumentText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString("");
        QTest::newRow("null") << QString();
        QTest::newRow("one line feed") << "\n";
        QTest::newRow("plain, a final line feed") << "lw $t0 0($a0)\n\nadd $t1 $t0 $t2\n";
        QTest::newRow("carriage returns") << "a\r\n\rb\nc\r\r\nd\r\n\r\ne\r";
        QTest::newRow("a lone carriage return, one at the end") << "a\rb\r";
        QTest::newRow("separators and frame marks")
            << QString::fromUtf16(u"a\u2029b\u2028c\n\ufdd0x\ufdd1\r\n\ufdd2\ufffe\uffff");
        const char16_t odd[] = {0, 0xd800, u'\t', u'\n', 0xdc00, 0x85, 0x0b, 0x0c, u'\r', 0x1e};
        QTest::newRow("controls and lone surrogates") << QString::fromUtf16(odd, int(std::size(odd)));
    }

    // A file's text goes to a run without a list of lines between: the text
    // the run reads and the run itself are those of its lines.
    void programDocumentText()
    {
        QFETCH(QString, text);
        const QString viaLines = ::documentText(programLines(text));
        const QString direct = ::programDocumentText(text);
        QCOMPARE(direct, viaLines);
        QTextDocument doc;
        doc.setPlainText(text);
        QCOMPARE(direct, doc.toRawText());
        QCOMPARE(direct.isNull(), viaLines.isNull());
        RunOptions o;
        o.forwarding = true;
        o.branchPrediction = true;
        for (const PipelineBuild build : {PipelineBuild::Full, PipelineBuild::Lite})
            QCOMPARE(toJsonText(computeRunOfText(text, o, build)),
                     toJsonText(computeRun(programLines(text), o, build)));
    }

    // The same over texts drawn from the characters that break a line or
    // might, and over every example.
    void programDocumentTextDrawn()
    {
        static const char16_t pool[] = {u'a', u' ', u'\r', u'\n', 0x2029, 0x2028, 0xfdd0, 0xfdd1, 0x0b, 0};
        QRandomGenerator random(29);
        for (int i = 0; i < 500; ++i) {
            QString text;
            for (int k = random.bounded(12); k > 0; --k)
                text += QChar(pool[random.bounded(int(std::size(pool)))]);
            QVERIFY2(::programDocumentText(text) == ::documentText(programLines(text)),
                     qPrintable(QString::number(i)));
            QTextDocument doc;
            doc.setPlainText(text);
            QVERIFY2(::programDocumentText(text) == doc.toRawText(), qPrintable(QString::number(i)));
        }
        // programs of hazards, branches and labels, their lines ended either way
        static const char *const lines[] = {
            "lw R1 0(R2)", "add R3 R1 R4", "beq R3 R3 L", "L:", "nop", "sw R3 4(R1)", "j L", "bne R1 R2 L"};
        RunOptions o;
        o.forwarding = true;
        for (int i = 0; i < 60; ++i) {
            QString text;
            for (int k = random.bounded(10); k > 0; --k)
                text += QLatin1String(lines[random.bounded(int(std::size(lines)))])
                        + QLatin1String(random.bounded(2) ? "\n" : "\r\n");
            o.branchPrediction = random.bounded(2);
            QVERIFY2(toJsonText(computeRunOfText(text, o)) == toJsonText(computeRun(programLines(text), o)),
                     qPrintable(text));
        }
    }

    // A placement's label is its line as simplified() leaves it; a line
    // already so is taken as it is.
    void simplifiedLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString("");
        QTest::newRow("one word") << "nop";
        QTest::newRow("single spaces") << "lw R1 0(R2)";
        QTest::newRow("two spaces") << "lw  R1";
        QTest::newRow("a space first") << " lw";
        QTest::newRow("a space last") << "lw ";
        QTest::newRow("only a space") << " ";
        QTest::newRow("a tab") << "lw\tR1";
        QTest::newRow("a no-break space") << QString::fromUtf16(u"lw\u00a0R1");
        QTest::newRow("a line separator") << QString::fromUtf16(u"lw\u2028R1");
        QTest::newRow("a vertical tab") << "lw\vR1";
    }

    void simplifiedLines()
    {
        QFETCH(QString, text);
        QCOMPARE(RunModel::isSimplified(text), text.simplified() == text);
    }
};

QTEST_GUILESS_MAIN(TestModelRun)
#include "tst_model_run.moc"
