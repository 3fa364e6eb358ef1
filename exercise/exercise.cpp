/*
 * Turns a TOML exercise file into an Exercise or a one-line error, and supplies the names, values
 * and wording of its kinds, options, figures and checks. Control runs from ExerciseFile::read(),
 * which opens the file and caps its size, to parse(), which lets toml++ build the tree and passes
 * the root table to readExercise(). That function takes the keys in a fixed order, because later
 * rules depend on the kind, the build and the placeholders read before them. The helpers report
 * through Reader::fail(), which throws a FileError, so the first mistake ends the reading and
 * parse() turns it into the result's error.
 */
#include "exercise.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <toml++/toml.h>

#include <cmath>
#include <string_view>

// The id must match as a whole: one lower-case letter or digit, then up to 63 more characters that
// may also be '_' or '-', so 1 to 64 in all. "lab-1" passes; "-lab", "Lab1" and the empty string
// do not.
bool isValidExerciseId(const QString &id)
{
    // Static, so the pattern is built once. anchoredPattern() makes it cover the entire string;
    // without it "my lab!" would pass on the strength of "my".
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z0-9][a-z0-9_-]{0,63}")));
    return pattern.match(id).hasMatch();
}

// These are the spellings readExercise() accepts for the `kind` key, so a new kind has to be added
// in both places.
QString exerciseKindName(ExerciseKind kind)
{
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // here when a kind is added. The return after the switch covers a value outside the
    // enumeration.
    switch (kind) {
    case ExerciseKind::Predict:
        return QStringLiteral("predict");
    case ExerciseKind::Answer:
        return QStringLiteral("answer");
    case ExerciseKind::Write:
        return QStringLiteral("write");
    }
    return QString();
}

QString exerciseBuildName(ExerciseBuild build)
{
    return build == ExerciseBuild::Lite ? QStringLiteral("lite") : QStringLiteral("full");
}

// The order is part of the contract: readExercise() pairs each name by index with an entry of its
// `settings` array. Reordering or inserting a name here alone would store a setting in the wrong
// option.
QStringList exerciseOptionNames()
{
    return {QStringLiteral("forwarding"), QStringLiteral("branch_prediction"),
            QStringLiteral("delayed_branch"), QStringLiteral("dependence")};
}

namespace {

// One row per figure: `name` is the spelling used as a check's `type` in the file, `words` the
// wording describeCheck() puts into a sentence.
struct FigureName {
    Figure figure;
    const char *name;
    const char *words;
};
// Read in both directions: figureName() goes from value to name, readCheck() from name to value. A
// figure without a row could not be asked for in an exercise, and its name would come back empty.
const FigureName figureNames[] = {
    {Figure::Cycles, "cycles", "cycles"},
    {Figure::Instructions, "instructions", "instructions"},
    {Figure::Cpi, "cpi", "CPI"},
    {Figure::StallCycles, "stall_cycles", "stall cycles"},
    {Figure::Forwarded, "forwarded", "forwarded operands"},
    {Figure::Flushed, "flushed", "flushed entries"},
    {Figure::Bubbles, "bubbles", "bubbles"},
};

struct CheckName {
    CheckType type;
    const char *name;
};
// CheckType::Figure has no row on purpose of the lookup: readCheck() searches this table for write
// exercises, so they cannot ask for a figure, and checkTypeName() has to handle that type on its
// own.
const CheckName checkNames[] = {
    {CheckType::MaxStallCycles, "max_stall_cycles"},
    {CheckType::MaxCycles, "max_cycles"},
    {CheckType::MaxLines, "max_lines"},
    {CheckType::SameInstructions, "same_instructions"},
    {CheckType::ValidLines, "valid_lines"},
    {CheckType::NotTruncated, "not_truncated"},
    {CheckType::KeepsDependences, "keeps_dependences"},
};

} // namespace

QString figureName(Figure f)
{
    for (const FigureName &n : figureNames)
        if (n.figure == f)
            return QLatin1String(n.name);
    return QString();
}

// Everything is returned as a double so that the CPI, which can have a fraction, shares one
// function with the counts.
double figureValue(Figure f, const RunStatistics &s)
{
    switch (f) {
    case Figure::Cycles:
        return s.cycles;
    case Figure::Instructions:
        return s.instructions;
    case Figure::Cpi:
        return s.cpi();
    case Figure::StallCycles:
        return s.stallCycles;
    case Figure::Forwarded:
        return s.forwarded;
    case Figure::Flushed:
        return s.flushed;
    case Figure::Bubbles:
        return s.bubbles;
    }
    return 0;
}

