// The exercise library on its own: reading exercise files and their
// mistakes, each student's variant, and the grading of the three kinds.

#include "exercise.h"
#include "gradestable.h"
#include "grading.h"
#include "runmodel.h"
#include "variant.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>

namespace {

// EXERCISES_DIR has to be a string literal set by the build, since QStringLiteral takes nothing
// else.
QString samples()
{
    return QStringLiteral(EXERCISES_DIR);
}

// Ends the whole test program through qFatal when the sample does not read. QVERIFY is no help
// here: on failure it returns without a value, which a function that returns an Exercise cannot
// do.
Exercise sample(const QString &name)
{
    const ExerciseFile::ReadResult r = ExerciseFile::read(samples() + QLatin1Char('/') + name);
    if (!r.ok)
        qFatal("%s", qPrintable(r.error));
    return r.exercise;
}

const char minimalPredict[] = "id = \"t\"\ntitle = \"T\"\ntask = \"x\"\nkind = \"predict\"\n"
                              "program = \"add $t0 $t1 $t2\"\n";

} // namespace

// Qt Test runs the private slots in the order they are declared and takes the rows for a test from
// the slot of the same name with _data behind it. Rename both together, or QFETCH finds no data.
class TestExercise : public QObject
{
    Q_OBJECT

private slots:
    void everySampleReads();
    void mistakes_data();
    void mistakes();
    void variantsDiffer();
    void variantIsStable();
    void registersDistinct();
    void cellMatching_data();
    void cellMatching();
    void wrongCellTellsTheRightOne();
    void hiddenChecksOnlyWhenGrading();
    void cpiTolerance_data();
    void cpiTolerance();
    void cpiWithoutTolerance_data();
    void cpiWithoutTolerance();
    void dependences_data();
    void dependences();
    void studentOptions_data();
    void studentOptions();
    void refusedSubmissions_data();
    void refusedSubmissions();
    void gradesTable_data();
    void gradesTable();
};

// Takes the sample files through the full round: read, make the answer key, grade that key. An
// exercise whose key fails its own checks could not be solved by a student, so a new sample is
// tested just by being put in the folder.
void TestExercise::everySampleReads()
{
    const QStringList files = QDir(samples()).entryList({QStringLiteral("*.toml")}, QDir::Files, QDir::Name);
    QVERIFY(files.size() >= 6);
    // One set of kinds per build, with the bool from the comparison as index: 0 is full, 1 is
    // lite.
    QSet<ExerciseKind> kinds[2];
    int withVariants = 0, withHidden = 0;
    for (const QString &f : files) {
        const ExerciseFile::ReadResult r = ExerciseFile::read(samples() + QLatin1Char('/') + f);
        QVERIFY2(r.ok, qPrintable(r.error));
        kinds[r.exercise.build == ExerciseBuild::Lite].insert(r.exercise.kind);
        withVariants += r.exercise.hasVariants() ? 1 : 0;
        for (const ExerciseCheck &c : r.exercise.checks)
            withHidden += c.hidden ? 1 : 0;
        // every answer key passes every check, for a few students
        for (const QString &student :
             {QStringLiteral("s001"), QStringLiteral("ada.l"), QStringLiteral("x")}) {
            QString error;
            const QByteArray key = answerKey(r.exercise, student, &error);
            QVERIFY2(!key.isEmpty(), qPrintable(f + QStringLiteral(": ") + error));
            // The third field, true, counts the hidden checks as well, so the key has to satisfy
            // those too.
            const Grade g = gradeSubmission(r.exercise, key, SubmissionContext{student, QString(), true});
            QVERIFY2(g.passed(), qPrintable(f + QStringLiteral(": ") + g.error + g.failed().join(u',')));
            // A grade without a single check would have nothing to fail, so passing alone proves
            // little.
            QVERIFY(g.outOf > 0);
        }
    }
    // The two builds together have to cover the three kinds. The lite samples alone need only be
    // there, as the next check asks.
    QCOMPARE((kinds[0] + kinds[1]).size(), 3);
    QVERIFY(!kinds[1].isEmpty());
    QVERIFY(withVariants >= 1);
    QVERIFY(withHidden >= 1);
}

