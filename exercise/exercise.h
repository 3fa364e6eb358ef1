#pragma once

#include "diagram.h"
#include "runoptions.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

// A teacher's exercise: the task, the program (or a template that each
// student's identifier fills in), the options it runs with and what is
// asked of the student. Read from one TOML file; plain C++ and QtCore, no
// widgets.

enum class ExerciseKind { Predict, Answer, Write };
enum class ExerciseBuild { Full, Lite };

QString exerciseKindName(ExerciseKind kind);
QString exerciseBuildName(ExerciseBuild build);

// One option of the run: fixed on or off, or chosen by the student (write
// exercises only, where the submission names the options it wants).
enum class OptionSetting { Off, On, Student };

struct ExerciseOptions {
    OptionSetting forwarding = OptionSetting::Off;
    OptionSetting branchPrediction = OptionSetting::Off;
    OptionSetting delayedBranch = OptionSetting::Off;
    OptionSetting dependence = OptionSetting::Off;
};

// The options' names as the exercise file and a submission's "# options:"
// line spell them.
QStringList exerciseOptionNames();

// A figure of a run that an answer exercise may ask for.
enum class Figure { Cycles, Instructions, Cpi, StallCycles, Forwarded, Flushed, Bubbles };
QString figureName(Figure f);
// The figure's value in `s`.
double figureValue(Figure f, const RunStatistics &s);
// As a submission and an answer key write it: a whole number, the CPI with
// two decimals.
QString figureText(Figure f, const RunStatistics &s);

// What a check of an answer or write exercise asks.
enum class CheckType {
    Figure,           // answer: the student's figure equals the run's (CPI within the tolerance)
    MaxStallCycles,   // write: at most `limit` stall cycles
    MaxCycles,        // write: at most `limit` cycles
    MaxLines,         // write: at most `limit` lines holding an instruction or a label
    SameInstructions, // write: the given program's instructions, in any order
    ValidLines,       // write: no line is refused
    NotTruncated,     // write: the run ends before the cycle limit
    KeepsDependences, // write: every register read after a write in the given program still is
};
QString checkTypeName(CheckType t);

struct ExerciseCheck {
    CheckType type = CheckType::ValidLines;
    Figure figure = Figure::Cycles; // for CheckType::Figure
    int limit = 0;                  // for the Max* checks
    double tolerance = 0.0;         // for the CPI
    bool hidden = false;            // run by grading only, never by the student's own check
};
// One line of what the check asks, e.g. "at most 2 stall cycles".
QString describeCheck(const ExerciseCheck &c);

// A placeholder of a template, written {name} in it.
struct Placeholder {
    enum Kind { Register, Offset, Label, Mnemonic };
    QString name;
    Kind kind = Register;
    QStringList choices; // registers, labels or mnemonics to choose from
    int from = 0;        // offsets: from .. to in steps of `step`
    int to = 0;
    int step = 1;
};

struct Exercise {
    QString id; // names the exercise in its submissions
    QString title;
    QString task;
    ExerciseKind kind = ExerciseKind::Predict;
    ExerciseBuild build = ExerciseBuild::Full;
    ExerciseOptions options;
    QString program;  // the program, or the template when `placeholders` is not empty
    QString solution; // write: a program (or template) that passes every check
    QList<Placeholder> placeholders;
    std::uint64_t seed = 0;
    QList<ExerciseCheck> checks;

    bool hasVariants() const { return !placeholders.isEmpty(); }
};

// Whether `id` can name an exercise: 1 to 64 of a-z, 0-9, '-' and '_',
// starting with a letter or digit.
bool isValidExerciseId(const QString &id);

// Reading an exercise file. Every mistake comes back as one sentence naming
// the file, the line and the key, e.g.
// "load-use.toml:4: key 'kind': must be \"predict\", \"answer\" or \"write\", not \"guess\"".
namespace ExerciseFile {

// Exercise files are small: larger ones are refused before parsing.
constexpr qint64 MaxBytes = 256 * 1024;

struct ReadResult {
    bool ok = false;
    Exercise exercise;
    QString error;
};

ReadResult read(const QString &path);
// The file's text; `name` is how messages call it.
ReadResult parse(const QByteArray &bytes, const QString &name);

} // namespace ExerciseFile
