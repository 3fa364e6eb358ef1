// tavrin-cli's exercise commands as a course's scripts meet them: a class of
// planted submissions graded by `grade`, `check`'s lines and exit status,
// `exercise` and its answer keys.

#include "exercise.h"
#include "grading.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// EXERCISES_DIR and TAVRIN_CLI come from the build, so the tests run the built program on the
// sample files wherever they are started from.
QString samples()
{
    return QStringLiteral(EXERCISES_DIR);
}

// What one run of the program left behind. The code stays -1 when the process crashed, which
// matches none of the exit statuses the tests expect (0, 1 and 2).
struct Output {
    int code = -1;
    QByteArray out, err;
};

// Runs the program to its end, waiting up to 60 seconds, and collects both streams apart, because
// the tests care which of the two a message goes to.
Output cli(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(TAVRIN_CLI), arguments);
    p.waitForFinished(60000);
    return Output{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
                  p.readAllStandardError()};
}

// Reads a sample in-process, so that expectations come from the exercise's own checks. A failure
// ends the whole run through qFatal: QVERIFY returns without a value and so cannot be used in a
// helper that returns one.
Exercise load(const QString &file)
{
    const ExerciseFile::ReadResult r = ExerciseFile::read(samples() + QLatin1Char('/') + file);
    if (!r.ok)
        qFatal("%s", qPrintable(r.error));
    return r.exercise;
}

// The order by name matters: gradesAPlantedClass pairs neighbouring files and picks its group
// sizes by position in this list.
QStringList sampleFiles()
{
    return QDir(samples()).entryList({QStringLiteral("*.toml")}, QDir::Files, QDir::Name);
}

// What grading a planted submission must give.
struct Planted {
    QString file;
    QString student;
    bool broken = false;
    QString error;      // broken: the reason starts with or holds this
    QStringList failed; // graded: exactly these checks fail
};

// The correct submission for this student, from which most of the planted ones are derived. An
// empty result means answerKey failed, and the run stops there rather than planting an empty file.
QByteArray key(const Exercise &e, const QString &student)
{
    QString error;
    const QByteArray k = answerKey(e, student, &error);
    if (k.isEmpty())
        qFatal("%s", qPrintable(error));
    return k;
}

// The key with exactly one thing wrong, and the name of the check that fails.
QByteArray oneWrong(const Exercise &e, const QString &student, int n, QString *failed)
{
    QByteArray k = key(e, student);
    if (e.kind == ExerciseKind::Predict) {
        QList<QByteArray> lines = k.split('\n');
        int first = 0; // the heading row
        while (!lines[first].startsWith("stage"))
            ++first;
        const int rows = 5;
        // Both row and column follow from `n`, which spreads the faults over the table. With n =
        // 17 and a row of 10 fields, r = 2 picks the third stage row and c = 1 + 51 % 9 = 7 picks
        // cycle 7. The leading 1 keeps the stage name in field 0 from being changed.
        const int r = n % rows;
        QList<QByteArray> fields = lines[first + 1 + r].split('\t');
        const int c = 1 + (n * 3) % (int(fields.size()) - 1);
        // Each branch yields a cell unlike the old one: an empty cell is filled, a filled one is
        // emptied for even `n`, and for odd `n` it gains or loses a final F.
        QByteArray &f = fields[c];
        if (f.isEmpty())
            f = "nop";
        else if (n % 2 == 0)
            f.clear();
        else
            f = f.endsWith('F') ? f.chopped(1) : f + "F";
        *failed = QString::fromUtf8(fields[0]) + QLatin1Char(' ') + QString::number(c);
        lines[first + 1 + r] = fields.join('\t');
        return lines.join('\n');
    }
    if (e.kind == ExerciseKind::Answer) {
        // Hidden checks take their turn too, as the loaded exercise holds them all. With three
        // checks, n = 17 gives 17 % 3 = 2, the third one.
        const ExerciseCheck &c = e.checks[n % e.checks.size()];
        const QByteArray name = figureName(c.figure).toUtf8();
        QList<QByteArray> lines = k.split('\n');
        for (QByteArray &l : lines)
            if (l.startsWith(name + " = ")) {
                const double v = l.mid(name.size() + 3).toDouble();
                l = name + " = " + QByteArray::number(c.figure == Figure::Cpi ? v + 0.5 : v + 1);
            }
        *failed = QString::fromUtf8(name);
        return lines.join('\n');
    }
    // Programs cannot be spoilt by a general rule, so these are written by hand. The two arrays
    // run in parallel: the program at an index fails the check named at the same index and must
    // pass the others.
    if (e.id == QLatin1String("reorder-write")) {
        const char *programs[] = {
            // the given order: the loads' users wait
            "lw $t0 0($t1)\nadd $t2 $t0 $t3\nlw $t4 4($t1)\nsub $t5 $t4 $t6\nor $t7 $t8 $t9\n",
            // the solution and a line that is refused
            "lw $t0 0($t1)\nlw $t4 4($t1)\nor $t7 $t8 $t9\nadd $t2 $t0 $t3\nsub $t5 $t4 $t6\nfoo bar\n",
            // add reads $t0 before lw writes it
            "lw $t4 4($t1)\nor $t7 $t8 $t9\nadd $t2 $t0 $t3\nlw $t0 0($t1)\nsub $t5 $t4 $t6\n",
        };
        const char *names[] = {"max_stall_cycles", "valid_lines", "keeps_dependences"};
        *failed = QLatin1String(names[n % 3]);
        return QByteArray("# student: ") + student.toUtf8() + "\n" + programs[n % 3];
    }
    // fast-write: forwarding left off, or labels past the line limit
    if (n % 2 == 0) {
        *failed = QStringLiteral("max_cycles");
        return k.replace("# options: forwarding\n", "");
    }
    *failed = QStringLiteral("max_lines");
    return k + "a:\nb:\nc:\nd:\n";
}