void TestExercise::mistakes_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("error");
    const QByteArray base = minimalPredict;
    QTest::newRow("toml syntax") << QByteArray("id = \"t\"\ntitle = \n") << "e.toml:2: ";
    QTest::newRow("missing kind") << QByteArray(
        "id = \"t\"\ntitle = \"T\"\ntask = \"x\"\nprogram = \"nop\"\n")
                                  << "e.toml:1: key 'kind': is missing";
    QTest::newRow("unknown kind") << QByteArray(base).replace(
        "\"predict\"",
        "\"guess\"") << "e.toml:4: key 'kind': must be \"predict\", \"answer\" or \"write\", not \"guess\"";
    // a value told back stays on the one line
    QTest::newRow("line break in a value")
        << QByteArray(base).replace("\"predict\"", "\"pre\\ndict\"")
        << "e.toml:4: key 'kind': must be \"predict\", \"answer\" or \"write\", not \"pre\\ndict\"";
    QTest::newRow("misspelt key") << base + "titel = \"x\"\n"
                                  << "e.toml:6: key 'titel': is not a key";
    QTest::newRow("bad id") << QByteArray(base).replace("id = \"t\"", "id = \"A B\"")
                            << "e.toml:1: key 'id': must be";
    // The TOML escape makes a real line break at the end of the id. A pattern ending in a plain $
    // would accept it, because $ also matches just before a final line break.
    QTest::newRow("id ending in a line break")
        << QByteArray(base).replace("id = \"t\"", "id = \"t\\n\"") << "e.toml:1: key 'id': must be";
    QTest::newRow("bad build") << base + "build = \"tiny\"\n"
                               << "e.toml:6: key 'build': must be \"full\" or \"lite\"";
    QTest::newRow("option type") << base + "[options]\nforwarding = 1\n"
                                 << "e.toml:7: key 'options.forwarding': must be true, false or \"student\"";
    QTest::newRow("student option in predict") << base + "[options]\nforwarding = \"student\"\n"
                                               << "e.toml:7: key 'options.forwarding': only a write exercise";
    QTest::newRow("lite has no options")
        << base + "build = \"lite\"\n[options]\nforwarding = true\n"
        << "e.toml:8: key 'options.forwarding': the lite build has no options";
    QTest::newRow("both branch options")
        << base + "[options]\nbranch_prediction = true\ndelayed_branch = true\n"
        << "e.toml:8: key 'options.delayed_branch': branch_prediction and delayed_branch exclude each other";
    // The program is a value inside the file, so the message counts lines within the program. The
    // expected text leaves out the file name and line in front of it.
    QTest::newRow("undeclared placeholder")
        << QByteArray(base).replace("$t2", "{r}") << "key 'program': line 1 of the program names {r}";
    QTest::newRow("unused placeholder") << base + "[placeholders]\nr = { registers = [\"$t0\"] }\n"
                                        << "e.toml:6: key 'placeholders.r': is used nowhere";
    QTest::newRow("two kinds of placeholder")
        << QByteArray(base).replace("$t2", "{r}")
               + "[placeholders]\nr = { registers = [\"$t0\"], labels = [\"a\"] }\n"
        << "e.toml:7: key 'placeholders.r': must have exactly one of";
    QTest::newRow("no register") << QByteArray(base).replace("$t2", "{r}")
                                        + "[placeholders]\nr = { registers = [\"t0\"] }\n"
                                 << "e.toml:7: key 'placeholders.r.registers': 't0' is no register";
    // Placeholders for registers must get different ones. Here a takes $t0, the only register that
    // b offers, so b can never be filled and the error is put on its line, 8.
    QTest::newRow("too few registers")
        << QByteArray(base).replace("$t1 $t2", "{a} {b}")
               + "[placeholders]\na = { registers = [\"$t0\"] }\nb = { registers = [\"$t0\"] }\n"
        << "e.toml:8: key 'placeholders.b': needs more than 1 registers";
    QTest::newRow("offsets backwards")
        << QByteArray(base).replace("$t2", "{o}($t3)") + "[placeholders]\no = { offsets = [8, 0] }\n"
        << "e.toml:7: key 'placeholders.o.offsets': the highest is below the lowest";
    QTest::newRow("checks in predict") << base + "[[checks]]\ntype = \"cycles\"\n"
                                       << "e.toml:6: key 'checks': a predict";
    QTest::newRow("answer without checks")
        << QByteArray(base).replace("\"predict\"", "\"answer\"") << "e.toml:1: key 'checks': is missing";
    QTest::newRow("answer asks no figure")
        << QByteArray(base).replace("\"predict\"", "\"answer\"") + "[[checks]]\ntype = \"max_cycles\"\n"
        << "e.toml:7: key 'checks[1].type': an answer exercise asks for a figure";
    QTest::newRow("figure twice") << QByteArray(base).replace("\"predict\"", "\"answer\"")
                                         + "[[checks]]\ntype = \"cycles\"\n[[checks]]\ntype = \"cycles\"\n"
                                  << "e.toml:8: key 'checks[2].type': asks for cycles a second time";
    QTest::newRow("limit missing") << QByteArray(base).replace("\"predict\"", "\"write\"")
                                          + "solution = \"nop\"\n[[checks]]\ntype = \"max_cycles\"\n"
                                   << "e.toml:7: key 'checks[1].limit': is missing";
    QTest::newRow("negative limit")
        << QByteArray(base).replace("\"predict\"", "\"write\"")
               + "solution = \"nop\"\n[[checks]]\ntype = \"max_cycles\"\nlimit = -1\n"
        << "e.toml:9: key 'checks[1].limit': must be from 0 to 100000, not -1";
    QTest::newRow("hidden not boolean")
        << QByteArray(base).replace("\"predict\"", "\"write\"")
               + "solution = \"nop\"\n[[checks]]\ntype = \"valid_lines\"\nhidden = 1\n"
        << "e.toml:9: key 'checks[1].hidden': must be true or false";
    QTest::newRow("write without solution")
        << QByteArray(base).replace("\"predict\"", "\"write\"") + "[[checks]]\ntype = \"valid_lines\"\n"
        << "e.toml:1: key 'solution': is missing";
    QTest::newRow("solution in predict") << base + "solution = \"nop\"\n"
                                         << "e.toml:6: key 'solution': only a write";
    // A program of blanks only counts as empty.
    QTest::newRow("empty program") << QByteArray(base).replace("add $t0 $t1 $t2", " ")
                                   << "e.toml:5: key 'program': is empty";
    // The length 4 must be given: without it QByteArray would stop at the NUL and the row would
    // test a harmless comment.
    QTest::newRow("nul byte") << base + QByteArray("# \0\n", 4) << "e.toml: holds a NUL byte";
    // The 300 KiB are one TOML comment, so nothing but the size is wrong with this file.
    QTest::newRow("too large") << base + "# " + QByteArray(300 * 1024, 'x')
                               << "e.toml: an exercise file is at most";
}

