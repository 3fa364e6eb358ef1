#pragma once

#include "explanation.h"
#include "runrecorder.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

class QTextDocument;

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
// Runs the document's program once per option set, each on a model of its own.
QList<OptionSetResult> compareOptionSets(QTextDocument *doc);

// The rows as people read them: headings, then one list of texts per row.
QStringList compareHeadings();
QStringList compareRowTexts(const OptionSetResult &r);

// The rows as an aligned text table, as CSV, and as JSON ({"option_sets": [...]}).
QString compareToText(const QList<OptionSetResult> &rows);
QString compareToCsv(const QList<OptionSetResult> &rows);
QJsonObject compareToJson(const QList<OptionSetResult> &rows);
