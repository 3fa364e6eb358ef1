/*
 * Runs the exercise, check and grade subcommands of the command line: shows a student's task or
 * answer key, grades one submission, or grades a folder of them. run() picks the command function,
 * which first has parse() turn the arguments into a Parsed, then loads the exercise and hands the
 * real work to the exercise and grading code. What they produce is put together in full before one
 * call to print(), and failures go through fail() to standard error. The int passed back at each
 * level is the process exit status, so a helper that has already reported its error needs only its
 * code returned.
 */
#include "exercisecommands.h"

#include "gradestable.h"
#include "grading.h"
#include "programfile.h"
#include "standardoutput.h"
#include "variant.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

#include <unistd.h>

namespace {

const char exerciseUsage[] =
    "Usage: tavrin-cli exercise FILE [--student ID] [--format text|json] [--answer]\n"
    "       tavrin-cli check FILE SUBMISSION [--student ID]\n"
    "       tavrin-cli grade FILE DIR [--format csv|json]\n"
    "\n"
    "  exercise  the student's task and program; with --answer that student's answer key\n"
    "            as a submission file\n"
    "  check     grades one submission: a line per check, the score; exit status 0 when\n"
    "            every check passes, 1 when one fails, 2 for a bad exercise or submission\n"
    "  grade     grades every file in DIR: one row per submission; exit status 0 unless\n"
    "            the exercise itself is bad\n";

// Hands the code back so that a caller can report and leave in one statement, as in return fail(2,
// error). The message may quote file names or file contents, so its control characters are made
// visible whether or not standard error is a terminal.
int fail(int code, const QString &message)
{
    std::fprintf(stderr, "tavrin-cli: %s\n", qPrintable(withVisibleControls(message)));
    return code;
}

int usageError(const QString &message)
{
    fail(2, message);
    std::fputs("Try 'tavrin-cli --help'.\n", stderr);
    return 2;
}

// The given code counts only if the write succeeded; a failed write turns it into 1. A check that
// passes but whose output cannot be written therefore exits with 1, not 0.
int print(const QByteArray &bytes, int code = 0)
{
    const std::string why = StandardOutput::write(bytes.constData(), std::size_t(bytes.size()));
    return why.empty() ? code : fail(1, QString::fromStdString(why));
}

// On a terminal the teacher's and the student's texts show their control characters.
QByteArray forOutput(const QString &text)
{
    // Only a terminal gets the altered text. A pipe or a redirected file receives the characters
    // unchanged, so saved output stays exact.
    return (isatty(STDOUT_FILENO) ? withVisibleControls(text) : text).toUtf8();
}

// With ok false, the message or help is already out and code is the exit status to return, which
// is 0 after a successful --help. With ok true, positional holds exactly the number of entries
// asked for, so callers index it without checking.
struct Parsed {
    bool ok = false;
    int code = 0;
    QStringList positional;
    QString student;
    QString format;
    bool answer = false;
};

// Shared by the three commands, which differ in the number of positionals, the formats they offer
// and whether --answer exists. An option is registered only for a command that takes it, so
// elsewhere the parser rejects it as unknown instead of ignoring it.
Parsed parse(const QStringList &arguments, int positionals, const QStringList &formats, bool answer)
{
    Parsed p;
    QCommandLineParser parser;
    const QCommandLineOption studentOption(QStringLiteral("student"), QString(), QStringLiteral("ID"));
    const QCommandLineOption formatOption(QStringLiteral("format"), QString(), QStringLiteral("FORMAT"));
    const QCommandLineOption answerOption(QStringLiteral("answer"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOption(help);
    if (formats.size() > 0)
        parser.addOption(formatOption);
    // One positional means exercise, and check is told from grade by its word, since both take
    // two. So grade --student fails as an unknown option: there each submission is graded without
    // an ID from the command line.
    const bool takesStudent = positionals == 1 || arguments.value(1) == QLatin1String("check");
    if (takesStudent)
        parser.addOption(studentOption);
    if (answer)
        parser.addOption(answerOption);
    QStringList args = arguments;
    // Entry 0 stays because the parser skips it as the program name. The command word after it
    // must go, or it would count as a positional: check a b would give three instead of two.
    args.removeAt(1);
    if (!parser.parse(args)) {
        p.code = usageError(QStringLiteral("%1: %2").arg(arguments.value(1), parser.errorText()));
        return p;
    }
    // Tested before the positionals are counted, so that exercise --help works without a FILE.
    if (parser.isSet(help)) {
        p.code = print(exerciseUsage);
        return p;
    }
    p.positional = parser.positionalArguments();
    if (p.positional.size() != positionals) {
        p.code = usageError(positionals == 1 ? QStringLiteral("exercise takes one FILE")
                            : arguments.value(1) == QLatin1String("check")
                                ? QStringLiteral("check takes an exercise FILE and a SUBMISSION")
                                : QStringLiteral("grade takes an exercise FILE and a DIR of submissions"));
        return p;
    }
    const QStringList students = takesStudent ? parser.values(studentOption) : QStringList();
    // A repeated option is allowed and the last one wins, as with --format below.
    p.student = students.isEmpty() ? QString() : students.last();
    if (!students.isEmpty()) {
        const QString problem = studentIdProblem(p.student);
        if (!problem.isEmpty()) {
            p.code = usageError(QStringLiteral("--student: ") + problem);
            return p;
        }
    }
    // The first format listed is the default: text for exercise, csv for grade. For check the list
    // is empty and so is the format.
    p.format = formats.value(0);
    // The empty list is tested first because the parser must not be asked about an option that was
    // never added to it. The same holds for answer below.
    if (!formats.isEmpty() && !parser.values(formatOption).isEmpty()) {
        p.format = parser.values(formatOption).last();
        if (!formats.contains(p.format)) {
            // Both values go into one arg() call, which fills the places in a single pass. With
            // chained calls, a format typed as %2 would itself be replaced.
            p.code = usageError(QStringLiteral("unknown --format '%1' (%2)")
                                    .arg(p.format, formats.join(QStringLiteral(", "))));
            return p;
        }
    }
    p.answer = answer && parser.isSet(answerOption);
    p.ok = true;
    return p;
}

// Reports the failure itself, so callers just return 2. On failure *e is left as it was.
bool readExercise(const QString &path, Exercise *e)
{
    const ExerciseFile::ReadResult read = ExerciseFile::read(path);
    if (!read.ok) {
        fail(2, read.error);
        return false;
    }
    *e = read.exercise;
    return true;
}

// Fills json and returns the wording for the text output from the same settings. If the first
// option is On, the second left to the student and the rest neither, json gets true, "student" and
// false for the others, and the words name the first option, then the second as the student's
// choice.
QString optionWords(const Exercise &e, QJsonObject *json)
{
    // The order here must match exerciseOptionNames(), as the loop pairs the two by index. A name
    // added there needs its setting here, or the loop reads past the end of the array.
    const OptionSetting settings[] = {e.options.forwarding, e.options.branchPrediction,
                                      e.options.delayedBranch, e.options.dependence};
    const QStringList names = exerciseOptionNames();
    QStringList on, chosen;
    for (int i = 0; i < names.size(); ++i) {
        if (settings[i] == OptionSetting::On)
            on << names[i];
        if (settings[i] == OptionSetting::Student)
            chosen << names[i];
        json->insert(names[i], settings[i] == OptionSetting::Student
                                   ? QJsonValue(QStringLiteral("student"))
                                   : QJsonValue(settings[i] == OptionSetting::On));
    }
    QString words = on.isEmpty() ? QStringLiteral("none") : on.join(QStringLiteral(", "));
    if (!chosen.isEmpty())
        words +=
            QStringLiteral("; yours to choose (a '# options:' line): ") + chosen.join(QStringLiteral(", "));
    return words;
}

int exerciseCommand(const QStringList &arguments)
{
    const Parsed p = parse(arguments, 1, {QStringLiteral("text"), QStringLiteral("json")}, true);
    if (!p.ok)
        return p.code;
    Exercise e;
    if (!readExercise(p.positional[0], &e))
        return 2;
    // Without an ID there would be no telling which program to show. An exercise without variants
    // runs with the student left empty.
    if (e.hasVariants() && p.student.isEmpty())
        return usageError(QStringLiteral("each student has a program of their own here: give --student ID"));
    if (p.answer) {
        if (p.format == QLatin1String("json"))
            return usageError(QStringLiteral("--answer writes the submission file itself, not JSON"));
        QString error;
        const QByteArray key = answerKey(e, p.student, &error);
        if (key.isEmpty())
            return fail(2, error);
        // Goes out as raw bytes, not through forOutput(), because it is a submission file and must
        // stay identical even on a terminal.
        return print(key);
    }

    const ExerciseRunResult run = runVariant(e, p.student);
    QJsonObject options;
    const QString optionLine = optionWords(e, &options);
    QStringList checks;
    QJsonArray checkArray;
    int hidden = 0;
    QStringList figures;
    for (const ExerciseCheck &c : e.checks) {
        // an answer's figures are all asked for, the hidden ones checked only when grading
        if (c.type == CheckType::Figure)
            figures << describeCheck(c) + (c.hidden ? QStringLiteral(" (checked when grading)") : QString());
        // Hidden checks are only counted. Their descriptions stay out of both the text line and
        // the JSON array.
        if (c.hidden) {
            ++hidden;
            continue;
        }
        checks << describeCheck(c);
        checkArray.append(
            QJsonObject{{QStringLiteral("type"),
                         c.type == CheckType::Figure ? figureName(c.figure) : checkTypeName(c.type)},
                        {QStringLiteral("description"), describeCheck(c)}});
    }
    // Only the row labels and the column count are shown, and only for a Predict exercise, so the
    // student gets the shape of the table to fill in.
    const DiagramGrid key = predictKey(run.table);
    if (p.format == QLatin1String("json")) {
        QJsonObject o{{QStringLiteral("id"), e.id},
                      {QStringLiteral("title"), e.title},
                      {QStringLiteral("kind"), exerciseKindName(e.kind)},
                      {QStringLiteral("build"), exerciseBuildName(e.build)},
                      {QStringLiteral("task"), e.task},
                      {QStringLiteral("options"), options},
                      {QStringLiteral("program"), run.program},
                      {QStringLiteral("checks"), checkArray},
                      {QStringLiteral("hidden_checks"), hidden}};
        if (!p.student.isEmpty())
            o.insert(QStringLiteral("student"), p.student);
        if (e.kind == ExerciseKind::Answer) {
            QJsonArray asked;
            // Walks all the checks rather than checkArray, which lacks the hidden ones: the
            // student has to supply those figures too.
            for (const ExerciseCheck &c : e.checks)
                asked.append(figureName(c.figure));
            o.insert(QStringLiteral("figures"), asked);
        }
        if (e.kind == ExerciseKind::Predict)
            o.insert(QStringLiteral("table"),
                     QJsonObject{{QStringLiteral("rows"), QJsonArray::fromStringList(key.rows)},
                                 {QStringLiteral("columns"), key.columns}});
        return print(QJsonDocument(o).toJson(QJsonDocument::Indented));
    }
    QString out = e.title + QLatin1Char('\n');
    out += QStringLiteral("Exercise: %1 (%2, %3 build)\n")
               .arg(e.id, exerciseKindName(e.kind), exerciseBuildName(e.build));
    if (!p.student.isEmpty())
        out += QStringLiteral("Student: %1\n").arg(p.student);
    out += QStringLiteral("Options: %1\n").arg(optionLine);
    if (e.kind == ExerciseKind::Predict)
        out += QStringLiteral("Table: %1 (%2) by %3 cycles\n")
                   .arg(key.rows.size())
                   .arg(key.rows.join(QStringLiteral(" ")))
                   .arg(key.columns);
    if (e.kind == ExerciseKind::Answer)
        out += QStringLiteral("Give: ") + figures.join(QStringLiteral("; ")) + QLatin1Char('\n');
    else if (!checks.isEmpty())
        out += QStringLiteral("Checks: ") + checks.join(QStringLiteral("; ")) + QLatin1Char('\n');
    // Given only for Write exercises; an Answer exercise already marks its hidden figures in the
    // Give line.
    if (hidden > 0 && e.kind == ExerciseKind::Write)
        out += QStringLiteral("Hidden checks: %1, run when grading\n").arg(hidden);
    out += QLatin1Char('\n') + e.task + QStringLiteral("\n\nProgram:\n") + run.program;
    if (!out.endsWith(QLatin1Char('\n')))
        out += QLatin1Char('\n');
    return print(forOutput(out));
}

// A submission's bytes, or why they cannot be read.
bool readSubmission(const QString &path, QByteArray *bytes, QString *error)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        *error = QStringLiteral("there is no such file");
        return false;
    }
    if (info.isDir()) {
        *error = QStringLiteral("it is a folder, not a file");
        return false;
    }
    // Turns away pipes, sockets and devices before the open, which could otherwise block on a pipe
    // that nobody writes to.
    if (!info.isFile()) {
        *error = QStringLiteral("it is no regular file");
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    *bytes = f.read(ProgramFile::MaxBytes + 1);
    // The read asks for one byte more than the limit, which is enough to tell a file that is too
    // large without loading the rest. A file of exactly MaxBytes is accepted.
    if (bytes->size() > ProgramFile::MaxBytes) {
        *error = QStringLiteral("it is larger than %1 MiB").arg(ProgramFile::MaxBytes / (1024 * 1024));
        return false;
    }
    return true;
}

int checkCommand(const QStringList &arguments)
{
    const Parsed p = parse(arguments, 2, {}, false);
    if (!p.ok)
        return p.code;
    Exercise e;
    if (!readExercise(p.positional[0], &e))
        return 2;
    QByteArray bytes;
    QString error;
    if (!readSubmission(p.positional[1], &bytes, &error))
        return fail(2, QStringLiteral("cannot read '%1': %2").arg(p.positional[1], error));
    // The ID from --student, empty if not given, goes in the first field. The second, which
    // gradeCommand() fills from the file name, stays empty here.
    const Grade g = gradeSubmission(e, bytes, SubmissionContext{p.student, QString(), true});
    if (!g.graded())
        return fail(2, QStringLiteral("%1: %2").arg(p.positional[1], g.error));
    QString out = QStringLiteral("Exercise: %1 (%2)\n").arg(e.title, e.id);
    if (!g.student.isEmpty())
        out += QStringLiteral("Student: %1\n").arg(g.student);
    // Cell results are summed into one line, and the loop after it lists only the wrong cells.
    // With 38 of 40 right, the output has "failed: 38 of 40 cells right" and then two failed
    // lines. Results that are not cells are listed whether they passed or not.
    int rightCells = 0, cells = 0;
    for (const CheckResult &r : g.results)
        if (r.cell) {
            ++cells;
            rightCells += r.passed ? 1 : 0;
        }
    if (cells > 0)
        out += QStringLiteral("%1: %2 of %3 cells right\n")
                   .arg(rightCells == cells ? QStringLiteral("passed") : QStringLiteral("failed"))
                   .arg(rightCells)
                   .arg(cells);
    for (const CheckResult &r : g.results)
        if (!r.cell || !r.passed)
            out += (r.passed ? QStringLiteral("passed: ") : QStringLiteral("failed: ")) + r.message
                   + (r.hidden ? QStringLiteral(" (hidden check)") : QString()) + QLatin1Char('\n');
    out += QStringLiteral("Score: %1/%2\n").arg(g.score).arg(g.outOf);
    return print(forOutput(out), g.passed() ? 0 : 1);
}

int gradeCommand(const QStringList &arguments)
{
    const Parsed p = parse(arguments, 2, {QStringLiteral("csv"), QStringLiteral("json")}, false);
    if (!p.ok)
        return p.code;
    Exercise e;
    if (!readExercise(p.positional[0], &e))
        return 2;
    const QDir dir(p.positional[1]);
    // Checked here because listing a missing folder just gives no entries, which would look like a
    // successful run without submissions.
    if (!QFileInfo(p.positional[1]).isDir())
        return fail(2, QStringLiteral("cannot read '%1': it is no folder").arg(p.positional[1]));
    // System and Hidden bring in dot files, pipes and broken links, so an odd entry gets a row
    // with its error instead of silently missing from the grades. Subfolders are not listed or
    // searched.
    const QFileInfoList files =
        dir.entryInfoList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    QList<GradeRow> table;
    QJsonArray rows;
    for (const QFileInfo &info : files) {
        QByteArray bytes;
        QString error;
        Grade g;
        // A file that cannot be read becomes a row with an error and the loop goes on, so one bad
        // submission does not cost the others their grades.
        if (!readSubmission(info.filePath(), &bytes, &error))
            g.error = QStringLiteral("cannot be read: ") + error;
        else
            g = gradeSubmission(e, bytes, SubmissionContext{QString(), info.completeBaseName(), true});
        table << gradeRow(info.fileName(), g);
        // Taken from the row just built, so the JSON and the CSV agree on the student and the
        // failed checks.
        const QString student = table.last().student;
        const QStringList failed = table.last().failed;
        QJsonObject row{{QStringLiteral("file"), info.fileName()}};
        if (g.graded()) {
            row.insert(QStringLiteral("student"), student);
            row.insert(QStringLiteral("score"), g.score);
            row.insert(QStringLiteral("out_of"), g.outOf);
            row.insert(QStringLiteral("failed"), QJsonArray::fromStringList(failed));
        } else {
            row.insert(QStringLiteral("error"), g.error);
        }
        rows.append(row);
    }
    if (p.format == QLatin1String("json"))
        return print(QJsonDocument(QJsonObject{{QStringLiteral("exercise"), e.id},
                                               {QStringLiteral("submissions"), rows}})
                         .toJson(QJsonDocument::Indented));
    // The status does not depend on the scores: failed or unreadable submissions still give 0, and
    // only a failed write gives 1.
    return print(forOutput(gradesCsv(table)));
}

} // namespace

namespace ExerciseCommands {

bool isCommand(const QString &word)
{
    return word == QLatin1String("exercise") || word == QLatin1String("check")
           || word == QLatin1String("grade");
}

// Call only after isCommand() has accepted arguments.value(1). Any word other than exercise and
// check is run as grade, and parse() removes entry 1, which must therefore exist.
int run(const QStringList &arguments)
{
    const QString command = arguments.value(1);
    if (command == QLatin1String("exercise"))
        return exerciseCommand(arguments);
    if (command == QLatin1String("check"))
        return checkCommand(arguments);
    return gradeCommand(arguments);
}

} // namespace ExerciseCommands