// Parses from memory; the name handed to parse() is the one that errors begin with.
void TestExercise::mistakes()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, error);
    const ExerciseFile::ReadResult r = ExerciseFile::parse(file, QStringLiteral("e.toml"));
    QVERIFY(!r.ok);
    // The expected text may stand anywhere in the error, because the row for the undeclared
    // placeholder gives only the part behind the file name and line.
    QVERIFY2(r.error.startsWith(error) || r.error.contains(error), qPrintable(r.error));
    // An error has to fit on one line even when it quotes a value with a line break in it.
    QVERIFY(!r.error.contains(u'\n'));
}

void TestExercise::variantsDiffer()
{
    const Exercise e = sample(QStringLiteral("01-load-use-predict.toml"));
    QSet<QByteArray> keys;
    QSet<QString> programs;
    for (int i = 1; i <= 100; ++i) {
        // Padded to three digits: student001 to student100.
        const QString student = QStringLiteral("student%1").arg(i, 3, 10, QLatin1Char('0'));
        QString error;
        QByteArray key = answerKey(e, student, &error);
        // the naming lines aside: the table alone
        key = key.mid(key.indexOf("stage"));
        keys.insert(key);
        programs.insert(variantFor(e, student).program);
    }
    // Up to five of the hundred may repeat: values are chosen per student from limited lists, so
    // two students can meet by chance. If answerKey() kept failing, its empty keys would fall
    // together into one entry and this count would show it.
    QVERIFY2(keys.size() >= 95, qPrintable(QString::number(keys.size())));
    QVERIFY(programs.size() >= 95);
}

