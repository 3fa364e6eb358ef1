// Start on a long program in the window: 1 MiB of text in 65,000 lines, put
// into the editor as an opened file is (and left out of the time). Past the
// hundredth record every line is invalid, so the run marks some 64,900 lines
// red. What a user feels is how long the press of "Start Pipeline" holds the
// window before it returns to the event loop (BM_Window_StartLongFile), and
// with the paint that shows the marks (…_AndPaint: the press and every event
// it left). Each press is the first on the text, as after opening it: the
// model reads a program it has not read before.

#include "bench_gui.h"
#include "litewindow.h"
#include "programfiles.h"
#include "tavrinwindow.h"

#include <QCoreApplication>
#include <QPushButton>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// 16 bytes a line: 65,000 lines are 1,040,000 bytes, just under 1 MiB.
QString longProgram(int lines)
{
    QString text;
    text.reserve(lines * 16);
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("add R%1 R%2 R%3\n")
                    .arg(i % 90 + 10, 2, 10, QLatin1Char('0'))
                    .arg(i % 7 + 1)
                    .arg(i % 8 + 1, 3, 10, QLatin1Char('0'));
    return text;
}

template <class Window> void startLongFile(benchmark::State &state, bool paint)
{
    const QString program = longProgram(int(state.range(0)));
    if (program.size() > 1024 * 1024) {
        state.SkipWithError("the program is longer than 1 MiB");
        return;
    }
    auto w = std::make_unique<Window>(QCoreApplication::instance());
    // Only a run may happen here, not the reveal's ticks.
    w->pipeliningTable.timer.start(3600 * 1000, &w->pipeliningTable);
    BenchGui::showAndPaint(w->window);
    for (auto _ : state) {
        state.PauseTiming();
        // as a file is opened (without the settings' recent list)
        if (!w->programFiles->openUntitled(program)) {
            state.SkipWithError("the program was not taken");
            return;
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();
        w->Start.gb->click();
        if (paint)
            QCoreApplication::processEvents();
    }
    state.counters["lines"] = w->instruction_editor.blockCount();
    state.counters["records"] = w->pipeliningTable.numValidInstructions;
    w.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_Window_StartLongFile(benchmark::State &state)
{
    startLongFile<TavrinWindow>(state, false);
}
// 2,000 and 5,000 lines as well, to see how the time grows with the file.
BENCHMARK(BM_Window_StartLongFile)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(65000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Window_StartLongFile_AndPaint(benchmark::State &state)
{
    startLongFile<TavrinWindow>(state, true);
}
BENCHMARK(BM_Window_StartLongFile_AndPaint)->Arg(65000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LiteWindow_StartLongFile(benchmark::State &state)
{
    startLongFile<lite::TavrinLiteWindow>(state, false);
}
BENCHMARK(BM_LiteWindow_StartLongFile)->Arg(65000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
