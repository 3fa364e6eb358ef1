/*
 * Answers the web requests of a class lab: students fetch their exercises, check and submit
 * answers and read their scores, and a teacher reads what was kept. A request is sorted by its
 * path into a page, the teacher's branch or a student handler, and a student handler starts by
 * having the class code and identifier checked. To check or submit, the JSON answer is first
 * rebuilt as the bytes of a submission file, which is then graded; submitting also stores it. The
 * Lab passed along holds the exercises, the two secrets and the store. Helpers that can fail
 * return false and leave the refusal, or its sentence, in an out parameter.
 */
#include "lab.h"

#include "gradestable.h"
#include "grading.h"
#include "store.h"
#include "variant.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace WebApi {

namespace {

// The longest text one cell of a predicted table or one figure may hold.
constexpr int MaxCellChars = 32;

// A refusal by the database becomes a 400 carrying the store's own reason, or a stock sentence if
// it gave none. Any other value ends in the 503, so call this only once a failure is known.
Response storeFailure(lab::Failure failure, const QString &why)
{
    if (failure == lab::Failure::Refused)
        return error(400, why.isEmpty() ? QStringLiteral("The database refused the request.") : why);
    return error(503, QStringLiteral("The database cannot be reached just now, so nothing was read or kept; "
                                     "try again in a moment."));
}

// The suffix takes part in the sort order of the grades table, see teacherGrades.
QString suffixOf(ExerciseKind kind)
{
    return kind == ExerciseKind::Predict  ? QStringLiteral(".tsv")
           : kind == ExerciseKind::Answer ? QStringLiteral(".toml")
                                          : QStringLiteral(".s");
}

QStringList optionsOn(const RunOptions &o)
{
    // The flags and the names below are matched by position, so a new option must go in at the
    // same place in both lists.
    const bool on[] = {o.forwarding, o.branchPrediction, o.delayedBranch, o.dependence};
    QStringList names;
    const QStringList all = {"forwarding", "branch-prediction", "delayed-branch", "dependence"};
    for (int i = 0; i < all.size(); ++i)
        if (on[i])
            names << all[i];
    return names;
}

// The order must be that of exerciseOptionNames(): writeFile and variant use one index for both
// lists.
QList<OptionSetting> settingsOf(const Exercise &e)
{
    return {e.options.forwarding, e.options.branchPrediction, e.options.delayedBranch, e.options.dependence};
}

bool hasControls(const QString &s)
{
    // Refuses the C0 controls, with tab and line breaks among them, DEL and the C1 controls, and
    // the Unicode line and paragraph separators. An empty text passes, so a blank cell is allowed.
    return std::any_of(s.cbegin(), s.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029;
    });
}

// A student's request: the class code right, the identifier one a student
// may have, the exercise (when `withExercise`) one of the lab's.
struct StudentRequest {
    QJsonObject body;
    QString student;
    // Points into the lab's own list and stays null when the request was read without an exercise.
    const Exercise *exercise = nullptr;
};

// Checks in a fixed order: the shape of the body, the class code, the identifier, the exercise. A
// wrong code is thus answered before the identifier or exercise is looked at. On false, *refusal
// is the reply to send and *r may be half filled.
bool readStudentRequest(const Lab &lab, const QByteArray &body, QStringList fields, bool withExercise,
                        StudentRequest *r, Response *refusal)
{
    QString why;
    fields << "class"
           << "student";
    if (withExercise)
        fields << "exercise";
    if (!readObject(body, fields, &r->body, &why)) {
        *refusal = error(400, why);
        return false;
    }
    const QJsonValue code = r->body.value(QStringLiteral("class"));
    // The typed code is trimmed and put in capitals, so " ab3k7m " matches "AB3K7M". The lab's
    // code is compared as it stands, so it has to be in capitals already, as newClassCode makes
    // it.
    if (!code.isString()
        || !sameSecret(code.toString().trimmed().toUpper().toUtf8(), lab.classCode.toUtf8())) {
        *refusal =
            error(403, QStringLiteral("That is not this class's code: type the one your teacher gave."));
        return false;
    }
    const QJsonValue student = r->body.value(QStringLiteral("student"));
    r->student = student.toString();
    // toString() turns a number or null into an empty text, hence the separate test that the value
    // is a string.
    if (!student.isString() || !lab::isValidStudent(r->student) || !studentIdProblem(r->student).isEmpty()) {
        *refusal = error(
            400, QStringLiteral("An identifier is 1 to 64 letters, digits and the characters . _ - @ +."));
        return false;
    }
    if (!withExercise)
        return true;
    const QJsonValue id = r->body.value(QStringLiteral("exercise"));
    r->exercise = id.isString() ? lab.exercise(id.toString()) : nullptr;
    if (!r->exercise) {
        *refusal = error(404, QStringLiteral("This lab has no exercise \"%1\".").arg(quoted(id.toString())));
        return false;
    }
    return true;
}