// Grading is given the student's name but not the program handed out, so it has to arrive at the
// same variant again. A change to the hash, to the order in which values are chosen or to this
// sample's placeholders gives students other programs, and breaks the literal below.
void TestExercise::variantIsStable()
{
    const Exercise e = sample(QStringLiteral("01-load-use-predict.toml"));
    // the same on every machine and in every run: fixed by the hash's definition
    QCOMPARE(variantFor(e, QStringLiteral("s001")).program,
             QStringLiteral(
                 "lbu $t6 20($sp)\nsub $t2 $t6 $t0\nsub $t4 $t2 $t0\nsub $t3 $t4 $t6\nand $t0 $t3 $t2\n"));
    QCOMPARE(stableHash(QByteArray()), stableHash(QByteArray()));
    QVERIFY(stableHash("a") != stableHash("b"));
    // the seed chooses too
    Exercise other = e;
    // Only the seed differs, so a different program for the same student must come from it.
    other.seed = e.seed + 1;
    QVERIFY(variantFor(other, QStringLiteral("s001")).program
            != variantFor(e, QStringLiteral("s001")).program);
    // an exercise without placeholders is the same for everyone
    const Exercise fixed = sample(QStringLiteral("04-stalls-answer.toml"));
    QCOMPARE(variantFor(fixed, QStringLiteral("a")).program, variantFor(fixed, QStringLiteral("b")).program);
}

// Two placeholders with the same register would add or remove dependences, and the exercise would
// no longer be the same for each student. The program for s001 above, for instance, names $t6,
// $t2, $t0, $t4 and $t3 beside $sp.
void TestExercise::registersDistinct()
{
    const Exercise e = sample(QStringLiteral("01-load-use-predict.toml"));
    for (int i = 0; i < 200; ++i) {
        const Variant v = variantFor(e, QString::number(i));
        QSet<QString> regs;
        // Placeholders can also stand for offsets or labels; the leading $ picks out the
        // registers.
        for (const auto &[name, value] : v.values)
            if (value.startsWith(u'$'))
                regs.insert(value);
        // The set drops repeats, so a register given out twice would leave fewer than five.
        QCOMPARE(regs.size(), 5);
    }
}

// What a student types is the cell's text followed by a capital letter for its colour, such as F
// for forwarded or D for delayed; an ordinary cell has no letter. Letter case and outer blanks do
// not matter for the text, but the colour letter has to be a capital.
void TestExercise::cellMatching_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("right");
    QTest::newRow("ordinary") << "add" << CellColor::normal() << "add" << true;
    QTest::newRow("letter case of the text") << "add" << CellColor::normal() << " ADD " << true;
    QTest::newRow("extra letter") << "add" << CellColor::normal() << "addF" << false;
    QTest::newRow("forwarded") << "add" << CellColor::forwarded() << "addF" << true;
    QTest::newRow("letter missing") << "add" << CellColor::forwarded() << "add" << false;
    QTest::newRow("letter in lower case") << "add" << CellColor::forwarded() << "addf" << false;
    // A colour letter is there but belongs to another colour: having some letter is not enough.
    QTest::newRow("other letter") << "sub" << CellColor::flushed() << "subP" << false;
    QTest::newRow("NOP delayed") << "NOP" << CellColor::delayed() << "NOPD" << true;
    QTest::newRow("empty") << "" << CellColor::normal() << "" << true;
    // A dot lets a student fill in an empty cell visibly; it counts the same as nothing typed.
    QTest::newRow("dot for empty") << "" << CellColor::normal() << "." << true;
    QTest::newRow("filled where empty") << "" << CellColor::normal() << "add" << false;
    QTest::newRow("empty where filled") << "lw" << CellColor::normal() << "" << false;
}

void TestExercise::cellMatching()
{
    QFETCH(QString, text);
    QFETCH(QColor, color);
    QFETCH(QString, typed);
    QFETCH(bool, right);
    // The cause is left at its default in every row, so the expected results rest on text and
    // colour alone.
    QCOMPARE(cellMatches(TableCell{text, color, CellCause()}, typed), right);
}

