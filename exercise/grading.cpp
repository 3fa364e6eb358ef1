/*
 * Grades a submission by running programs and comparing the outcome, with no stored answers.
 * gradeSubmission() picks one of three paths: predict compares a typed table cell by cell with the
 * run's diagram, answer compares figures from a TOML file with the run's statistics, and write
 * runs the submitted program and puts the checks to that run. Each path settles the exercise and
 * the student first, because the student decides the variant, then collects results and ends with
 * count(). A problem that stops grading goes into the grade's error instead. answerKey() works the
 * other way and writes a submission in the same formats.
 */
#include "grading.h"

#include "exerciserun.h"
#include "mnemonics.h"
#include "programfile.h"
#include "run.h"
#include "runmodel.h"
#include "variant.h"

#include <toml++/toml.h>

#include <cmath>
#include <string_view>

// Names follow the order of the results and may repeat, for instance when two checks of a write
// exercise have the same type.
QStringList Grade::failed() const
{
    QStringList out;
    for (const CheckResult &r : results)
        if (!r.passed)
            out << r.name;
    return out;
}

// A setting left to the student comes out off here, because only On maps to true. studentOptions()
// starts from this result and switches on what the submission names.
RunOptions fixedOptions(const ExerciseOptions &o)
{
    RunOptions r;
    r.forwarding = o.forwarding == OptionSetting::On;
    r.branchPrediction = o.branchPrediction == OptionSetting::On;
    r.delayedBranch = o.delayedBranch == OptionSetting::On;
    r.dependence = o.dependence == OptionSetting::On;
    return r;
}

// Predict and answer grading and answerKey() all take their expected values from here, so a key
// and the grading of that key rest on the same run.
ExerciseRunResult runVariant(const Exercise &e, const QString &student)
{
    ExerciseRunResult r;
    r.program = variantFor(e, student).program;
    r.options = fixedOptions(e.options);
    r.table = runExerciseProgram(r.program, r.options, e.build == ExerciseBuild::Lite);
    return r;
}

// Grading and answerKey() both get their layout here. Changing it for one of them alone would make
// keys fail the row and column tests.
DiagramGrid predictKey(const RevealedTable &t)
{
    return diagramGrid(t, DiagramLayout::StageRows);
}

// The empty letter is an entry of its own, so className() finds "ordinary" by the same search as
// the other classes.
QList<ColourClass> colourClasses()
{
    return {{QString(), QStringLiteral("ordinary")},
            {QStringLiteral("F"), QStringLiteral("forwarded")},
            {QStringLiteral("X"), QStringLiteral("flushed")},
            {QStringLiteral("D"), QStringLiteral("delayed")},
            {QStringLiteral("P"), QStringLiteral("predicted")}};
}

// The notation cellMatches() expects: the stage text with the class letter directly behind it. An
// empty cell stays empty and gets no letter.
QString markedCell(const TableCell &c)
{
    return c.text.isEmpty() ? QString() : c.text + cellClassLetter(c.color);
}

namespace {

QString className(const QString &letter)
{
    for (const ColourClass &c : colourClasses())
        if (c.letter == letter)
            return c.name;
    return QStringLiteral("unknown");
}

// A lone dot counts as empty, just as blanks do, so a table may mark its empty cells visibly.
bool isEmptyCell(const QString &typed)
{
    const QString t = typed.trimmed();
    return t.isEmpty() || t == QLatin1String(".");
}

} // namespace

// The stage text matches in any case, the class letter only exactly. For the text "ID" with the
// letter "X", "idX" is right, "IDx" fails on the letter and "ID" fails on the length. The length
// test comes first so that whatever follows the stage text can only be the letter.
bool cellMatches(const TableCell &key, const QString &typed)
{
    if (key.text.isEmpty())
        return isEmptyCell(typed);
    const QString t = typed.trimmed();
    const QString letter = cellClassLetter(key.color);
    if (t.size() != key.text.size() + letter.size())
        return false;
    return t.left(key.text.size()).compare(key.text, Qt::CaseInsensitive) == 0
           && t.mid(key.text.size()) == letter;
}

