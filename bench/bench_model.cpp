// Model-side cost of one run: StartAnimation to the end of processCode.

#include "runrecorder.h"

#include <QLoggingCategory>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace {

// `registers` names the registers (R1 ... R15 by default).
QString hundredRecords(QLatin1String registers = QLatin1String("R"))
{
    // loads, dependent arithmetic, stores, a taken branch and labels
    const char *block[] = {"lw R1 0(R2)", "add R3 R1 R4",   "sub R5 R6 R7",  "and R8 R9 R10",
                           "sw R3 4(R2)", "addi R11 R3 8",  "beq R5 R5 L%1", "or R12 R13 R14",
                           "L%1:",        "slt R15 R11 R12"};
    QString text;
    for (int i = 0; i < 10; ++i)
        for (const char *line : block)
            text += QString::fromLatin1(line)
                        .replace(QLatin1String("%1"), QString::number(i))
                        .replace(QLatin1Char('R'), registers)
                    + QLatin1Char('\n');
    return text;
}

// Runs after edits: each run reads a document other than the last run's.
void runAfterEdits(benchmark::State &state, const QString &first, const QString &second)
{
    QTextDocument docs[2] = {QTextDocument(first), QTextDocument(second)};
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

void runProgram(benchmark::State &state, const QString &text, const RunOptions &options)
{
    QTextDocument doc(text);
    RecordingModel model;
    model.setOptions(options);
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

// The first run on another document of the same text: two documents take
// turns, so no run reuses the last one's whole pass; every line is read and
// cut again, and the lines that read as before keep their records.
void BM_Run_100Records_AllOptions_AfterEdit(benchmark::State &state)
{
    runAfterEdits(state, hundredRecords(), hundredRecords());
}
BENCHMARK(BM_Run_100Records_AllOptions_AfterEdit);

// The same with one line typed differently (line 42, "add R3 R1 R4" against
// "add R3 R1 R5") between runs, as one keystroke does.
void BM_Run_100Records_AllOptions_AfterOneLineEdit(benchmark::State &state)
{
    QString edited = hundredRecords();
    edited.replace(edited.indexOf(QLatin1String("add R3 R1 R4"), 400), 12, QLatin1String("add R3 R1 R5"));
    runAfterEdits(state, hundredRecords(), edited);
}
BENCHMARK(BM_Run_100Records_AllOptions_AfterOneLineEdit);

// The worst case: every line differs from the last run's (the registers are
// renamed), so every line is cut and checked again.
void BM_Run_100Records_AllOptions_AfterEveryLineEdit(benchmark::State &state)
{
    runAfterEdits(state, hundredRecords(), hundredRecords(QLatin1String("$r")));
}
BENCHMARK(BM_Run_100Records_AllOptions_AfterEveryLineEdit);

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
