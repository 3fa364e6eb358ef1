#pragma once

#include "explanation.h"
#include "runoptions.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

// What each option buys: one program run under every option set the window
// allows (Forwarding off and on, times no branch option, "Branch Prediction"
// or "Delayed Branch", times "Dependence Detection" off and on), with the
// statistics of each run.
struct OptionSetResult {
    RunOptions options;
    RunStatistics stats;
};

// The twelve option sets, Forwarding first, then the branch mode, then
// Dependence Detection, each off before on.
QList<RunOptions> allOptionSets();
// Runs the program (its editor lines) once per option set (computeRun).
QList<OptionSetResult> compareOptionSets(const QStringList &lines);

// The rows as people read them: headings, then one list of texts per row.
QStringList compareHeadings();
QStringList compareRowTexts(const OptionSetResult &r);

// The rows as an aligned text table, as CSV, and as JSON ({"option_sets": [...]}).
QString compareToText(const QList<OptionSetResult> &rows);
QString compareToCsv(const QList<OptionSetResult> &rows);
QJsonObject compareToJson(const QList<OptionSetResult> &rows);