// Spoils exactly one cell of a correct key and expects exactly one failed check, with a message
// that gives the stage, the cycle, the right entry and the reason.
void TestExercise::wrongCellTellsTheRightOne()
{
    const Exercise e = sample(QStringLiteral("01-load-use-predict.toml"));
    QString error;
    QByteArray key = answerKey(e, QStringLiteral("s001"), &error);
    // s001's first sub receives $t6 from lbu in EX: the student leaves the forwarding out
    QList<QByteArray> lines = key.split('\n');
    // Column 0 holds the stage name, so the index in the row equals the cycle number. The two
    // compares below make sure that the right cell is changed; if the sample changes, they fail
    // first.
    QList<QByteArray> exRow = lines[5].split('\t');
    QCOMPARE(exRow[0], QByteArray("EX"));
    QCOMPARE(exRow[5], QByteArray("subF"));
    exRow[5] = "sub";
    lines[5] = exRow.join('\t');
    const Grade g =
        gradeSubmission(e, lines.join('\n'), SubmissionContext{QStringLiteral("s001"), QString(), true});
    QVERIFY(g.graded());
    // A cell's check is named by its stage and cycle.
    QCOMPARE(g.failed(), QStringList{QStringLiteral("EX 5")});
    // One cell is worth one point, so a single slip costs no more than that.
    QCOMPARE(g.score, g.outOf - 1);
    const CheckResult *wrong = nullptr;
    for (const CheckResult &r : g.results)
        if (!r.passed)
            wrong = &r;
    QVERIFY(wrong->message.startsWith(
        QStringLiteral("EX, cycle 5: should be \"subF\" (sub forwarded), not \"sub\": ")));
    // The reason at the end of the message must name the register that was forwarded.
    QVERIFY2(wrong->message.contains(QStringLiteral("$t6")), qPrintable(wrong->message));
}

// The same submission is graded twice. With default settings the hidden check on flushed counts: 0
// is wrong, and one of three fails. With the last field false that check is left out, so the
// outcome is a pass with two of two and no hint of the mistake.
void TestExercise::hiddenChecksOnlyWhenGrading()
{
    const Exercise e = sample(QStringLiteral("03-branch-answer.toml"));
    const QByteArray wrongFlushed = "cycles = 11\ncpi = 3.67\nflushed = 0\n";
    const Grade all = gradeSubmission(e, wrongFlushed, SubmissionContext{});
    QCOMPARE(all.failed(), QStringList{QStringLiteral("flushed")});
    QCOMPARE(all.outOf, 3);
    const Grade own = gradeSubmission(e, wrongFlushed, SubmissionContext{QString(), QString(), false});
    QVERIFY(own.passed());
    QCOMPARE(own.outOf, 2);
}

void TestExercise::cpiTolerance_data()
{
    QTest::addColumn<QString>("cpi");
    QTest::addColumn<bool>("right");
    QTest::newRow("as printed") << "3.67" << true;
    QTest::newRow("exact") << "3.6666667" << true;
    QTest::newRow("within") << "3.66" << true;
    QTest::newRow("beyond") << "3.65" << false;
    QTest::newRow("whole number") << "4" << false;
}

void TestExercise::cpiTolerance()
{
    QFETCH(QString, cpi);
    QFETCH(bool, right);
    const Exercise e = sample(QStringLiteral("03-branch-answer.toml"));
    const Grade g =
        gradeSubmission(e, "cycles = 11\nflushed = 1\ncpi = " + cpi.toUtf8() + "\n", SubmissionContext{});
    // Tells a refused submission from a wrong answer; without it a refusal could pass for one of
    // the two results.
    QVERIFY2(g.graded(), qPrintable(g.error));
    // The other two figures are right, so only cpi can be the one that fails.
    QCOMPARE(g.failed().isEmpty(), right);
}

// With tolerance 0 the answer is held against the figure rounded to two decimals. Compared with
// the exact 11 / 3, no decimal a student could write would ever be right.
void TestExercise::cpiWithoutTolerance_data()
{
    QTest::addColumn<QByteArray>("cpi");
    QTest::addColumn<bool>("right");
    // 11 cycles over 3 instructions: 3.666..., shown as 3.67
    QTest::newRow("as shown") << QByteArray("3.67") << true;
    QTest::newRow("as shown, more zeros") << QByteArray("3.670") << true;
    QTest::newRow("a hundredth below") << QByteArray("3.66") << false;
    QTest::newRow("a hundredth above") << QByteArray("3.68") << false;
    // Rounding has to be to the nearest hundredth; leaving digits off does not count as the shown
    // figure.
    QTest::newRow("cut, not rounded") << QByteArray("3.6") << false;
}