// The fields that carry the answer, one for each kind of exercise.
const QStringList answerFields = {"cells", "figures", "program", "options"};

// True means there is nothing to refuse: the body carries the field of this kind of exercise and
// no other answer field. The one exception is "options", which may go along with a program. A
// field counts as present even if its value is null.
bool refuseOtherKinds(const Exercise &e, const QJsonObject &o, QString *why)
{
    const QString mine = e.kind == ExerciseKind::Predict  ? QStringLiteral("cells")
                         : e.kind == ExerciseKind::Answer ? QStringLiteral("figures")
                                                          : QStringLiteral("program");
    for (const QString &f : answerFields)
        if (o.contains(f) && f != mine && !(f == QLatin1String("options") && e.kind == ExerciseKind::Write)) {
            *why = QStringLiteral("This is a %1 exercise: its answer goes in the field \"%2\", not \"%3\".")
                       .arg(exerciseKindName(e.kind), mine, f);
            return false;
        }
    if (!o.contains(mine)) {
        *why = QStringLiteral("The answer is missing: a %1 exercise's goes in the field \"%2\".")
                   .arg(exerciseKindName(e.kind), mine);
        return false;
    }
    return true;
}

// The shape to match comes from the student's own variant, so it can differ between students. With
// a key of 5 stages and 9 cycles, "cells" must be 5 arrays of 9 texts, and a cell left blank is
// sent as "".
bool predictFile(const Exercise &e, const QString &student, const QJsonValue &value, QByteArray *bytes,
                 QString *why)
{
    const DiagramGrid key = predictKey(runVariant(e, student).table);
    const QJsonArray rows = value.toArray();
    // toArray() gives an empty array for anything that is not one, so the type is tested as well
    // as the size.
    if (!value.isArray() || rows.size() != key.rows.size()) {
        *why =
            QStringLiteral("The field \"cells\" must hold %1 rows, one for each stage.").arg(key.rows.size());
        return false;
    }
    QList<QStringList> cells;
    for (const QJsonValue &row : rows) {
        const QJsonArray columns = row.toArray();
        if (!row.isArray() || columns.size() != key.columns) {
            *why = QStringLiteral("Each row of \"cells\" must hold %1 cells, one for each cycle.")
                       .arg(key.columns);
            return false;
        }
        QStringList typed;
        for (const QJsonValue &cell : columns) {
            const QString text = cell.toString();
            // Without the isString test a number would pass as a blank cell. Control characters
            // are kept out because a tab or line break inside a cell would read as a further cell
            // or row in a .tsv file.
            if (!cell.isString() || text.size() > MaxCellChars || hasControls(text)) {
                *why = QStringLiteral("Each cell is a text of at most %1 characters on one line.")
                           .arg(MaxCellChars);
                return false;
            }
            typed << text;
        }
        cells << typed;
    }
    *bytes = predictSubmission(e, student, key.rows, cells).toUtf8();
    return true;
}