// A submission that cannot be graded, and the start of its reason.
QByteArray broken(const Exercise &e, const Exercise &other, const QString &student, int n, QString *error)
{
    const QByteArray k = key(e, student);
    switch (n % 5) {
    case 0:
        *error = QStringLiteral("it is not UTF-8 text");
        if (e.kind == ExerciseKind::Answer)
            *error = QStringLiteral("line 1: the answer file is no TOML file of figures");
        return "\xff\xfe\x01 binary";
    case 1:
        *error = e.kind == ExerciseKind::Answer ? QStringLiteral("line 3: key 'cycles' must be a number")
                                                : QStringLiteral("the submission is empty");
        if (e.kind == ExerciseKind::Answer)
            return "exercise = \"" + e.id.toUtf8() + "\"\nstudent = \"" + student.toUtf8()
                   + "\"\ncycles = \"many\"\n";
        return "\n\n";
    case 2: {
        *error = QStringLiteral("the submission is for exercise '%1', not '%2'").arg(other.id, e.id);
        // The key is made for the same student, so the exercise is the only thing that does not
        // match.
        QByteArray theirs = key(other, student);
        return theirs;
    }
    case 3:
        // cut short
        if (e.kind == ExerciseKind::Predict) {
            *error = QStringLiteral("the table has 2 stage rows; it needs 5");
            // Of the five lines kept, two are stage rows. The others are the heading row and the
            // lines before it, so a change to the key's header changes the count in the message.
            const QList<QByteArray> lines = k.split('\n');
            return (lines.mid(0, 5)).join('\n') + "\n";
        }
        if (e.kind == ExerciseKind::Answer) {
            *error = QStringLiteral("line 1: the answer file is no TOML file of figures");
            return k.left(15);
        }
        *error = QStringLiteral("it is not UTF-8 text");
        // 0xC3 opens a two-byte UTF-8 sequence and nothing follows it. Though it stands in a
        // comment line, it makes the whole text invalid.
        return k + "# \xc3";
    default:
        if (e.kind == ExerciseKind::Predict) {
            *error = QStringLiteral("the table has");
            // Every stage row gains a cell, while comment lines and the heading stay as they were,
            // so the rows no longer fit the heading. The expected text is only the start of the
            // message.
            QList<QByteArray> lines = k.split('\n');
            for (QByteArray &l : lines)
                if (!l.startsWith('#') && !l.startsWith("stage") && !l.isEmpty())
                    l += "\tx";
            return lines.join('\n');
        }
        if (e.kind == ExerciseKind::Answer) {
            *error = QStringLiteral("line 3: key 'speed' is no figure");
            return "exercise = \"" + e.id.toUtf8() + "\"\nstudent = \"" + student.toUtf8()
                   + "\"\nspeed = 3\n";
        }
        *error = QStringLiteral("cannot be read: it is larger than 1 MiB");
        // Ten bytes over the limit of 1024 * 1024, so the size alone is the reason for refusal.
        return QByteArray(1024 * 1024 + 10, 'n');
    }
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with the suffix _data supplies the rows for
// the slot it is named after. The class is declared in a .cpp file, so its moc output has to be
// included at the end.
class TestExerciseCli : public QObject
{
    Q_OBJECT

private slots:
    void gradesAPlantedClass();
    void checkLinesAndStatus_data();
    void checkLinesAndStatus();
    void exerciseOutputIsStable();
    void refusedArguments_data();
    void refusedArguments();
    void badExercise();
};

void TestExerciseCli::gradesAPlantedClass()
{
    const QStringList files = sampleFiles();
    // The pairing and the group sizes below are worked out for six files, so a new sample means
    // revising both.
    QCOMPARE(files.size(), 6);
    int total = 0, right = 0, wrong = 0, unreadable = 0;
    for (int x = 0; x < files.size(); ++x) {
        const Exercise e = load(files[x]);
        // the other sample of the same kind
        const Exercise other = load(files[x ^ 1]);
        QTemporaryDir dir;
        QList<Planted> planted;
        // The file is closed when the lambda returns, so the bytes are on disk before `grade`
        // reads the folder.
        const auto plant = [&](const Planted &p, const QByteArray &bytes) {
            QFile f(dir.filePath(p.file));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            planted << p;
        };
        // 50 a sample, 100 of each sort in all: 17 or 16 right, then 17 or 16 with one fault, the rest broken
        const int rightOnes = (x == 2 || x == 3) ? 16 : 17;
        const int wrongOnes = (x == 1 || x == 4) ? 16 : 17;
        for (int n = 0; n < 50; ++n) {
            Planted p;
            // The number is padded to two digits, as in "s0-07", so that sorting by name gives the
            // planting order. The rows are compared with `planted` by index further down.
            p.student = QStringLiteral("s%1-%2").arg(x).arg(n, 2, 10, QLatin1Char('0'));
            p.file = p.student + QStringLiteral(".sub");
            if (n < rightOnes) {
                plant(p, key(e, p.student));
                ++right;
            } else if (n < rightOnes + wrongOnes) {
                QString failed;
                const QByteArray bytes = oneWrong(e, p.student, n, &failed);
                p.failed = QStringList{failed};
                plant(p, bytes);
                ++wrong;
            } else {
                p.broken = true;
                // `plant` takes the record by reference and copies it only in its body, after
                // `broken` has filled in p.error. Passing it by value could store an empty reason.
                plant(p, broken(e, other, p.student, n, &p.error));
                ++unreadable;
            }
        }
        total += int(planted.size());

        const Output o = cli({QStringLiteral("grade"), samples() + QLatin1Char('/') + files[x], dir.path(),
                              QStringLiteral("--format"), QStringLiteral("json")});
        // Submissions that fail or cannot be graded do not change the exit status of `grade`; they
        // show up in their rows.
        QCOMPARE(o.code, 0);
        const QJsonArray rows =
            QJsonDocument::fromJson(o.out).object().value(QStringLiteral("submissions")).toArray();
        QCOMPARE(rows.size(), planted.size());
        int maxScore = -1;
        for (int i = 0; i < rows.size(); ++i) {
            const QJsonObject row = rows[i].toObject();
            const Planted &p = planted[i];
            QCOMPARE(row.value(QStringLiteral("file")).toString(), p.file);
            const QString what = files[x] + QLatin1Char(' ') + p.file;
            if (p.broken) {
                const QString error = row.value(QStringLiteral("error")).toString();
                // A substring is enough, because some planted reasons are only the start of the
                // message.
                QVERIFY2(!error.isEmpty() && error.contains(p.error),
                         qPrintable(what + QStringLiteral(": ") + error));
                // An ungraded submission has no score at all, so it cannot be mistaken for one
                // that scored 0.
                QVERIFY(!row.contains(QStringLiteral("score")));
                continue;
            }
            QVERIFY2(!row.contains(QStringLiteral("error")),
                     qPrintable(what + row.value(QStringLiteral("error")).toString()));
            QCOMPARE(row.value(QStringLiteral("student")).toString(), p.student);
            QStringList failed;
            for (const QJsonValue &v : row.value(QStringLiteral("failed")).toArray())
                failed << v.toString();
            QVERIFY2(failed == p.failed, qPrintable(what + QStringLiteral(": ") + failed.join(u',')));
            const int outOf = row.value(QStringLiteral("out_of")).toInt();
            // Each check is worth one point: a right submission gets `out_of`, one with a single
            // fault gets one less.
            QCOMPARE(row.value(QStringLiteral("score")).toInt(), outOf - int(p.failed.size()));
            // The first graded row sets the mark that the later ones must share. Tables are
            // exempt, so their `out_of` may differ between students.
            if (maxScore < 0 && e.kind != ExerciseKind::Predict)
                maxScore = outOf;
            if (e.kind != ExerciseKind::Predict)
                QCOMPARE(outOf, maxScore); // every check, the hidden ones too
        }

        // the CSV has the same rows
        const Output csv =
            cli({QStringLiteral("grade"), samples() + QLatin1Char('/') + files[x], dir.path()});
        QCOMPARE(csv.code, 0);
        // Trimming removes the final newline, which would otherwise give an empty last line and
        // upset the count.
        const QList<QByteArray> lines = csv.out.trimmed().split('\n');
        QCOMPARE(lines.first(), QByteArray("file,student,score,out_of,failed,error"));
        QCOMPARE(lines.size(), planted.size() + 1);
        QVERIFY(lines[20].startsWith(planted[19].file.toUtf8() + ',' + planted[19].student.toUtf8() + ','));
        QVERIFY(lines[20].contains(',' + planted[19].failed.first().toUtf8() + ','));
    }
    QCOMPARE(total, 300);
    QCOMPARE(right, 100);
    QCOMPARE(wrong, 100);
    QCOMPARE(unreadable, 100);
}

// The rows cover the three exit statuses of `check`: 0 when all checks pass, 1 when a check fails,
// 2 when the submission cannot be graded. None of them names its exercise or student, so those
// lines are optional here.
void TestExerciseCli::checkLinesAndStatus_data()
{
    QTest::addColumn<QString>("exercise");
    QTest::addColumn<QByteArray>("submission");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("line");
    QTest::newRow("right")
        << "05-reorder-write.toml"
        << QByteArray("lw $t0 0($t1)\nlw $t4 4($t1)\nor $t7 $t8 $t9\nadd $t2 $t0 $t3\nsub $t5 $t4 $t6\n") << 0
        << "Score: 4/4";
    // Each lw is followed at once by the instruction that uses its result, which costs one stall
    // apiece and gives the 2 in the message.
    QTest::newRow("a failed check")
        << "05-reorder-write.toml"
        << QByteArray("lw $t0 0($t1)\nadd $t2 $t0 $t3\nlw $t4 4($t1)\nsub $t5 $t4 $t6\nor $t7 $t8 $t9\n") << 1
        << "failed: at most 0 stall cycles: 2 stall cycles\n";
    // Once submitted, a hidden check is reported like the others, with a mark after its line.
    QTest::newRow("a hidden check") << "03-branch-answer.toml"
                                    << QByteArray("cycles = 11\ncpi = 3.67\nflushed = 2\n") << 1
                                    << "failed: flushed: 1, not 2 (hidden check)\n";
    // In the WB row `j` and `sub` have changed places: the fields put addi in cycle 5, beq in 6,
    // sub in 7 and j in 8. The expected line is the one for cycle 7.
    QTest::newRow("a wrong cell")
        << "02-lite-predict.toml"
        << QByteArray(
               "stage\t1\t2\t3\t4\t5\t6\t7\t8\t9\nIF\taddi\tbeq\tj\tsub\nID\t\taddi\tbeq\tj\tsub\n"
               "EX\t\t\taddi\tbeq\tj\tsub\nALU\t\t\t\taddi\tbeq\tj\tsub\nWB\t\t\t\t\taddi\tbeq\tsub\tj\n")
        << 1 << "failed: WB, cycle 7: should be \"j\" (j ordinary), not \"sub\": j";
    QTest::newRow("a bad submission")
        << "04-stalls-answer.toml" << QByteArray("cycles = \"x\"\n") << 2 << "tavrin-cli: ";
}

void TestExerciseCli::checkLinesAndStatus()
{
    QFETCH(QString, exercise);
    QFETCH(QByteArray, submission);
    QFETCH(int, code);
    QFETCH(QString, line);
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("s")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(submission);
    // Closing writes out the buffered bytes; the program opens the file by name while `f` is still
    // in scope.
    f.close();
    const Output o = cli({QStringLiteral("check"), samples() + QLatin1Char('/') + exercise, f.fileName()});
    QCOMPARE(o.code, code);
    // With status 2 the message is on standard error; scores and failed checks go to standard
    // output.
    const QString shown = QString::fromUtf8(code == 2 ? o.err : o.out);
    QVERIFY2(shown.contains(line), qPrintable(shown));
}

// A student must be able to ask again and get the same exercise, so equal arguments have to give
// equal bytes in text, JSON and answer key alike.
void TestExerciseCli::exerciseOutputIsStable()
{
    const QString file = samples() + QStringLiteral("/01-load-use-predict.toml");
    for (const QStringList &extra :
         {QStringList{}, QStringList{QStringLiteral("--format"), QStringLiteral("json")},
          QStringList{QStringLiteral("--answer")}}) {
        const QStringList args =
            QStringList{QStringLiteral("exercise"), file, QStringLiteral("--student"), QStringLiteral("ada")}
            + extra;
        const Output a = cli(args);
        const Output b = cli(args);
        QCOMPARE(a.code, 0);
        QVERIFY(!a.out.isEmpty());
        QCOMPARE(a.out, b.out);
    }
    const Output json = cli({QStringLiteral("exercise"), file, QStringLiteral("--student"),
                             QStringLiteral("ada"), QStringLiteral("--format"), QStringLiteral("json")});
    const QJsonObject o = QJsonDocument::fromJson(json.out).object();
    QCOMPARE(o.value(QStringLiteral("kind")).toString(), QStringLiteral("predict"));
    QCOMPARE(o.value(QStringLiteral("student")).toString(), QStringLiteral("ada"));
    QVERIFY(o.value(QStringLiteral("program")).toString().contains(QStringLiteral("($sp)")));
    // another student, another program
    const Output other =
        cli({QStringLiteral("exercise"), file, QStringLiteral("--student"), QStringLiteral("bea")});
    const Output ada =
        cli({QStringLiteral("exercise"), file, QStringLiteral("--student"), QStringLiteral("ada")});
    QVERIFY(other.out != ada.out);

    // the hidden check is not among the student's own checks
    const Output answer =
        cli({QStringLiteral("exercise"), samples() + QStringLiteral("/03-branch-answer.toml"),
             QStringLiteral("--format"), QStringLiteral("json")});
    const QJsonObject a = QJsonDocument::fromJson(answer.out).object();
    // The exercise has three checks: two are shown, and the third appears only as a count.
    QCOMPARE(a.value(QStringLiteral("checks")).toArray().size(), 2);
    QCOMPARE(a.value(QStringLiteral("hidden_checks")).toInt(), 1);
    // yet every figure is asked for
    QCOMPARE(a.value(QStringLiteral("figures")).toArray(),
             QJsonArray({QStringLiteral("cycles"), QStringLiteral("cpi"), QStringLiteral("flushed")}));

    // every answer key passes check
    for (const QString &f : sampleFiles()) {
        QTemporaryDir dir;
        const Output k =
            cli({QStringLiteral("exercise"), samples() + QLatin1Char('/') + f, QStringLiteral("--student"),
                 QStringLiteral("zoe"), QStringLiteral("--answer")});
        QCOMPARE(k.code, 0);
        QFile out(dir.filePath(QStringLiteral("zoe")));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(k.out);
        out.close();
        const Output c = cli({QStringLiteral("check"), samples() + QLatin1Char('/') + f, out.fileName(),
                              QStringLiteral("--student"), QStringLiteral("zoe")});
        // Both streams go into the failure message, since a failed check and a refused file are
        // reported on different ones.
        QVERIFY2(c.code == 0, qPrintable(f + QString::fromUtf8(c.out + c.err)));
    }
}

// Expected texts that end in a newline pin down the whole first line of the message; the one
// without it fixes only its beginning.
void TestExerciseCli::refusedArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    const QString predict = samples() + QStringLiteral("/01-load-use-predict.toml");
    QTest::newRow("no student for variants")
        << QStringList{QStringLiteral("exercise"), predict}
        << "tavrin-cli: each student has a program of their own here: give --student ID\n";
    // The tab makes the identifier invalid. It is also the separator between the cells of a table.
    QTest::newRow("bad student") << QStringList{QStringLiteral("exercise"), predict,
                                                QStringLiteral("--student"), QStringLiteral("a\tb")}
                                 << "tavrin-cli: --student: a student's identifier is 1 to 64 letters";
    QTest::newRow("bad format") << QStringList{QStringLiteral("grade"), predict, QStringLiteral("."),
                                               QStringLiteral("--format"), QStringLiteral("xml")}
                                << "tavrin-cli: unknown --format 'xml' (csv, json)\n";
    QTest::newRow("check needs two") << QStringList{QStringLiteral("check"), predict}
                                     << "tavrin-cli: check takes an exercise FILE and a SUBMISSION\n";
    QTest::newRow("grade takes no student")
        << QStringList{QStringLiteral("grade"), predict, QStringLiteral("."), QStringLiteral("--student"),
                       QStringLiteral("a")}
        << "tavrin-cli: grade: Unknown option 'student'.\n";
    // The exercise file itself stands in for the folder: the path exists, so the message is about
    // its type and not about a missing file.
    QTest::newRow("grade needs a folder") << QStringList{QStringLiteral("grade"), predict, predict}
                                          << "tavrin-cli: cannot read '" + predict + "': it is no folder\n";
    QTest::newRow("no submission") << QStringList{QStringLiteral("check"), predict,
                                                  QStringLiteral("/nonexistent/x")}
                                   << "tavrin-cli: cannot read '/nonexistent/x': there is no such file\n";
}

