// One reveal tick of the visible table: five cells made and placed.

#include "bench_gui.h"
#include "pipeliningtable.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTableWidget>
#include <QTextDocument>
#include <QTimerEvent>
#include <benchmark/benchmark.h>

namespace {

// A table whose reveal can be wound back, so that every tick makes cells.
class RewindableTable : public PipeliningTable
{
public:
    void rewindTo(int cycle) { model.Cycle = cycle; }
};

void revealTicks(benchmark::State &state, const QString &program)
{
    QTextDocument doc(program);
    RewindableTable table;
    // Only the ticks sent here may run.
    table.timer.start(3600 * 1000, &table);
    table.resize(1000, 200);
    BenchGui::showAndPaint(table);
    table.SetContentString(&doc);
    table.SetNumberOfLines(doc.blockCount());

    // Each tick reveals the column after Cycle; walk all but the last so
    // that every tick makes cells and none ends the reveal.
    const int columns = table.maxCycle;
    if (columns < 2) {
        state.SkipWithError("the run made no columns");
        return;
    }
    QTimerEvent tick(table.timer.timerId());
    int next = 0;
    for (auto _ : state) {
        table.rewindTo(next - 1);
        QCoreApplication::sendEvent(&table, &tick);
        next = (next + 1) % (columns - 1);
    }
    benchmark::DoNotOptimize(table.ptable->item(0, 0));
    state.counters["columns"] = columns;
}

void BM_Table_RevealTick(benchmark::State &state)
{
    revealTicks(state, QStringLiteral("lw R1 0(R2)\nadd R3 R1 R4\nsub R5 R6 R7"));
}
BENCHMARK(BM_Table_RevealTick);

// A program longer than the cycle limit, so the run fills every column it may
// have: each tick's new layout measures that many header sections.
void BM_Table_RevealTick_LongRun(benchmark::State &state)
{
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << QStringLiteral("add R%1 R%2 R%3").arg(i % 8 + 1).arg(i % 5 + 9).arg(i % 7 + 1);
    revealTicks(state, lines.join(QLatin1Char('\n')));
}
BENCHMARK(BM_Table_RevealTick_LongRun);

} // namespace