// Writes one "name = value" line for each figure given, below the exercise and student lines. A
// figure left out, or sent as blank text, gets no line and is no error here; grading decides what
// that costs.
bool answerFile(const Exercise &e, const QString &student, const QJsonValue &value, QByteArray *bytes,
                QString *why)
{
    QStringList asked;
    for (const ExerciseCheck &c : e.checks)
        if (c.type == CheckType::Figure)
            asked << figureName(c.figure);
    if (!value.isObject()) {
        *why = QStringLiteral("The field \"figures\" must be an object of the figures asked: %1.")
                   .arg(asked.join(QStringLiteral(", ")));
        return false;
    }
    const QJsonObject given = value.toObject();
    QString out = QStringLiteral("exercise = \"%1\"\nstudent = \"%2\"\n").arg(e.id, student);
    for (auto it = given.constBegin(); it != given.constEnd(); ++it) {
        // Names are held against the asked list before they are written, so no key of the
        // request's own making gets into the file.
        if (!asked.contains(it.key())) {
            *why = QStringLiteral("This exercise asks for no figure \"%1\"; it asks for %2.")
                       .arg(quoted(it.key()), asked.join(QStringLiteral(", ")));
            return false;
        }
        // A JSON number is printed with up to 15 significant digits, which gives 0.1 as "0.1",
        // where 17 digits would give "0.10000000000000001". A text such as " 1.5 " is trimmed to
        // "1.5".
        const QString text = it.value().isDouble() ? QString::number(it.value().toDouble(), 'g', 15)
                                                   : it.value().toString().trimmed();
        // Blank text means not given, but null does not: its toString() is empty too, yet it is no
        // string, so it goes on to the test below and is refused.
        if (text.isEmpty() && it.value().isString())
            continue; // not given
        bool number = false;
        const double v = text.toDouble(&number);
        if (!(it.value().isString() || it.value().isDouble()) || !number || !std::isfinite(v)
            || text.size() > MaxCellChars) {
            *why = QStringLiteral("The figure \"%1\" must be a number.").arg(it.key());
            return false;
        }
        out += QStringLiteral("%1 = %2\n").arg(it.key(), text);
    }
    *bytes = out.toUtf8();
    return true;
}

// Puts the exercise, the student and any chosen options in "# " lines above the program. openedRun
// takes these lines off again, so a change to their form has to be made in both places.
bool writeFile(const Exercise &e, const QString &student, const QJsonObject &o, QByteArray *bytes,
               QString *why)
{
    const QJsonValue program = o.value(QStringLiteral("program"));
    if (!program.isString()) {
        *why = QStringLiteral("The field \"program\" must be a string holding the program's text.");
        return false;
    }
    QString out = QStringLiteral("# exercise: %1\n# student: %2\n").arg(e.id, student);
    const QJsonValue options = o.value(QStringLiteral("options"));
    // An absent field is fine and means no choice was made. A null counts as present and is
    // refused by the isArray test below.
    if (!options.isUndefined()) {
        const QStringList names = exerciseOptionNames();
        const QList<OptionSetting> settings = settingsOf(e);
        QStringList chosen;
        for (const QJsonValue &v : options.toArray()) {
            const qsizetype i = names.indexOf(v.toString());
            // The test for i < 0 must come before settings[i], since an unknown name gives -1. An
            // option the exercise itself settles is refused just like an unknown one.
            if (!v.isString() || i < 0 || settings[i] != OptionSetting::Student) {
                *why = QStringLiteral("\"options\" names only options this exercise leaves to the student.");
                return false;
            }
            chosen << names[i];
        }
        // A value that is no list makes the loop above run zero times, so it gets as far as this
        // test.
        if (!options.isArray()) {
            *why = QStringLiteral("\"options\" must be a list of option names.");
            return false;
        }
        // An empty list leaves no options line, so the file is the same as when the field is
        // absent.
        if (!chosen.isEmpty())
            out += QStringLiteral("# options: %1\n").arg(chosen.join(QStringLiteral(", ")));
    }
    out += program.toString();
    if (!out.endsWith(QLatin1Char('\n')))
        out += QLatin1Char('\n');
    *bytes = out.toUtf8();
    return true;
}

// The submission file of a request, as the window's "Save Answer" writes it.
bool submissionFile(const StudentRequest &r, QByteArray *bytes, QString *why)
{
    // Needs a request read with its exercise, or this dereferences null; check and submit both ask
    // for it.
    const Exercise &e = *r.exercise;
    if (!refuseOtherKinds(e, r.body, why))
        return false;
    if (e.kind == ExerciseKind::Predict)
        return predictFile(e, r.student, r.body.value(QStringLiteral("cells")), bytes, why);
    if (e.kind == ExerciseKind::Answer)
        return answerFile(e, r.student, r.body.value(QStringLiteral("figures")), bytes, why);
    return writeFile(e, r.student, r.body, bytes, why);
}