// Row and column count from 0, while the name and the messages give the cycle from 1. A position
// outside the grid yields a default cell through value() instead of failing.
CheckResult checkCell(const DiagramGrid &key, int row, int column, const QString &typed)
{
    CheckResult r;
    r.cell = true;
    r.name = QStringLiteral("%1 %2").arg(key.rows.value(row)).arg(column + 1);
    const TableCell cell = key.cells.value(row).value(column);
    r.passed = cellMatches(cell, typed);
    const QString given =
        isEmptyCell(typed) ? QStringLiteral("empty") : QLatin1Char('"') + typed.trimmed() + '"';
    if (r.passed) {
        r.message = QStringLiteral("%1, cycle %2: right").arg(key.rows.value(row)).arg(column + 1);
    } else if (cell.text.isEmpty()) {
        r.message = QStringLiteral("%1, cycle %2: should be empty, not %3")
                        .arg(key.rows.value(row))
                        .arg(column + 1)
                        .arg(given);
    } else {
        const QString why = describeCause(cell.cause);
        // The typed text goes in with the last arg() call, which replaces its markers in one pass,
        // so a "%1" typed by the student is not taken for a marker.
        r.message = QStringLiteral("%1, cycle %2: should be \"%3\" (%4 %5), not %6%7")
                        .arg(key.rows.value(row))
                        .arg(column + 1)
                        .arg(markedCell(cell), cell.text, className(cellClassLetter(cell.color)), given,
                             why.isEmpty() ? QString() : QStringLiteral(": ") + why);
    }
    return r;
}

QString predictSubmission(const Exercise &e, const QString &student, const QStringList &rows,
                          const QList<QStringList> &cells)
{
    QString out = QStringLiteral("# exercise: %1\n").arg(e.id);
    if (!student.isEmpty())
        out += QStringLiteral("# student: %1\n").arg(student);
    // The widest row sets the number of columns and shorter rows are padded with empty cells. Rows
    // of two cells and one cell give the heading "stage", 1, 2, and the second row ends in a tab.
    int columns = 0;
    for (const QStringList &r : cells)
        columns = qMax(columns, int(r.size()));
    out += QStringLiteral("stage");
    for (int c = 0; c < columns; ++c)
        out += QLatin1Char('\t') + QString::number(c + 1);
    out += QLatin1Char('\n');
    for (int r = 0; r < rows.size(); ++r) {
        out += rows[r];
        for (int c = 0; c < columns; ++c) {
            QString v = cells.value(r).value(c);
            // Tabs and line ends separate the fields and rows of this format. One left inside a
            // cell would shift everything after it, so each becomes a space.
            v.replace(QLatin1Char('\t'), QLatin1Char(' '));
            v.replace(QLatin1Char('\n'), QLatin1Char(' '));
            v.replace(QLatin1Char('\r'), QLatin1Char(' '));
            out += QLatin1Char('\t') + v;
        }
        out += QLatin1Char('\n');
    }
    return out;
}

namespace {

struct Header {
    QString exercise, student, options;
    // The flags tell a line with an empty value from a missing one: a bare "# options:" still sets
    // hasOptions.
    bool hasExercise = false, hasStudent = false, hasOptions = false;
};

// The "# key: value" lines a submission may begin with; the others are left.
Header readHeader(const QStringList &lines)
{
    Header h;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // The first line that is neither blank nor a comment ends the header, so a "# student:"
        // comment further down in a program has no effect.
        if (!line.startsWith(QLatin1Char('#')))
            break;
        const QString body = line.mid(1).trimmed();
        // The first colon divides key from value, so a value may hold colons itself. Comments
        // without a colon are passed over, and when a key is repeated its first line counts.
        const qsizetype colon = body.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString key = body.left(colon).trimmed().toLower();
        const QString value = body.mid(colon + 1).trimmed();
        if (key == QLatin1String("exercise") && !h.hasExercise) {
            h.exercise = value;
            h.hasExercise = true;
        } else if (key == QLatin1String("student") && !h.hasStudent) {
            h.student = value;
            h.hasStudent = true;
        } else if (key == QLatin1String("options") && !h.hasOptions) {
            h.options = value;
            h.hasOptions = true;
        }
    }
    return h;
}

