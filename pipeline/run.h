#pragma once

// One run of a program as a plain call, for every front end that wants the
// finished table rather than the window's reveal: the command line, the
// Compare table, and any grader or server.
//
//     const RevealedTable run = computeRun(lines, options);
//     toText(run), toJson(run), run.stats, run.cells[stage][cycle] ...
//
// The result is the table as the window shows it once every column has been
// revealed, with the lines the run skipped (and why) and, with "Dependence
// Detection", the rearranged listing. The window's option slots
// (PipelineModel::SetForwarding and the others) are a thin layer over the
// same options: each turns one check box's state into a RunOptions and runs
// the live model again.

#include "diagram.h"
#include "runoptions.h"

#include <QStringList>

class QTextDocument;

// Runs `lines` (the editor's lines, top to bottom, without their line ends)
// under `options` on a model of its own, as "Start Pipeline" with those
// boxes ticked would, and returns the revealed table. The reduced build
// ignores the options. A set with both branch options runs as the window
// leaves it (RunOptions::asWindowLeavesIt: "Delayed Branch" on). Any text is
// taken: a line the model refuses is listed in invalidLines with its reason,
// and a line holding a line break ("\r", U+2029) is split there, as the
// editor splits it.
RevealedTable computeRun(const QStringList &lines, const RunOptions &options = RunOptions(),
                         PipelineBuild build = PipelineBuild::Full);

// The same for a program's text as a file holds it: computeRun(programLines(text), ...)
// without cutting the text into a list of lines first.
RevealedTable computeRunOfText(const QString &text, const RunOptions &options = RunOptions(),
                               PipelineBuild build = PipelineBuild::Full);

// The text an editor's document holds once `lines` are put in it joined by
// "\n" (QTextDocument::setPlainText, then toRawText): its blocks separated by
// U+2029, each line break inside a line ("\r", "\r\n", U+2029) a block
// separator too. computeRun reads this instead of building the document.
QString documentText(const QStringList &lines);
// documentText(programLines(text)), in one pass.
QString programDocumentText(const QString &text);

// The lines of a program text as the editor holds them once it is given
// the text: split at every break the editor's document splits at ("\r\n",
// "\n", "\r", U+2029 and the frame marks U+FDD0, U+FDD1), so that a "\r"
// before a "\r\n" ends a line of its own there too.
QStringList programLines(const QString &text);
// The lines of an editor's document, as a run reads them; none for null.
QStringList programLines(const QTextDocument *doc);