// The shared start of several replies; variant adds the rest of its fields to this same object.
QJsonObject exerciseSummary(const Exercise &e)
{
    return {{"id", e.id},
            {"title", e.title},
            {"kind", exerciseKindName(e.kind)},
            {"build", exerciseBuildName(e.build)}};
}

Response exercises(const Lab &lab, const QByteArray &body)
{
    StudentRequest r;
    Response refusal;
    if (!readStudentRequest(lab, body, {}, false, &r, &refusal))
        return refusal;
    QJsonArray list;
    for (const Exercise &e : lab.exercises)
        list.append(exerciseSummary(e));
    return json(QJsonDocument(QJsonObject{{"student", r.student}, {"exercises", list}}));
}

// Builds what the student sees before answering. Nothing is stored: the variant is worked out
// afresh from the exercise and the identifier, here and again when the answer is checked.
Response variant(const Lab &lab, const QByteArray &body)
{
    StudentRequest r;
    Response refusal;
    if (!readStudentRequest(lab, body, {}, true, &r, &refusal))
        return refusal;
    const Exercise &e = *r.exercise;
    const ExerciseRunResult run = runVariant(e, r.student);
    QJsonObject o = exerciseSummary(e);
    o.insert("student", r.student);
    o.insert("task", e.task.trimmed());
    o.insert("program", run.program);
    o.insert("options", QJsonArray::fromStringList(optionsOn(run.options)));
    QJsonArray chosen;
    const QStringList names = exerciseOptionNames();
    const QList<OptionSetting> settings = settingsOf(e);
    // These are the names writeFile will accept in "options"; the options that are on in the
    // variant go out separately.
    for (int i = 0; i < names.size(); ++i)
        if (settings[i] == OptionSetting::Student)
            chosen.append(names[i]);
    o.insert("student_options", chosen);
    QJsonArray checks, figures;
    int hidden = 0;
    for (const ExerciseCheck &c : e.checks) {
        // A hidden figure is still listed by name, as the student has to supply it, but its check
        // is just counted. With three figure checks, one of them hidden, the reply has 3 figures,
        // 2 checks and hidden_checks 1.
        if (c.type == CheckType::Figure)
            figures.append(QJsonObject{{"name", figureName(c.figure)}, {"hidden", c.hidden}});
        if (c.hidden)
            ++hidden;
        else
            checks.append(describeCheck(c));
    }
    o.insert("checks", checks);
    o.insert("hidden_checks", hidden);
    if (e.kind == ExerciseKind::Answer)
        o.insert("figures", figures);
    if (e.kind == ExerciseKind::Predict) {
        // Of the key, just the row names and the number of columns are sent, enough to draw a
        // blank table; its cells stay here.
        const DiagramGrid key = predictKey(run.table);
        QJsonArray classes;
        for (const ColourClass &c : colourClasses())
            classes.append(QJsonObject{{"letter", c.letter}, {"name", c.name}});
        o.insert("table", QJsonObject{{"rows", QJsonArray::fromStringList(key.rows)},
                                      {"columns", key.columns},
                                      {"classes", classes}});
    }
    return json(QJsonDocument(o));
}