// The student the submission is graded as; empty with `error` set when it cannot be.
QString resolveStudent(const Exercise &e, const Header &h, const SubmissionContext &context, QString *error)
{
    QString student;
    // The submission's own line must be acceptable, and it must agree with the name given from
    // outside if there is one. It is not compared with the fallback, which serves only when
    // neither of the two exists.
    if (h.hasStudent) {
        const QString problem = studentIdProblem(h.student);
        if (!problem.isEmpty()) {
            *error = QStringLiteral("the submission's student line is refused: ") + problem;
            return QString();
        }
        if (!context.given.isEmpty() && context.given != h.student) {
            *error =
                QStringLiteral("the submission names student '%1', not '%2'").arg(h.student, context.given);
            return QString();
        }
        student = h.student;
    } else {
        student = context.given.isEmpty() ? context.fallback : context.given;
    }
    // A name that cannot be used is an error only where it would select a program. Without
    // variants it is dropped, and the submission is graded with an empty student.
    if (!student.isEmpty() && !studentIdProblem(student).isEmpty()) {
        if (e.hasVariants()) {
            *error = studentIdProblem(student);
            return QString();
        }
        student.clear();
    }
    if (student.isEmpty() && e.hasVariants()) {
        *error =
            QStringLiteral("each student has a program of their own here: name the student (--student ID, "
                           "or a '# student: ID' line)");
        return QString();
    }
    return student;
}

// Returns true on a mismatch, with the error set; a submission that names no exercise passes. The
// id is text from the submission, so it is shortened and its control characters are made visible
// before it enters the message.
bool exerciseMismatch(const Exercise &e, bool named, const QString &id, QString *error)
{
    if (named && id != e.id) {
        *error = QStringLiteral("the submission is for exercise '%1', not '%2'")
                     .arg(withVisibleControls(id.left(80)), e.id);
        return true;
    }
    return false;
}

// Needs the finished list of results. outOf is the length of that list, so a hidden check that was
// left out counts neither for nor against the student.
void count(Grade *g)
{
    g->score = 0;
    g->outOf = int(g->results.size());
    for (const CheckResult &r : g->results)
        g->score += r.passed ? 1 : 0;
}

// Joins the lines again with '\n' alone, so the graders can split on that one character.
bool decodeText(const QByteArray &bytes, QString *text, QString *error)
{
    const ProgramFile::ReadResult read = ProgramFile::decode(bytes);
    if (!read.ok) {
        *error = read.error;
        return false;
    }
    *text = programLines(read.text).join(QLatin1Char('\n'));
    return true;
}

// --- predict ---

