// The presence engine in simulated time: the window's default network, the
// graph alone, and a million nodes of degree 50 for a simulated minute.

#include "buddygraph.h"
#include "graphmodel.h"
#include "loadsimulation.h"
#include "parameters.h"
#include "plainload.h"
#include "simulation.h"

#include <benchmark/benchmark.h>

#include <chrono>

#include <sys/resource.h>

namespace {

using presence::Parameters;

double peakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0; // kilobytes on Linux
}

Parameters network(std::int64_t nodes, double degree, std::int64_t seconds)
{
    Parameters p;
    p.nodes = nodes;
    p.buddyProb = degree > 0 ? Parameters::probabilityForDegree(degree, nodes) : 0.5;
    p.seconds = seconds;
    return p;
}

void run(benchmark::State &state, const Parameters &p)
{
    std::uint64_t delivered = 0;
    for (auto _ : state) {
        presence::Simulation sim(p);
        const presence::RunResult r = sim.run();
        delivered += r.summary.delivered;
        benchmark::DoNotOptimize(r.rows.data());
    }
    state.counters["delivered_per_s"] =
        benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kIsRate);
    state.counters["stated_MiB"] = p.estimatedBytes() / (1024.0 * 1024.0);
    state.counters["peak_MiB"] = peakResidentBytes() / (1024.0 * 1024.0);
}

// 100 nodes, each pair buddies with probability one half, 60 s: the window's network.
void BM_Presence_WindowNetwork60s(benchmark::State &state)
{
    run(state, network(100, 0, 60));
}
BENCHMARK(BM_Presence_WindowNetwork60s)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Presence_Graph(benchmark::State &state)
{
    const std::int64_t nodes = state.range(0);
    const double p = Parameters::probabilityForDegree(50, nodes);
    std::uint64_t entries = 0;
    for (auto _ : state) {
        presence::BuddyGraph g(nodes, p, 1);
        entries += g.entries();
        benchmark::DoNotOptimize(g.buddiesOf(0));
    }
    state.counters["pairs_per_s"] =
        benchmark::Counter(static_cast<double>(entries) / 2, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Presence_Graph)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A million nodes of degree 50 for a simulated minute: about 1.4e9 deliveries.
// The peak is the process's, so run it on its own
// (--benchmark_filter=Million) for the memory figure.
void BM_Presence_Million60s(benchmark::State &state)
{
    const Parameters p = network(1000000, 50, 60);
    run(state, p);
    state.counters["peak_over_stated"] = peakResidentBytes() / p.estimatedBytes();
}
BENCHMARK(BM_Presence_Million60s)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The load model at range(0) nodes of degree 50 (a million, or a tenth of it
// for a quick look): 8 servers (homed by
// blocks), updates to online buddies only with a probe of every buddy at each
// login, a service time short enough (exp, mean 0.05 us) that the servers are
// loaded about half. Two seconds of warm-up, then range(1) seconds counted.
Parameters loadedNetwork(std::int64_t nodes, std::int64_t seconds)
{
    Parameters p = network(nodes, 50, seconds);
    p.warmup = 2;
    p.load.servers = 8;
    p.load.homing = presence::LoadModel::HomeBlock;
    p.load.fanout = presence::LoadModel::FanoutOnline;
    p.load.service.parse("exp:0.05");
    return p;
}

// Deliveries per wall second over the counted seconds alone: the graph and
// the warm-up are left out.
void BM_PresenceLoad_ServersOnline(benchmark::State &state)
{
    const Parameters p = loadedNetwork(state.range(0), state.range(1));
    double delivered = 0, wall = 0, utilisation = 0, switches = 0, sent = 0;
    for (auto _ : state) {
        presence::LoadSimulation sim(p);
        auto counted = std::chrono::steady_clock::now();
        sim.onWarmup = [&](std::int64_t) { counted = std::chrono::steady_clock::now(); };
        const presence::RunResult r = sim.run();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - counted).count();
        delivered += static_cast<double>(r.summary.delivered);
        switches += static_cast<double>(r.summary.switches);
        sent += static_cast<double>(r.summary.sent);
        utilisation = r.summary.load->utilisationMean;
        benchmark::DoNotOptimize(r.rows.data());
    }
    state.counters["delivered_per_wall_s"] = delivered / wall;
    // The counted seconds' figures, to be set beside the plain version's.
    const double runs = static_cast<double>(state.iterations());
    state.counters["switches"] = switches / runs;
    state.counters["sent"] = sent / runs;
    state.counters["delivered"] = delivered / runs;
    state.counters["utilisation"] = utilisation;
    state.counters["peak_MiB"] = peakResidentBytes() / (1024.0 * 1024.0);
}
// {1000000, 1}: the million nodes with one counted second, short enough to
// repeat the plain version beside it (--benchmark_repetitions=3
// --benchmark_enable_random_interleaving=true).
BENCHMARK(BM_PresenceLoad_ServersOnline)
    ->Args({100000, 3})
    ->Args({1000000, 1})
    ->Args({1000000, 3})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The same model written the plain way (bench/plainload.cpp): one binary heap
// of events, arrival and departure events at each server.
void BM_PresenceLoad_ServersOnlinePlainHeap(benchmark::State &state)
{
    const Parameters p = loadedNetwork(state.range(0), state.range(1));
    double delivered = 0, wall = 0, switches = 0, sent = 0;
    for (auto _ : state) {
        const plainload::Figures f = plainload::run(p);
        delivered += static_cast<double>(f.delivered);
        switches += static_cast<double>(f.switches);
        sent += static_cast<double>(f.sent);
        wall += f.countedWall;
        benchmark::DoNotOptimize(f.sent);
    }
    state.counters["delivered_per_wall_s"] = delivered / wall;
    const double runs = static_cast<double>(state.iterations());
    state.counters["switches"] = switches / runs;
    state.counters["sent"] = sent / runs;
    state.counters["delivered"] = delivered / runs;
    state.counters["peak_MiB"] = peakResidentBytes() / (1024.0 * 1024.0);
}
BENCHMARK(BM_PresenceLoad_ServersOnlinePlainHeap)
    ->Args({100000, 3})
    ->Args({1000000, 1})
    ->Args({1000000, 3})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

// One process's share of a Chung-Lu network (GAMMA 2.5, degree 10) under
// mpirun: the range of part k of P, built on its own as that process builds
// it. Arguments: nodes, P, k. scripts/graph-models sets the parts side by
// side for the balance between processes.
void BM_Presence_ChungLuRange(benchmark::State &state)
{
    Parameters p = network(state.range(0), 10, 0);
    p.graphModel.parse("chung-lu:2.5");
    const auto range =
        presence::partitionRange(p.nodes, static_cast<int>(state.range(2)), static_cast<int>(state.range(1)));
    std::uint64_t entries = 0;
    for (auto _ : state) {
        const presence::BuddyGraph g = presence::drawBuddies(p, range.first, range.second);
        entries = g.entries();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["peak_MiB"] = peakResidentBytes() / (1024.0 * 1024.0);
}
BENCHMARK(BM_Presence_ChungLuRange)
    ->Args({1000000, 1, 0})
    ->Args({10000000, 1, 0})
    ->Args({10000000, 2, 0})
    ->Args({10000000, 2, 1})
    ->Args({10000000, 4, 0})
    ->Args({10000000, 4, 1})
    ->Args({10000000, 4, 2})
    ->Args({10000000, 4, 3})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

BENCHMARK_MAIN();