// Grades like submit but keeps nothing in the store, so it leaves the student's scores as they
// were.
Response check(const Lab &lab, const QByteArray &body)
{
    StudentRequest r;
    Response refusal;
    if (!readStudentRequest(lab, body, answerFields, true, &r, &refusal))
        return refusal;
    QByteArray file;
    QString why;
    if (!submissionFile(r, &file, &why))
        return error(400, why);
    const Exercise &e = *r.exercise;
    const Grade g = gradeSubmission(e, file, SubmissionContext{r.student, QString(), false});
    if (!g.graded())
        return error(400, QStringLiteral("The answer cannot be checked: %1.").arg(g.error));
    QJsonObject o{{"score", g.score}, {"out_of", g.outOf}};
    if (e.kind == ExerciseKind::Predict) {
        // each cell right or wrong, a wrong one with the sentence of the right one
        const DiagramGrid key = predictKey(runVariant(e, r.student).table);
        // The rows are read from the request a second time. predictFile has already held them to
        // the key's size, so the at() calls below stay in range.
        const QJsonArray rows = r.body.value(QStringLiteral("cells")).toArray();
        QJsonArray grid;
        for (int row = 0; row < key.rows.size(); ++row) {
            QJsonArray line;
            for (int c = 0; c < key.columns; ++c) {
                const CheckResult cr = checkCell(key, row, c, rows.at(row).toArray().at(c).toString());
                // A cell's entry is either the value true or a text, so a reader of the reply must
                // test for true itself and not for a non-empty value.
                line.append(cr.passed ? QJsonValue(true) : QJsonValue(cr.message));
            }
            grid.append(line);
        }
        o.insert("cells", grid);
        return json(QJsonDocument(o));
    }
    QJsonArray results;
    for (const CheckResult &cr : g.results) {
        QJsonObject one{{"name", cr.name}, {"passed", cr.passed}};
        // a figure's own check says whether it is right, not what is
        if (e.kind != ExerciseKind::Answer)
            one.insert("message", cr.message);
        results.append(one);
    }
    o.insert("results", results);
    return json(QJsonDocument(o));
}

// Grades first and stores afterwards, so an answer that cannot be graded leaves no record. A
// failed store is reported as a failure, without the score.
Response submit(Lab &lab, const QByteArray &body)
{
    StudentRequest r;
    Response refusal;
    if (!readStudentRequest(lab, body, answerFields, true, &r, &refusal))
        return refusal;
    lab::Submission s;
    QString why;
    if (!submissionFile(r, &s.body, &why))
        return error(400, why);
    const Exercise &e = *r.exercise;
    const Grade g = gradeSubmission(e, s.body, SubmissionContext{r.student, QString(), true});
    if (!g.graded())
        return error(400, QStringLiteral("The answer cannot be graded: %1.").arg(g.error));
    s.student = r.student;
    s.exercise = e.id;
    s.mode = exerciseKindName(e.kind);
    s.score = g.score;
    s.outOf = g.outOf;
    s.failed = g.failed();
    lab::Failure failure = lab::Failure::None;
    if (!lab.store->add(s, &failure, &why))
        return storeFailure(failure, why);
    // The id and time are not set in this function; they are read from s after add(). The id goes
    // out as text because a reader that takes JSON numbers as doubles keeps whole numbers exact
    // just up to 2^53.
    return json(QJsonDocument(QJsonObject{{"id", QString::number(s.id)},
                                          {"time", s.time.toString(Qt::ISODate)},
                                          {"score", s.score},
                                          {"out_of", s.outOf}}));
}

// Asks the store once for each exercise, and one failure drops the whole reply rather than showing
// a partial list.
Response scores(Lab &lab, const QByteArray &body)
{
    StudentRequest r;
    Response refusal;
    if (!readStudentRequest(lab, body, {}, false, &r, &refusal))
        return refusal;
    QJsonArray list;
    for (const Exercise &e : lab.exercises) {
        lab::Failure failure = lab::Failure::None;
        QString why;
        const QList<lab::Submission> history = lab.store->history(e.id, r.student, &failure, &why);
        if (failure != lab::Failure::None)
            return storeFailure(failure, why);
        QJsonObject one{{"exercise", e.id}, {"submissions", int(history.size())}};
        // Score and time come from the last entry of the history, not the best one. An exercise
        // with no submissions has the count 0 and lacks these three fields.
        if (!history.isEmpty()) {
            one.insert("score", history.last().score);
            one.insert("out_of", history.last().outOf);
            one.insert("time", history.last().time.toString(Qt::ISODate));
        }
        list.append(one);
    }
    return json(QJsonDocument(QJsonObject{{"student", r.student}, {"scores", list}}));
}

// Leaves out the submitted text, which teacherHistory adds itself as "file".
QJsonObject submissionRow(const lab::Submission &s)
{
    return {{"id", QString::number(s.id)},
            {"time", s.time.toString(Qt::ISODate)},
            {"student", s.student},
            {"exercise", s.exercise},
            {"mode", s.mode},
            {"score", s.score},
            {"out_of", s.outOf},
            {"failed", QJsonArray::fromStringList(s.failed)}};
}

