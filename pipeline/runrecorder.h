#pragma once

#include "litemodel.h"
#include "pipelinemodel.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <functional>

class QTextDocument;

struct RunOptions {
    bool forwarding = false;
    bool branchPrediction = false;
    bool delayedBranch = false;
    bool dependence = false;
};

// A model that keeps what a window would be told: the invalid lines, the
// rearranged listing and how often the animation was reported stopped. Used
// by the command line, the tests and the fuzzers.
class RecordingModel : public PipelineModel, private RunListener
{
public:
    RecordingModel() { setListener(this); }

    QList<int> invalidLines;
    QStringList rearranged;
    int shownRearranged = 0;
    int removedRearranged = 0;
    int stoppedCount = 0;
    int visibleClears = 0;
    QList<bool> uncheckedPrediction;
    QList<bool> uncheckedDelayedBranch;

    // Ticks the option boxes, then hands over the document and its line count
    // as "Start Pipeline" does, and reveals every column as the timer would.
    void run(QTextDocument *doc, const RunOptions &options);
    // Applies the reveal's recolouring to columns 0 .. maxCycle - 1.
    void revealAll();

private:
    void clearVisibleCells() override { ++visibleClears; }
    void animationStopped() override { ++stoppedCount; }
    void invalidInstruction(int line) override { invalidLines.append(line); }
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
    int stoppedCount = 0;
    int visibleClears = 0;

    // Hands over the document and its line count as "Start Pipeline" does.
    void run(QTextDocument *doc);

private:
    void clearVisibleCells() override { ++visibleClears; }
    void animationStopped() override { ++stoppedCount; }
    void invalidInstruction(int line) override { invalidLines.append(line); }
};

// The table as it stands once every column has been revealed.
struct TableCell {
    QString text;
    QColor color;
    CellCause cause;
};

struct RevealedTable {
    int columns = 0;
    QStringList stages;
    QList<QList<TableCell>> cells; // one list per stage row, `columns` cells each
    QList<int> invalidLines;
    QStringList rearranged;
    RunStatistics stats;
};

RevealedTable snapshot(const RecordingModel &model);
// The reduced build draws every cell blue under "IF", "ID", "EX", "ALU", "WB".
RevealedTable snapshot(const RecordingLiteModel &model);
// For any model: the cell at (stage, cycle) comes from `cell`.
RevealedTable snapshot(int columns, const QStringList &stages,
                       const std::function<TableCell(int stage, int cycle)> &cell);

// Every filled cell carries `why` (its sentence) and `cause` (causeToJson);
// the statistics come as `stats`.
QJsonObject toJson(const RevealedTable &t);
QString toCsv(const RevealedTable &t);
// The table, its legend and notes, and a closing line of statistics. With
// `explain`, one line per cycle in which anything but normal issue happened.
QString toText(const RevealedTable &t, bool explain = false);

// `kind`, and where they apply `register`, `line` (of the other instruction,
// counted from 1 as the editor shows it) and `stage` (where that one is).
QJsonObject causeToJson(const CellCause &c);
QJsonObject statisticsToJson(const RunStatistics &s);
// "cycle 4: add waits in ID: ...; sub waits in IF: ..." for each such cycle.
QStringList explanationLines(const RevealedTable &t);

// Lines of a program text as the editor would hold them: split at "\n", a
// "\r" before it dropped.
QString normalizeProgramText(const QString &text);
