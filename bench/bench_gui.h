#pragma once

#include "barewindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <memory>

// Shared by the windows' benchmarks. Their start-up benchmarks, bare window
// included, run in the one binary, so that every ratio comes from one run.
namespace BenchGui {

// Shows `window` and returns once its first paint has been processed by the
// event loop, as a user's first frame would be.
void showAndPaint(QWidget &window);

// Builds every window of the binary once, so that fonts and caches are warm
// for all its benchmarks alike, and checks that showAndPaint really paints.
// Defined beside the start-up benchmarks. False on failure.
bool warmUp();

using ::BareWindow;

// One start: built, shown, painted, destroyed.
template <class W> void startOnce()
{
    auto w = std::make_unique<W>();
    showAndPaint(w->window());
    w.reset();
    // What went by deleteLater goes now, inside the same start.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

template <class W> void BM_Startup(benchmark::State &state)
{
    for (auto _ : state)
        startOnce<W>();
}

// True when showing a W paints it by the time showAndPaint returns.
bool paintsOnShow(QWidget &window, const char *name);

template <class W> bool paintsOnShow(const char *name)
{
    auto w = std::make_unique<W>();
    const bool ok = paintsOnShow(w->window(), name);
    w.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ok;
}

} // namespace BenchGui

#define BENCH_STARTUP(Type, label)                                                                           \
    BENCHMARK_TEMPLATE(BM_Startup, Type)                                                                     \
        ->Name("BM_Startup/" label)                                                                          \
        ->Unit(benchmark::kMillisecond)                                                                      \
        ->UseRealTime()
