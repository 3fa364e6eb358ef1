// Model-side cost of one run: StartAnimation to the end of processCode.

#include "runrecorder.h"

#include <QLoggingCategory>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace {

QString hundredRecords()
{
    // loads, dependent arithmetic, stores, a taken branch and labels
    const char *block[] = {"lw R1 0(R2)", "add R3 R1 R4",   "sub R5 R6 R7",  "and R8 R9 R10",
                           "sw R3 4(R2)", "addi R11 R3 8",  "beq R5 R5 L%1", "or R12 R13 R14",
                           "L%1:",        "slt R15 R11 R12"};
    QString text;
    for (int i = 0; i < 10; ++i)
        for (const char *line : block)
            text += QString::fromLatin1(line).replace(QLatin1String("%1"), QString::number(i))
                    + QLatin1Char('\n');
    return text;
}

void runProgram(benchmark::State &state, const QString &text, const RunOptions &options)
{
    QTextDocument doc(text);
    RecordingModel model;
    if (options.forwarding)
        model.SetForwarding(Qt::Checked);
    if (options.branchPrediction)
        model.SetBranchPrediction(Qt::Checked);
    if (options.delayedBranch)
        model.SetDelayedBranch(Qt::Checked);
    if (options.dependence)
        model.SetDependence(Qt::Checked);
    model.SetContentString(&doc);
    const int lines = doc.blockCount();
    for (auto _ : state) {
        model.rearranged.clear();
        model.SetNumberOfLines(lines);
        benchmark::DoNotOptimize(model.tmpCycle);
    }
    state.counters["columns"] = model.maxCycle;
    state.counters["records"] = model.numValidInstructions;
}

void BM_Run_LoadUseExample(benchmark::State &state)
{
    runProgram(state, QStringLiteral("lw R1 0(R2)\nadd R3 R1 R4\nsub R5 R6 R7"), RunOptions{});
}
BENCHMARK(BM_Run_LoadUseExample);

void BM_Run_100Records_AllOptions(benchmark::State &state)
{
    RunOptions o;
    o.forwarding = true;
    o.branchPrediction = true;
    o.dependence = true;
    runProgram(state, hundredRecords(), o);
}
BENCHMARK(BM_Run_100Records_AllOptions);

// The first run after an edit reads and checks every line again: two
// documents take turns, so no run finds the last one's reading.
void BM_Run_100Records_AllOptions_AfterEdit(benchmark::State &state)
{
    QTextDocument docs[2] = {QTextDocument(hundredRecords()), QTextDocument(hundredRecords())};
    RecordingModel model;
    model.SetForwarding(Qt::Checked);
    model.SetBranchPrediction(Qt::Checked);
    model.SetDependence(Qt::Checked);
    int turn = 0;
    for (auto _ : state) {
        model.rearranged.clear();
        model.SetContentString(&docs[turn]);
        turn ^= 1;
        model.SetNumberOfLines(100);
        benchmark::DoNotOptimize(model.tmpCycle);
    }
    state.counters["columns"] = model.maxCycle;
}
BENCHMARK(BM_Run_100Records_AllOptions_AfterEdit);

void BM_Run_EndlessLoop(benchmark::State &state)
{
    runProgram(state, QStringLiteral("L:\nj L"), RunOptions{});
}
BENCHMARK(BM_Run_EndlessLoop);

// The floor a run is measured against: emptying the tables once.
void BM_ClearTables(benchmark::State &state)
{
    RecordingModel model;
    for (auto _ : state) {
        model.ClearAbstractTable();
        benchmark::DoNotOptimize(model.Abstract_Pipelining_Table[0][0]);
    }
}
BENCHMARK(BM_ClearTables);

} // namespace

int main(int argc, char **argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("tavrin.pipeline.debug=false"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
