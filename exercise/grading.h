#pragma once

#include "diagram.h"
#include "exercise.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Grading one student's submission against an exercise. A submission is
// - predict: the diagram as tab-separated rows, the form Copy puts on the
//   clipboard, each cell's colour class as a letter after its text (F, X, D,
//   P; none for an ordinary cell), "." or nothing for an empty cell;
// - answer: a small TOML file of figures (cycles = 9, cpi = 1.80, ...);
// - write: the program.
// Each may begin with comment lines naming it: "# exercise: ID",
// "# student: ID" and, for a write exercise that leaves options to the
// student, "# options: forwarding, dependence" (an answer file has the keys
// exercise and student instead).

// The run an exercise's key comes from, for `student`'s variant.
struct ExerciseRunResult {
    QString program;
    RunOptions options;
    RevealedTable table;
};
RunOptions fixedOptions(const ExerciseOptions &o);
ExerciseRunResult runVariant(const Exercise &e, const QString &student);
// The grid a predict exercise asks for: the stage rows of the whole run.
DiagramGrid predictKey(const RevealedTable &t);

// The result of one check: a cell of a predicted table, a figure or a
// program's check.
struct CheckResult {
    QString name; // "IF 3" (row, cycle), "cycles", "max_stall_cycles"
    bool passed = false;
    bool hidden = false;
    bool cell = false; // one cell of a predicted table
    QString message;   // one line: what was checked, and for a failure what is right
};

struct Grade {
    QString error; // why the submission could not be graded; empty when it was
    QString student;
    QList<CheckResult> results;
    int score = 0; // checks passed
    int outOf = 0; // checks run

    bool graded() const { return error.isEmpty(); }
    bool passed() const { return graded() && score == outOf; }
    // The names of the failed checks, in order.
    QStringList failed() const;
};

// Who a submission is for: `given` (the command line's --student) must agree
// with the one it names; `fallback` (a file's base name) stands in when it
// names none.
struct SubmissionContext {
    QString given;
    QString fallback;
    bool hiddenToo = true; // false: the student's own check, hidden checks left out
};

Grade gradeSubmission(const Exercise &e, const QByteArray &bytes, const SubmissionContext &context);

// The answer key of `student` as a submission file that passes every check
// (for a write exercise, the solution). Empty with `error` set when the
// exercise's own solution fails one of its checks for this student.
QByteArray answerKey(const Exercise &e, const QString &student, QString *error);

// One typed cell against the key's: right when its text matches (letter case
// aside) and its colour letter is the key's.
bool cellMatches(const TableCell &key, const QString &typed);
// The cell as a submission writes it: its text and colour letter.
QString markedCell(const TableCell &c);
// The check of one cell: passed, or the sentence of the right one.
CheckResult checkCell(const DiagramGrid &key, int row, int column, const QString &typed);
// A predicted table as a submission file: the naming lines, the heading row
// and one row per stage.
QString predictSubmission(const Exercise &e, const QString &student, const QStringList &rows,
                          const QList<QStringList> &cells);

// The colour classes a student picks from, in the order the window's menu
// shows them: "" ordinary, then F, X, D, P.
struct ColourClass {
    QString letter;
    QString name;
};
QList<ColourClass> colourClasses();