void TestExercise::cpiWithoutTolerance()
{
    QFETCH(QByteArray, cpi);
    QFETCH(bool, right);
    QFile f(samples() + QStringLiteral("/03-branch-answer.toml"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    // replace() does nothing when it finds no match. Without this check, a change to the sample's
    // wording would leave the old tolerance in force unnoticed.
    QVERIFY(text.contains("tolerance = 0.01\n"));
    text.replace("tolerance = 0.01\n", "tolerance = 0.0\n");
    const ExerciseFile::ReadResult r = ExerciseFile::parse(text, QStringLiteral("t.toml"));
    QVERIFY2(r.ok, qPrintable(r.error));
    const Grade g =
        gradeSubmission(r.exercise, "cycles = 11\nflushed = 1\ncpi = " + cpi + "\n", SubmissionContext{});
    QVERIFY2(g.graded(), qPrintable(g.error));
    QCOMPARE(g.failed().isEmpty(), right);
    // the answer key passes its own grading
    QString error;
    // The key has to state cpi in a form that grading accepts even with no tolerance.
    const QByteArray key = answerKey(r.exercise, QString(), &error);
    QVERIFY2(!key.isEmpty(), qPrintable(error));
    QVERIFY(gradeSubmission(r.exercise, key, SubmissionContext{}).passed());
}

// The solution holds two dependences: add reads $t0 from the first lw, sub reads $t4 from the
// second. The or shares no register with the others and can stand anywhere. Each row breaks one
// check at most, and the rest must still pass.
void TestExercise::dependences_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("failed");
    const QStringList none;
    QTest::newRow("the solution")
        << "lw $t0 0($t1)\nlw $t4 4($t1)\nor $t7 $t8 $t9\nadd $t2 $t0 $t3\nsub $t5 $t4 $t6\n"
        << none;
    QTest::newRow("with a label and comments") << "# mine\nlw $t0 0($t1)\nlw $t4 4($t1)\ntop:\nor $t7 $t8 "
                                                  "$t9 # free\nadd $t2 $t0 $t3\nsub $t5 $t4 $t6\n"
                                               << none;
    // The same five instructions, but add now reads $t0 before lw has loaded it.
    QTest::newRow("reader before its writer")
        << "lw $t4 4($t1)\nor $t7 $t8 $t9\nadd $t2 $t0 $t3\nlw $t0 0($t1)\nsub $t5 $t4 $t6\n"
        << QStringList{QStringLiteral("keeps_dependences")};
    // The or reads $t0 in place of $t9, so it is no longer an instruction of the given program.
    QTest::newRow("an instruction changed")
        << "lw $t0 0($t1)\nlw $t4 4($t1)\nor $t7 $t8 $t0\nadd $t2 $t0 $t3\nsub $t5 $t4 $t6\n"
        << QStringList{QStringLiteral("same_instructions")};
    // add and sub change places. Neither reads what the other writes, so the order between them is
    // free.
    QTest::newRow("write in between")
        << "lw $t0 0($t1)\nlw $t4 4($t1)\nor $t7 $t8 $t9\nsub $t5 $t4 $t6\nadd $t2 $t0 $t3\n"
        << none;
    // foo bar is reported as an invalid line only; it does not count as an added instruction as
    // well.
    QTest::newRow("an invalid line")
        << "lw $t0 0($t1)\nlw $t4 4($t1)\nor $t7 $t8 $t9\nadd $t2 $t0 $t3\nsub $t5 $t4 $t6\nfoo bar\n"
        << QStringList{QStringLiteral("valid_lines")};
}

void TestExercise::dependences()
{
    QFETCH(QString, program);
    QFETCH(QStringList, failed);
    const Exercise e = sample(QStringLiteral("05-reorder-write.toml"));
    const Grade g = gradeSubmission(e, program.toUtf8(), SubmissionContext{});
    QVERIFY2(g.graded(), qPrintable(g.error));
    // Compares the whole list, so a further check that fails breaks the row too.
    QCOMPARE(g.failed(), failed);
}

void TestExercise::studentOptions_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("failed");
    QTest::newRow("chosen") << "# options: forwarding"
                            << "" << QStringList();
    QTest::newRow("letter case, no space") << "#options: Forwarding"
                                           << "" << QStringList();
    // Without the line the program runs without forwarding. Each instruction reads the result of
    // the one before it, so the waits push the run over the limit, while the other checks still
    // pass.
    QTest::newRow("not chosen") << ""
                                << "" << QStringList{QStringLiteral("max_cycles")};
    // Naming one option that is not left to the student refuses the whole submission, even though
    // forwarding beside it is allowed.
    QTest::newRow("fixed by the exercise")
        << "# options: forwarding, dependence"
        << "the options line names dependence, which this exercise does not leave" << QStringList();
    QTest::newRow("no option") << "# options: speed"
                               << "the options line names 'speed', which is no option" << QStringList();
}