// The counts go back through int to print as plain whole numbers, while the CPI is left to
// cpiText() and its rounding.
QString figureText(Figure f, const RunStatistics &s)
{
    return f == Figure::Cpi ? cpiText(s) : QString::number(int(figureValue(f, s)));
}

// For a figure check this gives only the general word "figure"; which figure it is comes from
// figureName().
QString checkTypeName(CheckType t)
{
    if (t == CheckType::Figure)
        return QStringLiteral("figure");
    for (const CheckName &n : checkNames)
        if (n.type == t)
            return QLatin1String(n.name);
    return QString();
}

// Builds the phrase from the check's own values: a CPI check with tolerance 0.005 reads "the CPI
// (within 0.005)", and a MaxStallCycles check with limit 3 reads "at most 3 stall cycles".
QString describeCheck(const ExerciseCheck &c)
{
    switch (c.type) {
    case CheckType::Figure:
        for (const FigureName &n : figureNames)
            if (n.figure == c.figure)
                return c.figure == Figure::Cpi && c.tolerance > 0
                           ? QStringLiteral("the CPI (within %1)").arg(c.tolerance)
                           : QStringLiteral("the number of %1").arg(QLatin1String(n.words));
        return QString();
    case CheckType::MaxStallCycles:
        return QStringLiteral("at most %1 stall cycles").arg(c.limit);
    case CheckType::MaxCycles:
        return QStringLiteral("at most %1 cycles").arg(c.limit);
    case CheckType::MaxLines:
        return QStringLiteral("at most %1 lines").arg(c.limit);
    case CheckType::SameInstructions:
        return QStringLiteral("the same instructions as the given program");
    case CheckType::ValidLines:
        return QStringLiteral("every line valid");
    case CheckType::NotTruncated:
        return QStringLiteral("the run ends before the cycle limit");
    case CheckType::KeepsDependences:
        return QStringLiteral("every dependence of the given program kept");
    }
    return QString();
}