Grade gradePredict(const Exercise &e, const QString &text, const SubmissionContext &context)
{
    Grade g;
    const QStringList lines = text.split(QLatin1Char('\n'));
    const Header h = readHeader(lines);
    if (exerciseMismatch(e, h.hasExercise, h.exercise, &g.error))
        return g;
    // An empty student is valid when the exercise has no variants, so graded() decides whether to
    // go on, not the returned name.
    g.student = resolveStudent(e, h, context, &g.error);
    if (!g.graded())
        return g;
    const DiagramGrid key = predictKey(runVariant(e, g.student).table);

    // rows[0] is the heading and rows[r + 1] belongs to stage r. lineOf runs in step with rows and
    // holds line numbers counted from 1; the two must grow together, because skipped blank and
    // comment lines make a row's index useless for messages.
    QList<QStringList> rows;
    QList<int> lineOf;
    for (int i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines[i].trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        QStringList fields = lines[i].split(QLatin1Char('\t'));
        // Tabs at the end of a line would otherwise count as extra columns. The first field always
        // stays, so every row keeps an entry for its stage name, and the cells dropped here read
        // as empty again through fields.value() below.
        while (fields.size() > 1 && fields.last().trimmed().isEmpty())
            fields.removeLast();
        rows << fields;
        lineOf << i + 1;
    }
    if (rows.isEmpty()) {
        g.error = QStringLiteral("the submission holds no table");
        return g;
    }
    const QStringList &heading = rows.first();
    bool headingOk = heading.value(0).trimmed().compare(QLatin1String("stage"), Qt::CaseInsensitive) == 0;
    // Starts at 1 because field 0 is the word "stage"; from there the field's index is also the
    // cycle number it must show.
    for (int c = 1; headingOk && c < heading.size(); ++c)
        headingOk = heading[c].trimmed() == QString::number(c);
    if (!headingOk) {
        g.error = QStringLiteral(
                      "line %1: the table starts with a heading row \"stage\", 1, 2, ... (tab-separated)")
                      .arg(lineOf.first());
        return g;
    }
    // The first field is no cycle, so a heading of 13 fields stands for 12 cycles. The number has
    // to equal the run's exactly, since cells are compared by position.
    if (heading.size() - 1 != key.columns) {
        g.error = QStringLiteral("the table has %1 cycle columns; this run has %2")
                      .arg(heading.size() - 1)
                      .arg(key.columns);
        return g;
    }
    if (rows.size() - 1 != key.rows.size()) {
        g.error = QStringLiteral("the table has %1 stage rows; it needs %2 (%3)")
                      .arg(rows.size() - 1)
                      .arg(key.rows.size())
                      .arg(key.rows.join(QStringLiteral(", ")));
        return g;
    }
    for (int r = 0; r < key.rows.size(); ++r) {
        const QStringList &fields = rows[r + 1];
        if (fields.value(0).trimmed().compare(key.rows[r], Qt::CaseInsensitive) != 0) {
            g.error = QStringLiteral("line %1: row %2 is headed \"%3\", not \"%4\"")
                          .arg(lineOf[r + 1])
                          .arg(r + 1)
                          .arg(withVisibleControls(fields.value(0).trimmed().left(40)), key.rows[r]);
            return g;
        }
        // Only too many cells are refused. A shorter row is accepted, and its missing cells are
        // graded as empty ones.
        if (fields.size() - 1 > key.columns) {
            g.error = QStringLiteral("line %1: row %2 has %3 cells; the table has %4 columns")
                          .arg(lineOf[r + 1])
                          .arg(key.rows[r])
                          .arg(fields.size() - 1)
                          .arg(key.columns);
            return g;
        }
        for (int c = 0; c < key.columns; ++c)
            g.results << checkCell(key, r, c, fields.value(c + 1));
    }
    count(&g);
    return g;
}

// --- answer ---