void TestExercise::studentOptions()
{
    QFETCH(QString, line);
    QFETCH(QString, error);
    QFETCH(QStringList, failed);
    const Exercise e = sample(QStringLiteral("06-fast-write.toml"));
    // The fixed part begins with the line break that ends the options line; for the row without
    // options it leaves an empty first line.
    const QString program =
        line
        + QStringLiteral(
            "\nlw $t0 8($sp)\nadd $t1 $t0 $t2\nsub $t3 $t1 $t2\nand $t4 $t3 $t0\nor $t2 $t4 $t1\n");
    const Grade g = gradeSubmission(e, program.toUtf8(), SubmissionContext{});
    // A refused submission has no check results, so there is nothing to compare with failed.
    if (!error.isEmpty()) {
        QVERIFY2(g.error.startsWith(error), qPrintable(g.error));
        return;
    }
    QVERIFY2(g.graded(), qPrintable(g.error));
    QCOMPARE(g.failed(), failed);
}

// Submissions that cannot be graded at all, as opposed to wrong ones. An empty student means that
// the caller gives no name; a name can then still come from the submission itself.
void TestExercise::refusedSubmissions_data()
{
    QTest::addColumn<QString>("exercise");
    QTest::addColumn<QByteArray>("submission");
    QTest::addColumn<QString>("student");
    QTest::addColumn<QString>("error");
    const QString predict = QStringLiteral("01-load-use-predict.toml");
    const QString answer = QStringLiteral("04-stalls-answer.toml");
    const QString write = QStringLiteral("05-reorder-write.toml");
    // The byte 0xff occurs nowhere in valid UTF-8.
    QTest::newRow("not UTF-8") << write << QByteArray("lw \xff\n") << ""
                               << "it is not UTF-8 text";
    QTest::newRow("empty") << write << QByteArray("\n \n") << ""
                           << "the submission is empty";
    QTest::newRow("another exercise's") << write << QByteArray("# exercise: fast-write\nnop\n") << ""
                                        << "the submission is for exercise 'fast-write', not 'reorder-write'";
    QTest::newRow("no student for a variant") << predict << QByteArray("stage\t1\n") << ""
                                              << "each student has a program of their own here";
    // A name in the submission must agree with the one the caller gives; neither silently wins
    // over the other.
    QTest::newRow("another student's") << predict << QByteArray("# student: bob\nstage\t1\n") << "alice"
                                       << "the submission names student 'bob', not 'alice'";
    QTest::newRow("bad student line") << predict << QByteArray("# student: a b\nstage\t1\n") << ""
                                      << "the submission's student line is refused";
    QTest::newRow("no heading") << predict << QByteArray("IF\tlw\n") << "s001"
                                << "line 1: the table starts with a heading row";
    // The heading has cycles 1 and 2 where the run has 11, so the table is refused as a whole and
    // its cells are not marked wrong one by one.
    QTest::newRow("columns") << predict << QByteArray("stage\t1\t2\nIF\tlw\n") << "s001"
                             << "the table has 2 cycle columns; this run has 11";
    QTest::newRow("answer not TOML") << answer << QByteArray("cycles = \n") << ""
                                     << "line 1: the answer file is no TOML";
    QTest::newRow("answer text") << answer << QByteArray("cycles = \"13\"\n") << ""
                                 << "line 1: key 'cycles' must be a number";
    // cycles is a count and takes no fraction, unlike cpi.
    QTest::newRow("answer fraction") << answer << QByteArray("cycles = 12.5\n") << ""
                                     << "line 1: key 'cycles' must be a whole number";
    QTest::newRow("answer unknown key") << answer << QByteArray("speed = 1\n") << ""
                                        << "line 1: key 'speed' is no figure";
    QTest::newRow("answer of another exercise")
        << answer << QByteArray("exercise = \"branch-answer\"\ncycles = 1\n") << ""
        << "the submission is for exercise 'branch-answer'";
}