void TestExerciseCli::refusedArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const Output o = cli(arguments);
    QCOMPARE(o.code, 2);
    // Nothing may reach standard output when the arguments are refused, so a script that redirects
    // it does not take an error for a result.
    QVERIFY(o.out.isEmpty());
    QVERIFY2(QString::fromUtf8(o.err).startsWith(error), o.err.constData());
}

void TestExerciseCli::badExercise()
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("bad.toml")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // `program` is on the fifth line and holds a number, which gives the "bad.toml:5" in the
    // message.
    f.write("id = \"x\"\ntitle = \"T\"\ntask = \"\"\nkind = \"predict\"\nprogram = 3\n");
    f.close();
    // The three commands must refuse the exercise with the same words. For `check` and `grade` the
    // file also serves as a submission, and the exact comparison shows that the exercise's error
    // is the only one reported.
    for (const QStringList &args : {QStringList{QStringLiteral("exercise"), f.fileName()},
                                    QStringList{QStringLiteral("check"), f.fileName(), f.fileName()},
                                    QStringList{QStringLiteral("grade"), f.fileName(), dir.path()}}) {
        const Output o = cli(args);
        QCOMPARE(o.code, 2);
        QCOMPARE(o.err, QByteArray("tavrin-cli: bad.toml:5: key 'program': must be a string\n"));
    }
}

// This main creates a QCoreApplication and no GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TestExerciseCli)
#include "tst_exercise_cli.moc"