Response teacherSubmissions(Lab &lab)
{
    lab::Failure failure = lab::Failure::None;
    QString why;
    const QList<lab::Submission> all = lab.store->all(MaxListed, &failure, &why);
    if (failure != lab::Failure::None)
        return storeFailure(failure, why);
    QJsonArray rows;
    for (const lab::Submission &s : all)
        rows.append(submissionRow(s));
    // The limit goes along so that the page can tell a list that may have been cut: as many rows
    // as the limit means there may be more.
    return json(QJsonDocument(QJsonObject{{"submissions", rows}, {"limit", MaxListed}}));
}

Response teacherScores(Lab &lab)
{
    lab::Failure failure = lab::Failure::None;
    QString why;
    const QList<lab::Submission> latest = lab.store->latest(&failure, &why);
    if (failure != lab::Failure::None)
        return storeFailure(failure, why);
    QJsonArray exercises, rows;
    for (const Exercise &e : lab.exercises)
        exercises.append(exerciseSummary(e));
    // Rows are not matched against the lab's exercises here; the reader joins the two lists by
    // exercise id.
    for (const lab::Submission &s : latest)
        rows.append(submissionRow(s));
    return json(QJsonDocument(QJsonObject{{"exercises", exercises}, {"scores", rows}}));
}

// The program and options that open `s` in the simulator: a write
// exercise's own program, else the student's variant.
QJsonObject openedRun(const Exercise &e, const lab::Submission &s, const ExerciseRunResult &variantRun)
{
    QStringList options = optionsOn(variantRun.options);
    QString program = variantRun.program;
    if (e.kind == ExerciseKind::Write) {
        // For a written program the variant's options are replaced by those the exercise fixes,
        // and the student's choices are added from the file's header.
        options = optionsOn(fixedOptions(e.options));
        QStringList lines = QString::fromUtf8(s.body).split(QLatin1Char('\n'));
        while (!lines.isEmpty() && lines.first().startsWith(QLatin1String("# "))) {
            const QString line = lines.takeFirst();
            // The 10 is the length of "# options:". From "# options: forwarding, delayed-branch"
            // the split gives two names, trimmed of their blanks, and underscores become hyphens
            // to match the spelling in optionsOn.
            if (line.startsWith(QLatin1String("# options:")))
                for (const QString &name : line.mid(10).split(QLatin1Char(','), Qt::SkipEmptyParts))
                    options << name.trimmed().replace(QLatin1Char('_'), QLatin1Char('-'));
        }
        program = lines.join(QLatin1Char('\n'));
    }
    return {{"program", program},
            {"options", QJsonArray::fromStringList(options)},
            {"lite", e.build == ExerciseBuild::Lite}};
}

Response teacherHistory(Lab &lab, const QString &exerciseId, const QString &student)
{
    const Exercise *e = lab.exercise(exerciseId);
    if (!e)
        return error(404, QStringLiteral("This lab has no exercise \"%1\".").arg(quoted(exerciseId)));
    if (!lab::isValidStudent(student))
        return error(
            400, QStringLiteral("An identifier is 1 to 64 letters, digits and the characters . _ - @ +."));
    lab::Failure failure = lab::Failure::None;
    QString why;
    const QList<lab::Submission> history = lab.store->history(e->id, student, &failure, &why);
    if (failure != lab::Failure::None)
        return storeFailure(failure, why);
    // The variant depends on the exercise and the student alone, so one run serves the whole
    // history.
    const ExerciseRunResult run = runVariant(*e, student);
    QJsonArray rows;
    for (const lab::Submission &s : history) {
        QJsonObject row = submissionRow(s);
        row.insert("file", QString::fromUtf8(s.body));
        row.insert("open", openedRun(*e, s, run));
        rows.append(row);
    }
    return json(QJsonDocument(
        QJsonObject{{"exercise", exerciseSummary(*e)}, {"student", student}, {"submissions", rows}}));
}