namespace {

// A mistake in the file: thrown where it is found, caught in parse().
struct FileError {
    // The complete text, already carrying the file name, line and key; parse() uses it as the
    // error unchanged.
    QString message;
};

// The length is passed along because a string_view need not end in a NUL. TOML text is UTF-8,
// hence the conversion.
QString q(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Typed access to toml++ nodes. Each getter either returns a value that meets its rule or throws
// through fail(), so callers use the results without testing them. The only state is the file name
// for the messages.
class Reader
{
public:
    explicit Reader(const QString &name)
        : file(name)
    {
    }

    [[noreturn]] void fail(const toml::node *at, const QString &key, const QString &what) const
    {
        const int line = at ? int(at->source().begin.line) : 1;
        throw FileError{QStringLiteral("%1:%2: key '%3': %4").arg(file).arg(qMax(1, line)).arg(key, what)};
    }

    // Every key of `table` must be one of `allowed`: a misspelt key is a mistake, not a default.
    void onlyKeys(const toml::table &table, const QString &prefix, const QStringList &allowed) const
    {
        // toml++ keeps a table sorted by key, so of several unknown keys the first by name is
        // reported, not the first in the file. The prefix makes the key a full path, such as
        // "options.forwardng".
        for (const auto &[k, v] : table) {
            const QString key = q(k.str());
            if (!allowed.contains(key))
                fail(&v, prefix + key,
                     QStringLiteral("is not a key of this table (%1)")
                         .arg(allowed.join(QStringLiteral(", "))));
        }
    }

    // An optional key that is absent gives a null QString, which callers cannot tell from an empty
    // value by isEmpty(). `owner` is the node whose line is reported for a missing required key,
    // since the key itself has no position.
    QString string(const toml::table &table, const QString &prefix, const char *key, bool required,
                   const toml::node *owner) const
    {
        const toml::node *n = table.get(key);
        if (!n) {
            if (required)
                fail(owner, prefix + QLatin1String(key), QStringLiteral("is missing"));
            return QString();
        }
        const auto *s = n->as_string();
        if (!s)
            fail(n, prefix + QLatin1String(key), QStringLiteral("must be a string"));
        return q(s->get());
    }

    // Both bounds are inclusive. A TOML float is refused even when whole, so 3.0 is no integer
    // here. Callers that narrow the result to int depend on `max` being small enough for the cast.
    qint64 integer(const toml::node *n, const QString &key, qint64 min, qint64 max) const
    {
        const auto *i = n->as_integer();
        if (!i)
            fail(n, key, QStringLiteral("must be a whole number"));
        const qint64 v = i->get();
        if (v < min || v > max)
            fail(n, key, QStringLiteral("must be from %1 to %2, not %3").arg(min).arg(max).arg(v));
        return v;
    }

    bool boolean(const toml::node *n, const QString &key) const
    {
        const auto *b = n->as_boolean();
        if (!b)
            fail(n, key, QStringLiteral("must be true or false"));
        return b->get();
    }

    // Reads a non-empty list of distinct single words, kept in file order. readExercise() relies
    // on the distinctness when it counts how many registers a placeholder has to choose from.
    QStringList strings(const toml::node *n, const QString &key) const
    {
        const auto *a = n->as_array();
        if (!a || a->empty())
            fail(n, key, QStringLiteral("must be a list of strings, at least one"));
        QStringList out;
        for (const toml::node &e : *a) {
            const auto *s = e.as_string();
            if (!s)
                fail(&e, key, QStringLiteral("must be a list of strings"));
            const QString v = q(s->get());
            // A choice is to stand as one word in a program line. "$t0" passes, while "$t0, $t1"
            // and "0($t0)" fail; braces are excluded because placeholderPattern() would take "{x}"
            // inside a choice for another placeholder.
            static const QRegularExpression separators(QStringLiteral("[\\s{}#,()]"));
            if (v.isEmpty() || v.contains(separators))
                fail(&e, key, QStringLiteral("'%1' is no single word").arg(v));
            if (out.contains(v))
                fail(&e, key, QStringLiteral("names '%1' twice").arg(v));
            out << v;
        }
        return out;
    }

private:
    QString file;
};

// Captures the text between a pair of braces with no brace inside. "lw {r}, {off}({base})" yields
// r, off and base; "{}" yields an empty name, which checkTemplate() then reports as undeclared.
const QRegularExpression &placeholderPattern()
{
    static const QRegularExpression re(QStringLiteral("\\{([^{}]*)\\}"));
    return re;
}

// Every {name} of `text` names a declared placeholder, and a template uses each one.
void checkTemplate(const Reader &r, const toml::node *at, const QString &key, const QString &text,
                   const QList<Placeholder> &placeholders, QSet<QString> *used)
{
    // Split so that the message can give a line counted within the program text, starting at 1.
    // The file's own line in the same message comes from `at`.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int l = 0; l < lines.size(); ++l) {
        auto it = placeholderPattern().globalMatch(lines[l]);
        while (it.hasNext()) {
            const QString name = it.next().captured(1);
            bool known = false;
            for (const Placeholder &p : placeholders)
                known = known || p.name == name;
            if (!known)
                r.fail(
                    at, key,
                    QStringLiteral("line %1 of the program names {%2}, which [placeholders] does not declare")
                        .arg(l + 1)
                        .arg(name));
            // `used` is only added to, so one set can collect the names of several templates.
            used->insert(name);
        }
    }
}

// Reads one entry of [placeholders]. The blocks below each count themselves in `kinds` rather than
// stopping at the first match, so a table with both registers and labels reaches the last test
// with 2 and is refused, as is one with 0.
Placeholder readPlaceholder(const Reader &r, const QString &name, const toml::node &node)
{
    const QString key = QStringLiteral("placeholders.") + name;
    static const QRegularExpression identifier(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*")));
    if (!identifier.match(name).hasMatch())
        r.fail(&node, key, QStringLiteral("a placeholder's name is letters, digits and '_'"));
    const auto *t = node.as_table();
    if (!t)
        r.fail(&node, key,
               QStringLiteral("must be a table with one of registers, offsets, labels or mnemonics"));
    r.onlyKeys(*t, key + QLatin1Char('.'),
               {QStringLiteral("registers"), QStringLiteral("offsets"), QStringLiteral("step"),
                QStringLiteral("labels"), QStringLiteral("mnemonics")});
    Placeholder p;
    p.name = name;
    int kinds = 0;
    if (const toml::node *n = t->get("registers")) {
        ++kinds;
        p.kind = Placeholder::Register;
        p.choices = r.strings(n, key + QStringLiteral(".registers"));
        for (const QString &reg : p.choices)
            if (!reg.startsWith(QLatin1Char('$')))
                r.fail(n, key + QStringLiteral(".registers"),
                       QStringLiteral("'%1' is no register (they start with '$')").arg(reg));
    }
    if (const toml::node *n = t->get("labels")) {
        ++kinds;
        p.kind = Placeholder::Label;
        p.choices = r.strings(n, key + QStringLiteral(".labels"));
    }
    if (const toml::node *n = t->get("mnemonics")) {
        ++kinds;
        p.kind = Placeholder::Mnemonic;
        p.choices = r.strings(n, key + QStringLiteral(".mnemonics"));
    }
    const toml::node *step = t->get("step");
    if (const toml::node *n = t->get("offsets")) {
        ++kinds;
        p.kind = Placeholder::Offset;
        const auto *a = n->as_array();
        // The size is tested before get(0) and get(1), so both elements exist when they are read.
        if (!a || a->size() != 2)
            r.fail(n, key + QStringLiteral(".offsets"), QStringLiteral("must be [lowest, highest]"));
        // The bounds are those of a signed 16-bit number, the width of a MIPS immediate offset.
        // Equal ends are allowed and leave a single value: [8, 8] means 8.
        p.from = int(r.integer(a->get(0), key + QStringLiteral(".offsets"), -32768, 32767));
        p.to = int(r.integer(a->get(1), key + QStringLiteral(".offsets"), -32768, 32767));
        if (p.to < p.from)
            r.fail(n, key + QStringLiteral(".offsets"), QStringLiteral("the highest is below the lowest"));
        if (step)
            p.step = int(r.integer(step, key + QStringLiteral(".step"), 1, 32767));
    } else if (step) {
        // Without this, a `step` beside registers or labels would pass onlyKeys() and be ignored
        // without a word.
        r.fail(step, key + QStringLiteral(".step"), QStringLiteral("belongs to offsets only"));
    }
    if (kinds != 1)
        r.fail(&node, key,
               QStringLiteral("must have exactly one of registers, offsets, labels or mnemonics"));
    return p;
}

// Called for answer and write exercises only; anything but Answer takes the write branch. `index`
// counts from 0, while the messages count from 1, so index 0 is reported as "checks[1]".
ExerciseCheck readCheck(const Reader &r, ExerciseKind kind, const toml::node &node, int index)
{
    const QString key = QStringLiteral("checks[%1]").arg(index + 1);
    const auto *t = node.as_table();
    if (!t)
        r.fail(&node, key, QStringLiteral("must be a table ([[checks]])"));
    const QString type = r.string(*t, key + QLatin1Char('.'), "type", true, &node);
    ExerciseCheck c;
    // Grows with the check's type before onlyKeys() runs, so a `tolerance` on a cycles check or a
    // `limit` on valid_lines is refused as an unknown key.
    QStringList allowed = {QStringLiteral("type"), QStringLiteral("hidden")};
    bool found = false;
    if (kind == ExerciseKind::Answer) {
        for (const FigureName &n : figureNames)
            if (type == QLatin1String(n.name)) {
                c.type = CheckType::Figure;
                c.figure = n.figure;
                found = true;
            }
        if (!found) {
            QStringList names;
            for (const FigureName &n : figureNames)
                names << QLatin1String(n.name);
            r.fail(t->get("type"), key + QStringLiteral(".type"),
                   QStringLiteral("an answer exercise asks for a figure (%1), not '%2'")
                       .arg(names.join(QStringLiteral(", ")), type));
        }
        if (c.figure == Figure::Cpi)
            allowed << QStringLiteral("tolerance");
    } else {
        for (const CheckName &n : checkNames)
            if (type == QLatin1String(n.name)) {
                c.type = n.type;
                found = true;
            }
        if (!found) {
            QStringList names;
            for (const CheckName &n : checkNames)
                names << QLatin1String(n.name);
            r.fail(t->get("type"), key + QStringLiteral(".type"),
                   QStringLiteral("a write exercise's check is one of %1, not '%2'")
                       .arg(names.join(QStringLiteral(", ")), type));
        }
        if (c.type == CheckType::MaxStallCycles || c.type == CheckType::MaxCycles
            || c.type == CheckType::MaxLines)
            allowed << QStringLiteral("limit");
    }
    r.onlyKeys(*t, key + QLatin1Char('.'), allowed);
    // The list doubles as the record of which types need a limit: wherever the key is allowed it
    // is also required.
    if (allowed.contains(QStringLiteral("limit"))) {
        const toml::node *limit = t->get("limit");
        if (!limit)
            r.fail(&node, key + QStringLiteral(".limit"), QStringLiteral("is missing"));
        // The upper bound keeps the value well inside an int. A limit of 0 is valid and, for
        // max_stall_cycles, means no stall at all.
        c.limit = int(r.integer(limit, key + QStringLiteral(".limit"), 0, 100000));
    }
    if (c.type == CheckType::Figure && c.figure == Figure::Cpi) {
        // Used when the file gives no tolerance: half of the second decimal place, so an answer of
        // 1.67 is within it for a CPI of 5/3, the difference being about 0.0033.
        c.tolerance = 0.005;
        if (const toml::node *tol = t->get("tolerance")) {
            const std::optional<double> v = tol->value<double>();
            // TOML can write inf and nan as floats. NaN compares false with both bounds, so
            // isfinite() is what keeps it out.
            if (!v || !std::isfinite(*v) || *v < 0 || *v > 10)
                r.fail(tol, key + QStringLiteral(".tolerance"),
                       QStringLiteral("must be a number from 0 to 10"));
            c.tolerance = *v;
        }
    }
    if (const toml::node *h = t->get("hidden"))
        c.hidden = r.boolean(h, key + QStringLiteral(".hidden"));
    return c;
}

Exercise readExercise(const Reader &r, const toml::table &root)
{
    // Comes first, so a misspelt top-level key is named as such instead of showing up as a
    // different key that is missing.
    r.onlyKeys(root, QString(),
               {QStringLiteral("id"), QStringLiteral("title"), QStringLiteral("task"), QStringLiteral("kind"),
                QStringLiteral("build"), QStringLiteral("seed"), QStringLiteral("program"),
                QStringLiteral("solution"), QStringLiteral("options"), QStringLiteral("placeholders"),
                QStringLiteral("checks")});
    Exercise e;
    e.id = r.string(root, QString(), "id", true, nullptr);
    if (!isValidExerciseId(e.id))
        r.fail(root.get("id"), QStringLiteral("id"),
               QStringLiteral("must be 1 to 64 of a-z, 0-9, '-' and '_', starting with a letter or digit"));
    e.title = r.string(root, QString(), "title", true, nullptr).trimmed();
    if (e.title.isEmpty())
        r.fail(root.get("title"), QStringLiteral("title"), QStringLiteral("is empty"));
    e.task = r.string(root, QString(), "task", true, nullptr).trimmed();

    // Needed before the options, the solution and the checks, whose rules all differ by kind. The
    // string is kept for the messages.
    const QString kind = r.string(root, QString(), "kind", true, nullptr);
    if (kind == QLatin1String("predict"))
        e.kind = ExerciseKind::Predict;
    else if (kind == QLatin1String("answer"))
        e.kind = ExerciseKind::Answer;
    else if (kind == QLatin1String("write"))
        e.kind = ExerciseKind::Write;
    else
        r.fail(root.get("kind"), QStringLiteral("kind"),
               QStringLiteral("must be \"predict\", \"answer\" or \"write\", not \"%1\"").arg(kind));

    // An absent key leaves the build as Exercise initialises it; "lite" is the only spelling that
    // changes it.
    const QString build = r.string(root, QString(), "build", false, nullptr);
    if (build == QLatin1String("lite"))
        e.build = ExerciseBuild::Lite;
    else if (!build.isEmpty() && build != QLatin1String("full"))
        r.fail(root.get("build"), QStringLiteral("build"),
               QStringLiteral("must be \"full\" or \"lite\", not \"%1\"").arg(build));

    // The lower bound rejects negative seeds, which the cast to unsigned would turn into huge
    // numbers. The upper one is the largest integer TOML's signed 64 bits hold.
    if (const toml::node *seed = root.get("seed"))
        e.seed =
            std::uint64_t(r.integer(seed, QStringLiteral("seed"), 0, std::numeric_limits<qint64>::max()));

    if (const toml::node *opts = root.get("options")) {
        const auto *t = opts->as_table();
        if (!t)
            r.fail(opts, QStringLiteral("options"), QStringLiteral("must be a table"));
        r.onlyKeys(*t, QStringLiteral("options."), exerciseOptionNames());
        // Pointers into `e.options`, in the same order as exerciseOptionNames(), let one loop read
        // all the options. An option the file leaves out keeps its initial setting.
        OptionSetting *settings[] = {&e.options.forwarding, &e.options.branchPrediction,
                                     &e.options.delayedBranch, &e.options.dependence};
        const QStringList names = exerciseOptionNames();
        for (int i = 0; i < names.size(); ++i) {
            const toml::node *n = t->get(names[i].toStdString());
            if (!n)
                continue;
            const QString key = QStringLiteral("options.") + names[i];
            if (n->is_string() && q(n->as_string()->get()) == QLatin1String("student")) {
                if (e.kind != ExerciseKind::Write)
                    r.fail(n, key,
                           QStringLiteral("only a write exercise leaves an option to the student: the answer "
                                          "of a %1 exercise depends on it")
                               .arg(kind));
                *settings[i] = OptionSetting::Student;
            } else if (n->is_boolean()) {
                *settings[i] = n->as_boolean()->get() ? OptionSetting::On : OptionSetting::Off;
            } else {
                r.fail(n, key, QStringLiteral("must be true, false or \"student\""));
            }
            // Tested after the value is stored, so an explicit `false` is accepted in a lite
            // exercise while `true` and "student" are refused.
            if (e.build == ExerciseBuild::Lite && *settings[i] != OptionSetting::Off)
                r.fail(n, key, QStringLiteral("the lite build has no options"));
        }
        // Only two options fixed to true clash here. One left to the student has no value yet, so
        // that combination passes.
        if (e.options.branchPrediction == OptionSetting::On && e.options.delayedBranch == OptionSetting::On)
            r.fail(t->get("delayed_branch"), QStringLiteral("options.delayed_branch"),
                   QStringLiteral("branch_prediction and delayed_branch exclude each other"));
    }

    if (const toml::node *ph = root.get("placeholders")) {
        const auto *t = ph->as_table();
        if (!t || t->empty())
            r.fail(ph, QStringLiteral("placeholders"), QStringLiteral("must be a table of placeholders"));
        // Counts the register placeholders met so far, in toml++'s key order rather than the
        // file's. With k before it, a placeholder needs at least k+1 distinct choices, so one is
        // left even if all k others took theirs from its list. With `a` and `b` listing one
        // register each, `a` passes (1 > 0) and `b` fails (1 <= 1).
        int registersBefore = 0;
        for (const auto &[k, v] : *t) {
            Placeholder p = readPlaceholder(r, q(k.str()), v);
            if (p.kind == Placeholder::Register) {
                // each register placeholder gets a register the ones before it did not
                if (p.choices.size() <= registersBefore)
                    r.fail(&v, QStringLiteral("placeholders.") + p.name,
                           QStringLiteral("needs more than %1 registers: each register placeholder gets one "
                                          "of its own, and %1 come before it")
                               .arg(registersBefore));
                ++registersBefore;
            }
            e.placeholders << p;
        }
    }

    e.program = r.string(root, QString(), "program", true, nullptr);
    // Trimmed for the test only; the stored program keeps its blank lines, so the line numbers
    // checkTemplate() reports match the text.
    if (e.program.trimmed().isEmpty())
        r.fail(root.get("program"), QStringLiteral("program"), QStringLiteral("is empty"));
    if (e.program.size() > 64 * 1024)
        r.fail(root.get("program"), QStringLiteral("program"), QStringLiteral("is longer than 64 KiB"));
    // `required` is true for a write exercise alone, so a missing solution is an error there; the
    // next test refuses the key for the other kinds.
    e.solution = r.string(root, QString(), "solution", e.kind == ExerciseKind::Write, nullptr);
    if (e.kind != ExerciseKind::Write && root.get("solution"))
        r.fail(root.get("solution"), QStringLiteral("solution"),
               QStringLiteral("only a write exercise has a solution; the key of a %1 exercise is its run")
                   .arg(kind));
    if (e.solution.size() > 64 * 1024)
        r.fail(root.get("solution"), QStringLiteral("solution"), QStringLiteral("is longer than 64 KiB"));

    // Shared by the program and the solution: in a write exercise, a placeholder that appears only
    // in the solution counts as used.
    QSet<QString> used;
    checkTemplate(r, root.get("program"), QStringLiteral("program"), e.program, e.placeholders, &used);
    if (e.kind == ExerciseKind::Write)
        checkTemplate(r, root.get("solution"), QStringLiteral("solution"), e.solution, e.placeholders, &used);
    for (const Placeholder &p : e.placeholders)
        if (!used.contains(p.name))
            r.fail(root.get("placeholders"), QStringLiteral("placeholders.") + p.name,
                   QStringLiteral("is used nowhere in the program"));

    const toml::node *checks = root.get("checks");
    if (e.kind == ExerciseKind::Predict && checks)
        r.fail(checks, QStringLiteral("checks"),
               QStringLiteral("a predict exercise checks every cell of the table and takes no [[checks]]"));
    if (e.kind != ExerciseKind::Predict) {
        // A null `a` stands for an absent key; a key of the wrong type is told apart first, so
        // that each case gets its own message.
        const auto *a = checks ? checks->as_array() : nullptr;
        if (checks && !a)
            r.fail(checks, QStringLiteral("checks"), QStringLiteral("must be a list of tables ([[checks]])"));
        if (!a || a->empty())
            r.fail(nullptr, QStringLiteral("checks"),
                   QStringLiteral("is missing: a %1 exercise needs at least one [[checks]]").arg(kind));
        for (std::size_t i = 0; i < a->size(); ++i) {
            const ExerciseCheck c = readCheck(r, e.kind, *a->get(i), int(i));
            // Compares with the checks already accepted, so the second of two equal figures is the
            // one reported. The checks of a write exercise are not compared and may repeat a type.
            if (c.type == CheckType::Figure)
                for (const ExerciseCheck &o : e.checks)
                    if (o.figure == c.figure)
                        r.fail(a->get(i), QStringLiteral("checks[%1].type").arg(i + 1),
                               QStringLiteral("asks for %1 a second time").arg(figureName(c.figure)));
            e.checks << c;
        }
    }
    return e;
}

} // namespace

namespace ExerciseFile {

ReadResult parse(const QByteArray &bytes, const QString &name)
{
    ReadResult result;
    if (bytes.size() > MaxBytes) {
        result.error =
            QStringLiteral("%1: an exercise file is at most %2 KiB").arg(name).arg(MaxBytes / 1024);
        return result;
    }
    if (bytes.contains('\0')) {
        result.error = QStringLiteral("%1: holds a NUL byte, so it is no text file").arg(name);
        return result;
    }
    try {
        const toml::table root = toml::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        result.exercise = readExercise(Reader(name), root);
        result.ok = true;
    } catch (const toml::parse_error &e) {
        result.error = QStringLiteral("%1:%2: %3")
                           .arg(name)
                           .arg(qMax<qint64>(1, e.source().begin.line))
                           .arg(q(e.description()));
    } catch (const FileError &e) {
        result.error = e.message;
    }
    // one line, whatever the file's values hold
    result.error.replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return result;
}

ReadResult read(const QString &path)
{
    ReadResult result;
    const QFileInfo info(path);
    // Messages about the contents carry just the file name, those about opening the file the path
    // as given. A path ending in '/' has no file name, so the path stands in.
    const QString name = info.fileName().isEmpty() ? path : info.fileName();
    if (info.isDir()) {
        result.error = QStringLiteral("%1: is a folder, not an exercise file").arg(path);
        return result;
    }
    // Refuses FIFOs and devices before opening them, as opening a FIFO for reading can block until
    // a writer comes. A path that does not exist passes on to open(), whose error text then gives
    // the reason.
    if (info.exists() && !info.isFile()) {
        result.error = QStringLiteral("%1: is no regular file").arg(path);
        return result;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("%1: cannot be read: %2").arg(path, f.errorString());
        return result;
    }
    // One byte past the limit is enough for parse() to see that the file is too long, without
    // loading the rest of it.
    const QByteArray bytes = f.read(MaxBytes + 1);
    return parse(bytes, name);
}

} // namespace ExerciseFile