QString q(std::string_view s)
{
    // A string_view need not end in a null character, so its size is passed along.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

Grade gradeAnswer(const Exercise &e, const QByteArray &bytes, const SubmissionContext &context)
{
    Grade g;
    // Size and null bytes are tested before parsing, so the parser never gets a file over the
    // limit.
    if (bytes.size() > ExerciseFile::MaxBytes || bytes.contains('\0')) {
        g.error = QStringLiteral("the answer file is no small text file of figures");
        return g;
    }
    toml::table root;
    try {
        root = toml::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    } catch (const toml::parse_error &err) {
        g.error = QStringLiteral("line %1: the answer file is no TOML file of figures: %2")
                      .arg(qMax<qint64>(1, err.source().begin.line))
                      .arg(q(err.description()));
        return g;
    }
    Header h;
    // Holds at most one entry per figure, because TOML does not allow a key twice in one table.
    QList<QPair<Figure, double>> given;
    for (const auto &[k, v] : root) {
        const QString key = q(k.str());
        const int line = int(v.source().begin.line);
        if (key == QLatin1String("exercise") || key == QLatin1String("student")) {
            if (!v.is_string()) {
                g.error = QStringLiteral("line %1: key '%2' must be a string").arg(line).arg(key);
                return g;
            }
            (key == QLatin1String("exercise") ? h.exercise : h.student) = q(v.as_string()->get());
            (key == QLatin1String("exercise") ? h.hasExercise : h.hasStudent) = true;
            continue;
        }
        bool known = false;
        for (const Figure f : {Figure::Cycles, Figure::Instructions, Figure::Cpi, Figure::StallCycles,
                               Figure::Forwarded, Figure::Flushed, Figure::Bubbles})
            if (key == figureName(f)) {
                known = true;
                // An integer converts to double as well, so "cpi = 2" is accepted. TOML can also
                // write inf and nan, which the finiteness test turns away.
                const std::optional<double> value = v.value<double>();
                if (!value || !std::isfinite(*value)) {
                    g.error = QStringLiteral("line %1: key '%2' must be a number").arg(line).arg(key);
                    return g;
                }
                // The type decides here, not the value: "cycles = 12.0" is refused although it
                // equals 12.
                if (f != Figure::Cpi && (!v.is_integer())) {
                    g.error = QStringLiteral("line %1: key '%2' must be a whole number").arg(line).arg(key);
                    return g;
                }
                given.append({f, *value});
            }
        if (!known) {
            g.error =
                QStringLiteral("line %1: key '%2' is no figure (cycles, instructions, cpi, stall_cycles, "
                               "forwarded, flushed, bubbles)")
                    .arg(line)
                    .arg(withVisibleControls(key.left(40)));
            return g;
        }
    }
    // A TOML key may stand anywhere in the file, so the exercise and the student are judged only
    // after the whole table has been read.
    if (exerciseMismatch(e, h.hasExercise, h.exercise, &g.error))
        return g;
    g.student = resolveStudent(e, h, context, &g.error);
    if (!g.graded())
        return g;
    const RunStatistics stats = runVariant(e, g.student).table.stats;
    for (const ExerciseCheck &c : e.checks) {
        // A hidden check that is skipped leaves no result at all, so the score does not hint at
        // it.
        if (c.hidden && !context.hiddenToo)
            continue;
        CheckResult r;
        r.name = figureName(c.figure);
        r.hidden = c.hidden;
        const double right = figureValue(c.figure, stats);
        bool found = false;
        double value = 0;
        for (const auto &[f, v] : given)
            if (f == c.figure) {
                found = true;
                value = v;
            }
        if (!found) {
            r.message = QStringLiteral("%1: not given (it is %2)").arg(r.name, figureText(c.figure, stats));
        } else {
            // For an exact CPI of 1.41666..., written as 1.42, the answer 1.42 is about 0.0033 off
            // the exact value but 0 off the written one. The smaller distance counts, so it passes
            // even with a tolerance of 0.
            double off = std::fabs(value - right);
            // The CPI is shown and written (an answer key too) to two decimals:
            // that figure is as right as the exact one, whatever the tolerance.
            if (c.figure == Figure::Cpi)
                off = std::min(off, std::fabs(value - figureText(c.figure, stats).toDouble()));
            // The small addition absorbs floating-point rounding at the edge: 1.55 against 1.5
            // comes out a trace above 0.05 and would fail a tolerance of 0.05. The other figures
            // are whole numbers, so they are compared exactly.
            r.passed = c.figure == Figure::Cpi ? off <= c.tolerance + 1e-9 : off == 0;
            r.message =
                r.passed
                    ? QStringLiteral("%1: right").arg(r.name)
                    : QStringLiteral("%1: %2, not %3").arg(r.name, figureText(c.figure, stats)).arg(value);
        }
        g.results << r;
    }
    count(&g);
    return g;
}

// --- write ---

struct Instruction {
    QString text; // its tokens, one space apart
    // Registers in the form registerOf() returns. `write` is empty when the instruction changes no
    // register that is tracked.
    QStringList reads;
    QString write;
};

// Only 1 takes the singular: "1 cycle", but "0 cycles" and "2 cycles".
QString counted(int n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// Gives the register in lower case, or an empty string when there is nothing to track. "0($t1)" is
// cut after the bracket to "$t1)" and then to "$t1". Immediates and labels lack the '$' and give
// nothing, and so does the zero register, since a write to it cannot change what a later read
// sees.
QString registerOf(const QString &token)
{
    QString t = token;
    const qsizetype open = t.indexOf(QLatin1Char('('));
    if (open >= 0) {
        t = t.mid(open + 1);
        t.chop(t.endsWith(QLatin1Char(')')) ? 1 : 0);
    }
    t = t.toLower();
    if (!t.startsWith(QLatin1Char('$')) || t == QLatin1String("$zero") || t == QLatin1String("$0"))
        return QString();
    return t;
}

QList<Instruction> instructionsOf(const QString &program)
{
    using namespace Mnemonic;
    QList<Instruction> out;
    for (const QString &line : program.split(QLatin1Char('\n'))) {
        const QStringList t = RunModel::tokenize(line);
        if (t.isEmpty())
            continue;
        const unsigned kind = kindOf(t[0]);
        if (!(kind & (Transfer | ThreeOperand | Jump | Lui | Mult | Nop)))
            continue; // a label
        Instruction in;
        // Only the mnemonic is lowered; operands keep their spelling in the text by which
        // instructions are compared.
        QStringList words = t;
        words[0] = words[0].toLower();
        in.text = words.join(QLatin1Char(' '));
        // A missing operand becomes an empty string through value() and adds no read, so short
        // lines need no test of their own.
        const auto read = [&](int i) {
            const QString r = registerOf(t.value(i));
            if (!r.isEmpty())
                in.reads << r;
        };
        // The kinds are bits and the first matching branch wins, so the specific forms must stay
        // above the general three-operand one. "lw $t0 0($t1)" writes $t0 and reads $t1, whereas a
        // store or a branch only reads.
        if (kind & Load) {
            in.write = registerOf(t.value(1));
            read(2);
        } else if (kind & (Store | Branch)) {
            read(1);
            read(2);
        } else if (kind & Jr) {
            read(1);
        } else if (kind & Lui) {
            in.write = registerOf(t.value(1));
        } else if ((kind & Mult) && t.size() == 3) {
            // With two operands the product goes to no named register, so both operands are reads.
            // The form with three operands falls through to the next branch, where the first is
            // the destination.
            read(1);
            read(2);
        } else if (kind & (ThreeOperand | Mult)) {
            in.write = registerOf(t.value(1));
            read(2);
            read(3);
        }
        out << in;
    }
    return out;
}

// Each instruction's name as its text and which time that text occurs.
QStringList occurrenceNames(const QList<Instruction> &program)
{
    QStringList names;
    QHash<QString, int> seen;
    // Counting from 0 for each text keeps equal instructions apart: two identical lines end in #0
    // and #1.
    for (const Instruction &in : program)
        names << in.text + QLatin1Char('#') + QString::number(seen[in.text]++);
    return names;
}

// Where each register read takes its value from: "reader<-writer:register".
QStringList dependencesOf(const QList<Instruction> &program)
{
    const QStringList names = occurrenceNames(program);
    QHash<QString, int> lastWriter;
    QStringList deps;
    for (int i = 0; i < program.size(); ++i) {
        // Reads are looked up before this instruction's own write is recorded. In "add $t0 $t0
        // $t1" the read of $t0 must point to the earlier writer, not to the add itself. A register
        // with no earlier write gives no entry. The order is that of the text; branches are not
        // followed.
        for (const QString &r : program[i].reads)
            if (lastWriter.contains(r))
                deps << names[i] + QStringLiteral(" <- ") + names[lastWriter[r]] + QLatin1Char(':') + r;
        if (!program[i].write.isEmpty())
            lastWriter[program[i].write] = i;
    }
    return deps;
}

QString plainName(const QString &occurrence)
{
    return occurrence.left(occurrence.lastIndexOf(QLatin1Char('#')));
}

CheckResult runCheck(const ExerciseCheck &c, const QString &given, const QString &program,
                     const RevealedTable &t)
{
    CheckResult r;
    r.name = checkTypeName(c.type);
    r.hidden = c.hidden;
    const RunStatistics &s = t.stats;
    switch (c.type) {
    // Figures belong to answer exercises, where gradeAnswer() compares them itself.
    case CheckType::Figure:
        break;
    // With a limit of 2 and 3 stall cycles this fails, and the line at the end makes the message
    // "at most 2 stall cycles: 3 stall cycles".
    case CheckType::MaxStallCycles:
        r.passed = s.stallCycles <= c.limit;
        r.message = counted(s.stallCycles, "stall cycle", "stall cycles");
        break;
    case CheckType::MaxCycles:
        r.passed = s.cycles <= c.limit;
        r.message = counted(s.cycles, "cycle", "cycles");
        break;
    case CheckType::MaxLines: {
        int lines = 0;
        // A line without tokens adds nothing, so blank lines cost the student none of the limit.
        for (const QString &l : program.split(QLatin1Char('\n')))
            lines += RunModel::tokenize(l).isEmpty() ? 0 : 1;
        r.passed = lines <= c.limit;
        r.message = counted(lines, "line", "lines");
        break;
    }
    case CheckType::SameInstructions: {
        QStringList want, have;
        for (const Instruction &in : instructionsOf(given))
            want << in.text;
        for (const Instruction &in : instructionsOf(program))
            have << in.text;
        // Compares with repetitions: each wanted instruction uses up one equal entry of `extra`.
        // If the given program has two nops and the submission one, the second is missing;
        // whatever is left in `extra` at the end was added by the student.
        QStringList missing, extra = have;
        for (const QString &w : want)
            if (!extra.removeOne(w))
                missing << w;
        r.passed = missing.isEmpty() && extra.isEmpty();
        if (!missing.isEmpty())
            r.message = QStringLiteral("missing: ") + missing.join(QStringLiteral("; "));
        if (!extra.isEmpty())
            r.message += (r.message.isEmpty() ? QString() : QStringLiteral("; "))
                         + QStringLiteral("not in the given program: ") + extra.join(QStringLiteral("; "));
        if (r.passed)
            r.message = QStringLiteral("the same %1 instructions").arg(want.size());
        break;
    }
    case CheckType::ValidLines:
        r.passed = t.invalidLines.isEmpty();
        // Line indexes count from 0 and the message from 1; only the first refused line is
        // reported.
        r.message = r.passed ? QString()
                             : QStringLiteral("line %1 is refused: %2")
                                   .arg(t.invalidLines.first() + 1)
                                   .arg(t.invalidReasons.value(0));
        break;
    case CheckType::NotTruncated:
        r.passed = !s.truncated;
        r.message = r.passed ? QStringLiteral("the run ends at cycle %1").arg(s.cycles)
                             : QStringLiteral("the run is cut at the cycle limit");
        break;
    case CheckType::KeepsDependences: {
        // Both programs become lists of reader and writer pairs, and every pair of the given
        // program must turn up in the submission. If "add $t2 $t0 $t3" is moved above the "lw $t0
        // 0($t1)" that feeds it, the pair vanishes and the check fails. New pairs in the
        // submission do not matter.
        const QStringList want = dependencesOf(instructionsOf(given));
        const QStringList have = dependencesOf(instructionsOf(program));
        QStringList lost;
        for (const QString &d : want)
            if (!have.contains(d))
                lost << d;
        r.passed = lost.isEmpty();
        if (r.passed) {
            r.message = QStringLiteral("all %1 dependences kept").arg(want.size());
        } else {
            // "add $t2 $t0 $t3#0 <- lw $t0 0($t1)#0:$t0"
            const QString &d = lost.first();
            // Takes the entry apart again, so these separators must stay as dependencesOf() writes
            // them. The 4 is the length of " <- ", and the last colon is the one before the
            // register. plainName() then removes the occurrence numbers.
            const qsizetype arrow = d.indexOf(QStringLiteral(" <- "));
            const qsizetype colon = d.lastIndexOf(QLatin1Char(':'));
            r.message = QStringLiteral("%1 no longer reads %2 from %3")
                            .arg(plainName(d.left(arrow)), d.mid(colon + 1),
                                 plainName(d.mid(arrow + 4, colon - arrow - 4)));
            if (lost.size() > 1)
                r.message += QStringLiteral(" (and %1 more)").arg(lost.size() - 1);
        }
        break;
    }
    }
    r.message = describeCheck(c) + (r.message.isEmpty() ? QString() : QStringLiteral(": ") + r.message);
    return r;
}

bool studentOptions(const Exercise &e, const Header &h, RunOptions *options, QString *error)
{
    *options = fixedOptions(e.options);
    if (!h.hasOptions)
        return true;
    // Settings, flags and names are matched by index, so all three must keep the order of
    // exerciseOptionNames(). A change to one list alone would switch the wrong option.
    const OptionSetting settings[] = {e.options.forwarding, e.options.branchPrediction,
                                      e.options.delayedBranch, e.options.dependence};
    bool *flags[] = {&options->forwarding, &options->branchPrediction, &options->delayedBranch,
                     &options->dependence};
    const QStringList names = exerciseOptionNames();
    for (QString word : h.options.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // Case and hyphens are forgiven: "Branch-Prediction" is looked up as "branch_prediction".
        word = word.trimmed().toLower().replace(QLatin1Char('-'), QLatin1Char('_'));
        const int i = int(names.indexOf(word));
        if (i < 0) {
            *error = QStringLiteral("the options line names '%1', which is no option (%2)")
                         .arg(withVisibleControls(word.left(40)), names.join(QStringLiteral(", ")));
            return false;
        }
        // Naming a fixed option is an error even when the exercise already has it on.
        if (settings[i] != OptionSetting::Student) {
            *error =
                QStringLiteral("the options line names %1, which this exercise does not leave to the student")
                    .arg(word);
            return false;
        }
        *flags[i] = true;
    }
    // Tested after the loop, because one of the two may be fixed on by the exercise and the other
    // added by the student.
    if (options->branchPrediction && options->delayedBranch) {
        *error = QStringLiteral("branch_prediction and delayed_branch exclude each other");
        return false;
    }
    return true;
}

Grade gradeWrite(const Exercise &e, const QString &program, const SubmissionContext &context)
{
    Grade g;
    const Header h = readHeader(program.split(QLatin1Char('\n')));
    if (exerciseMismatch(e, h.hasExercise, h.exercise, &g.error))
        return g;
    g.student = resolveStudent(e, h, context, &g.error);
    if (!g.graded())
        return g;
    RunOptions options;
    if (!studentOptions(e, h, &options, &g.error))
        return g;
    // The given program is needed only as text, for the checks that compare instructions. The
    // submission is run once, and the checks share that table.
    const QString given = variantFor(e, g.student).program;
    const RevealedTable t = runExerciseProgram(program, options, e.build == ExerciseBuild::Lite);
    for (const ExerciseCheck &c : e.checks)
        if (!c.hidden || context.hiddenToo)
            g.results << runCheck(c, given, program, t);
    count(&g);
    return g;
}

} // namespace

Grade gradeSubmission(const Exercise &e, const QByteArray &bytes, const SubmissionContext &context)
{
    // An answer goes on as raw bytes because gradeAnswer() has its own size test and parser; the
    // other kinds are decoded to text first.
    if (e.kind == ExerciseKind::Answer)
        return gradeAnswer(e, bytes, context);
    Grade g;
    QString text;
    if (!decodeText(bytes, &text, &g.error))
        return g;
    if (text.trimmed().isEmpty()) {
        g.error = QStringLiteral("the submission is empty");
        return g;
    }
    return e.kind == ExerciseKind::Predict ? gradePredict(e, text, context) : gradeWrite(e, text, context);
}

QByteArray answerKey(const Exercise &e, const QString &student, QString *error)
{
    QString out;
    switch (e.kind) {
    case ExerciseKind::Predict: {
        // Written through predictSubmission() from marked cells, so the key has the shape
        // gradePredict() reads.
        const DiagramGrid key = predictKey(runVariant(e, student).table);
        QList<QStringList> cells;
        for (const QList<TableCell> &row : key.cells) {
            QStringList r;
            for (const TableCell &c : row)
                r << markedCell(c);
            cells << r;
        }
        out = predictSubmission(e, student, key.rows, cells);
        break;
    }
    case ExerciseKind::Answer: {
        const RunStatistics stats = runVariant(e, student).table.stats;
        out = QStringLiteral("exercise = \"%1\"\n").arg(e.id);
        if (!student.isEmpty())
            out += QStringLiteral("student = \"%1\"\n").arg(student);
        // Hidden checks are included, so the key also answers what only full grading asks.
        for (const ExerciseCheck &c : e.checks)
            out += QStringLiteral("%1 = %2\n").arg(figureName(c.figure), figureText(c.figure, stats));
        break;
    }
    case ExerciseKind::Write: {
        out = QStringLiteral("# exercise: %1\n").arg(e.id);
        if (!student.isEmpty())
            out += QStringLiteral("# student: %1\n").arg(student);
        out += variantFor(e, student).solution;
        if (!out.endsWith(QLatin1Char('\n')))
            out += QLatin1Char('\n');
        // The solution is graded like a submission, hidden checks included, before it is handed
        // out. With variants it could pass for one student and fail for another, so this is
        // repeated for each key. On failure the result is empty and `error` says why.
        const Grade g = gradeSubmission(e, out.toUtf8(), SubmissionContext{student, QString(), true});
        if (!g.passed()) {
            *error = g.graded()
                         ? QStringLiteral("the exercise's solution fails its check %1 for this student")
                               .arg(g.failed().join(QStringLiteral(", ")))
                         : QStringLiteral("the exercise's solution cannot be graded: ") + g.error;
            return QByteArray();
        }
        break;
    }
    }
    return out.toUtf8();
}