void TestExercise::refusedSubmissions()
{
    QFETCH(QString, exercise);
    QFETCH(QByteArray, submission);
    QFETCH(QString, student);
    QFETCH(QString, error);
    const Grade g =
        gradeSubmission(sample(exercise), submission, SubmissionContext{student, QString(), true});
    // A refusal must not look like a score of zero.
    QVERIFY(!g.graded());
    QVERIFY2(g.error.startsWith(error), qPrintable(g.error));
}

// The columns are file, student, score, out_of, failed and error. Names of failed checks are
// joined with semicolons, so the first row, with two of three failed, gives score 1 and "IF
// 3;cycles".
void TestExercise::gradesTable_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("student");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("failed");
    QTest::addColumn<QString>("line");
    QTest::newRow("graded") << "ana.txt"
                            << "ana" << QString()
                            << QStringList{QStringLiteral("IF 3"), QStringLiteral("cycles")}
                            << "ana.txt,ana,1,3,IF 3;cycles,";
    QTest::newRow("every check passed") << "ben.txt"
                                        << "ben" << QString() << QStringList() << "ben.txt,ben,3,3,,";
    // The test sets score and outOf to 3 here too, yet both columns stay empty: a submission with
    // an error has no score to show.
    QTest::newRow("not graded") << "x.bin" << QString() << "cannot be read: it is no text" << QStringList()
                                << "x.bin,,,,,cannot be read: it is no text";
    // A field with a comma or a quote is put in quotes, and quotes inside it are doubled.
    QTest::newRow("commas and quotes") << "a,b.txt"
                                       << "cleo" << QString() << QStringList{QStringLiteral("say \"hi\"")}
                                       << "\"a,b.txt\",cleo,2,3,\"say \"\"hi\"\"\",";
    // Line breaks are kept inside the quoted field, so one row of the table can span several lines
    // of the file.
    QTest::newRow("line breaks") << "d.txt" << QString() << "line 1\nline 2\r" << QStringList()
                                 << "d.txt,,,,,\"line 1\nline 2\r\"";
}

void TestExercise::gradesTable()
{
    QFETCH(QString, file);
    QFETCH(QString, student);
    QFETCH(QString, error);
    QFETCH(QStringList, failed);
    QFETCH(QString, line);
    Grade g;
    g.error = error;
    g.student = student;
    g.outOf = 3;
    g.score = 3 - int(failed.size());
    // Builds three results: the failed names come first, and passed ones fill up the rest. With
    // two failed names they are "IF 3", "cycles" and "passed 2", which agrees with the score of 1
    // set above.
    for (int i = 0; i < 3; ++i)
        g.results << CheckResult{i < failed.size() ? failed[i] : QStringLiteral("passed %1").arg(i),
                                 i >= failed.size(), false, false, QString()};
    const GradeRow row = gradeRow(file, g);
    QCOMPARE(row.graded, error.isEmpty());
    QCOMPARE(row.failed, failed);
    // The heading is written once per table, also when two rows follow as in the compare below.
    QCOMPARE(gradesCsv({row}),
             QStringLiteral("file,student,score,out_of,failed,error\n") + line + QLatin1Char('\n'));
    // rows follow one another in the order given
    QCOMPARE(gradesCsv({row, row}), QStringLiteral("file,student,score,out_of,failed,error\n") + line
                                        + QLatin1Char('\n') + line + QLatin1Char('\n'));
}

// Needs no display: QColor values work without a GUI application. The moc file is included below
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestExercise)
#include "tst_exercise.moc"
