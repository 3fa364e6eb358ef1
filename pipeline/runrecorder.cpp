/*
 * Runs a whole program on a recording model and copies the outcome into a RevealedTable. In each
 * run the lists of refused lines are emptied and the program is handed over before
 * SetNumberOfLines, because that call computes the run. The full model then recolours its columns,
 * and the snapshots add the lists to the captured table.
 */
#include "runrecorder.h"

#include <QTextDocument>

void RecordingModel::run(QTextDocument *doc, const RunOptions &options)
{
    invalidLines.clear();
    invalidReasons.clear();
    setOptions(options);
    SetContentString(doc);
    SetNumberOfLines(doc ? doc->blockCount() : 0);
    revealAll();
}

namespace {
// The lines of a document's raw text: one more than its separators.
int blockCount(const QString &rawText)
{
    // An empty text still counts as one line, as an empty QTextDocument has one block.
    return int(rawText.count(QChar::ParagraphSeparator)) + 1;
}
} // namespace

void RecordingModel::run(const QString &rawText, const RunOptions &options)
{
    invalidLines.clear();
    invalidReasons.clear();
    setOptions(options);
    SetContentText(rawText);
    SetNumberOfLines(blockCount(rawText));
    revealAll();
}

void RecordingLiteModel::run(const QString &rawText)
{
    invalidLines.clear();
    invalidReasons.clear();
    SetContentText(rawText);
    SetNumberOfLines(blockCount(rawText));
}

void RecordingLiteModel::run(QTextDocument *doc)
{
    invalidLines.clear();
    invalidReasons.clear();
    SetContentString(doc);
    SetNumberOfLines(doc ? doc->blockCount() : 0);
}

void RecordingModel::revealAll()
{
    // The second bound keeps c inside the table should maxCycle exceed its width.
    for (int c = 0; c < maxCycle && c < Bounds::Cycles; ++c)
        recolourColumn(c);
}

RevealedTable snapshot(const RecordingModel &model)
{
    RevealedTable t = captureRun(model);
    t.invalidLines = model.invalidLines;
    t.invalidReasons = model.invalidReasons;
    t.rearranged = model.rearranged;
    return t;
}

RevealedTable snapshot(const RecordingLiteModel &model)
{
    RevealedTable t = captureRun(model);
    t.invalidLines = model.invalidLines;
    t.invalidReasons = model.invalidReasons;
    return t;
}