Response teacherGrades(Lab &lab, const QString &exerciseId)
{
    const Exercise *e = lab.exercise(exerciseId);
    if (!e)
        return error(404, QStringLiteral("This lab has no exercise \"%1\".").arg(quoted(exerciseId)));
    lab::Failure failure = lab::Failure::None;
    QString why;
    const QList<lab::Submission> latest = lab.store->latest(&failure, &why);
    if (failure != lab::Failure::None)
        return storeFailure(failure, why);
    // one row per student's last submission, named and ordered as the files
    // `tavrin-cli grade` reads would be
    QList<QPair<QString, lab::Submission>> files;
    for (const lab::Submission &s : latest)
        if (s.exercise == e->id)
            files.append({s.student + suffixOf(e->kind), s});
    // Sorting goes by file name, suffix included, which is not the order of the bare identifiers:
    // "ab-1.s" comes before "ab.s" because '-' sorts before '.', although "ab" comes before
    // "ab-1".
    std::sort(files.begin(), files.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<GradeRow> rows;
    for (const auto &[name, s] : files) {
        GradeRow row;
        row.file = name;
        // submit stores nothing that failed to grade, so a stored row counts as graded.
        row.graded = true;
        row.student = s.student;
        row.score = s.score;
        row.outOf = s.outOf;
        row.failed = s.failed;
        rows << row;
    }
    const QString csv = gradesCsv(rows);
    Response r = respond(200, "text/csv; charset=utf-8", csv.toUtf8(), true);
    r.headers.append(qMakePair(QByteArray("Content-Disposition"),
                               QByteArray("attachment; filename=\"" + e->id.toUtf8() + "-grades.csv\"")));
    return r;
}

// The token is checked before the method and the path, so without it a request gets the same
// answer whether or not the address exists. No bearer token gives 401, a wrong one 403.
Response teacher(Lab &lab, const Request &request)
{
    QByteArray given;
    for (const auto &h : request.headers)
        if (h.first.compare("Authorization", Qt::CaseInsensitive) == 0)
            given = h.second;
    if (!given.startsWith("Bearer ")) {
        Response r =
            error(401, QStringLiteral("The teacher's pages need the token the server printed at start."));
        r.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Bearer")));
        return r;
    }
    if (!sameSecret(given.mid(7).trimmed(), lab.token))
        return error(403, QStringLiteral("That is not this server's teacher token."));
    if (request.method != "GET")
        return wrongMethod("GET");
    // handle() sends only paths with this prefix here, so the cut is exact:
    // "/api/lab/teacher/history/lab1/ann" leaves "history/lab1/ann".
    const QByteArray path = request.path.mid(int(qstrlen("/api/lab/teacher/")));
    if (path == "submissions")
        return teacherSubmissions(lab);
    if (path == "scores")
        return teacherScores(lab);
    // The path is split before its parts are decoded, so a "%2F" inside an id does not make an
    // extra part, and "a%40b" arrives as "a@b".
    const QList<QByteArray> parts = path.split('/');
    if (parts.size() == 3 && parts[0] == "history")
        return teacherHistory(lab, QUrl::fromPercentEncoding(parts[1]), QUrl::fromPercentEncoding(parts[2]));
    // chopped(4) takes off ".csv", so "grades/lab1.csv" asks for the exercise "lab1".
    if (parts.size() == 2 && parts[0] == "grades" && parts[1].endsWith(".csv"))
        return teacherGrades(lab, QUrl::fromPercentEncoding(parts[1].chopped(4)));
    return error(404, QStringLiteral("There is nothing at this address."));
}

} // namespace

// Matches the id exactly, capitals included, and returns null when there is none. The pointer
// leads into the exercises list, so it must not be kept across a change to that list.
const Exercise *Lab::exercise(const QString &id) const
{
    for (const Exercise &e : exercises)
        if (e.id == id)
            return &e;
    return nullptr;
}

