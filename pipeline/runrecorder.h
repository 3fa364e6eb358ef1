#pragma once

#include "diagram.h"
#include "litemodel.h"
#include "pipelinemodel.h"
#include "runoptions.h"

#include <QList>
#include <QStringList>

class QTextDocument;

// A model that keeps what a window would be told: the invalid lines, the
// rearranged listing and how often the animation was reported stopped. Used
// by the command line, the tests and the fuzzers.
class RecordingModel : public PipelineModel, private RunListener
{
public:
    RecordingModel() { setListener(this); }

    QList<int> invalidLines;
    // Why each of them was refused, one sentence each.
    QStringList invalidReasons;
    QStringList rearranged;
    int shownRearranged = 0;
    int removedRearranged = 0;
    int stoppedCount = 0;
    int visibleClears = 0;
    QList<bool> uncheckedPrediction;
    QList<bool> uncheckedDelayedBranch;

    // Sets the options (as the window leaves them), then hands over the
    // document and its line count as "Start Pipeline" does, and reveals every
    // column as the timer would.
    void run(QTextDocument *doc, const RunOptions &options);
    // The same for a program's text as a document holds it (documentText).
    void run(const QString &rawText, const RunOptions &options);
    // Applies the reveal's recolouring to columns 0 .. maxCycle - 1.
    void revealAll();

private:
    void clearVisibleCells() override { ++visibleClears; }
    void animationStopped() override { ++stoppedCount; }
    void invalidInstruction(int line) override { invalidLines.append(line); }
    void lineRejected(int /*line*/, const LineRejection &why) override
    {
        invalidReasons.append(describeRejection(why));
    }
    void uncheckPrediction(bool checked) override { uncheckedPrediction.append(checked); }
    void uncheckDelayedBranch(bool checked) override { uncheckedDelayedBranch.append(checked); }
    void dataDependence(const QString &line) override { rearranged.append(line); }
    void showRearrangedInstructions() override { ++shownRearranged; }
    void removeRearrangedInstructions() override
    {
        ++removedRearranged;
        rearranged.clear();
    }
};

// The reduced build's model, keeping the invalid lines it passes over.
class RecordingLiteModel : public LitePipelineModel, private RunListener
{
public:
    RecordingLiteModel() { setListener(this); }

    QList<int> invalidLines;
    QStringList invalidReasons;
    int stoppedCount = 0;
    int visibleClears = 0;

    // Hands over the document and its line count as "Start Pipeline" does.
    void run(QTextDocument *doc);
    void run(const QString &rawText);

private:
    void clearVisibleCells() override { ++visibleClears; }
    void animationStopped() override { ++stoppedCount; }
    void invalidInstruction(int line) override { invalidLines.append(line); }
    void lineRejected(int /*line*/, const LineRejection &why) override
    {
        invalidReasons.append(describeRejection(why));
    }
};

// The table as it stands once every column has been revealed, with the
// lines the run skipped and its rearranged listing.
RevealedTable snapshot(const RecordingModel &model);
RevealedTable snapshot(const RecordingLiteModel &model);
