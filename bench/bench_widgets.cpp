// One reveal tick of the visible table: five cells made and placed.

#include "bench_gui.h"
#include "pipeliningtable.h"

#include <QCoreApplication>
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

void BM_Table_RevealTick(benchmark::State &state)
{
    QTextDocument doc(QStringLiteral("lw R1 0(R2)\nadd R3 R1 R4\nsub R5 R6 R7"));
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
BENCHMARK(BM_Table_RevealTick);

} // namespace