// The entry point for a server running a lab. Paths outside the lab's API that name no lab page go
// on to the handle() that takes no lab.
Response handle(const Request &request, Lab &lab)
{
    const QByteArray &path = request.path;
    if (!path.startsWith("/api/lab/")) {
        const qsizetype dot = path.indexOf('.');
        // The page name is what lies between the leading slash and the first dot: for "/lab.html"
        // the dot is at 4, so three characters from 1 give "lab".
        if (dot < 0 || !isLabPage(QString::fromLatin1(path.mid(1, dot - 1))))
            return handle(request);
        const Response r = pageFile(path, true);
        // The method is judged only after the page is found, so a missing page keeps its own error
        // status whatever the method.
        return r.status == 200 && request.method != "GET" ? wrongMethod("GET") : r;
    }
    if (path.startsWith("/api/lab/teacher/"))
        return teacher(lab, request);
    using Handler = Response (*)(Lab &, const QByteArray &);
    // The first three handlers take a const Lab, and a pointer to such a function does not convert
    // to Handler, so captureless lambdas wrap them. submit and scores already have the right
    // signature.
    static const QList<QPair<QByteArray, Handler>> student = {
        {"/api/lab/exercises", [](Lab &l, const QByteArray &b) { return exercises(l, b); }},
        {"/api/lab/variant", [](Lab &l, const QByteArray &b) { return variant(l, b); }},
        {"/api/lab/check", [](Lab &l, const QByteArray &b) { return check(l, b); }},
        {"/api/lab/submit", submit},
        {"/api/lab/scores", scores}};
    for (const auto &[name, handler] : student)
        if (path == name) {
            if (request.method != "POST")
                return wrongMethod("POST");
            // Size is tested before any JSON is parsed; a body of exactly MaxBodyBytes is still
            // accepted.
            if (request.body.size() > MaxBodyBytes)
                return tooLarge();
            return handler(lab, request.body);
        }
    return error(404, QStringLiteral("There is nothing at this address."));
}

QString newClassCode()
{
    // I, L, O, 0 and 1 are absent, as they are easily mixed up when copied by hand. That leaves 31
    // characters, and the -1 below drops the terminating zero, so bounded(31) picks an index from
    // 0 to 30.
    static const char letters[] = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
    QString code;
    for (int i = 0; i < 6; ++i)
        code += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))]);
    return code;
}

// Four 32-bit words from the system's generator are 16 bytes, written as 32 hex digits.
QByteArray newToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex();
}

// The lengths are compared too, because a missing byte of the given text reads as 0: "AB" against
// "ABC" starts with 2 ^ 3 = 1 and can no longer match. An empty secret matches nothing, not even
// an empty text.
bool sameSecret(const QByteArray &given, const QByteArray &secret)
{
    // every byte of the secret is looked at, whatever the given one holds
    unsigned difference = unsigned(given.size() ^ secret.size());
    for (qsizetype i = 0; i < secret.size(); ++i)
        difference |= unsigned(uchar(secret[i]) ^ uchar(i < given.size() ? given[i] : 0));
    return difference == 0 && !secret.isEmpty();
}

// Expects an empty list, because from[] is indexed in step with it to name the earlier file of a
// repeated id. It stops at the first bad file and leaves the exercises read so far in the list, so
// callers must go by the result.
bool readExercises(const QString &dir, QList<Exercise> *exercises, QString *error)
{
    if (!QFileInfo(dir).isDir()) {
        *error = QStringLiteral("--exercises: '%1' is no folder").arg(dir);
        return false;
    }
    // Sorting by name fixes the order of the exercises, which is also the order the replies list
    // them in.
    const QFileInfoList files = QDir(dir).entryInfoList({QStringLiteral("*.toml")}, QDir::Files, QDir::Name);
    QStringList from;
    for (const QFileInfo &info : files) {
        const ExerciseFile::ReadResult read = ExerciseFile::read(info.filePath());
        if (!read.ok) {
            *error = read.error;
            return false;
        }
        // Ids must be unique, since Lab::exercise returns the first match and submissions are
        // stored under the id.
        for (int i = 0; i < exercises->size(); ++i)
            if ((*exercises)[i].id == read.exercise.id) {
                *error = QStringLiteral("%1: the id '%2' is the id of %3 too")
                             .arg(info.fileName(), read.exercise.id, from[i]);
                return false;
            }
        exercises->append(read.exercise);
        from << info.fileName();
    }
    if (exercises->isEmpty()) {
        *error = QStringLiteral("--exercises: '%1' holds no exercise file (*.toml)").arg(dir);
        return false;
    }
    return true;
}

} // namespace WebApi
