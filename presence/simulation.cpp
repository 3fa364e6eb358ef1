#include "simulation.h"

#include "loadsimulation.h"
#include "scenario.h"

#include <chrono>
#include <stdexcept>

namespace presence {

std::pair<NodeId, NodeId> partitionRange(std::int64_t nodes, int index, int count)
{
    const std::int64_t n = nodes < 0 ? 0 : nodes;
    const auto at = [&](int k) { return static_cast<NodeId>(n * k / count); };
    return {at(index), at(index + 1)};
}

ScenarioWatch::ScenarioWatch(const Scenario *sc)
{
    if (!sc || sc->phases.empty())
        return;
    const Phase &first = sc->phases.front();
    start = first.at;
    // Its nodes come back (or log in) before the end of its window, or at
    // its very time for a window of 0, which the second after it holds.
    settled = (first.kind == Phase::Outage ? first.back : first.at) + first.window;
    if (first.window == 0)
        ++settled;
}

void ScenarioWatch::second(std::int64_t s, const SecondCounts &c, bool counted)
{
    const double share =
        c.views == 0 ? 0.0 : static_cast<double>(c.staleViews) / static_cast<double>(c.views);
    if (counted && (c.sent > peak || peakAt == 0)) {
        peak = c.sent;
        peakAt = s;
    }
    if (start < 0)
        return;
    const Nanos end = s * Second;
    if (end <= start) {
        level = share; // the last second's end before the event
        return;
    }
    if (recovered < 0 && end >= settled && share <= level * 1.1)
        recovered = end;
}

ScenarioFigures ScenarioWatch::figures(std::int64_t warmup) const
{
    ScenarioFigures f;
    f.peakSent = peak;
    f.peakSecond = peakAt > 0 ? peakAt - warmup : 0;
    if (recovered >= 0)
        f.recoverySeconds = static_cast<double>(recovered - start) / static_cast<double>(Second);
    return f;
}

std::string loadAcrossProcesses(const Parameters &p)
{
    if (!p.load.active())
        return {};
    if (p.scenario)
        return "--scenario: a scenario with servers, fan-out or mitigations runs in one process only (start "
               "brisku-cli without mpirun, or with -np 1)";
    if (p.latency.lowerBound() > 0)
        return {};
    return "--latency: " + p.latency.text()
           + " may take no time at all, and servers, fan-out and mitigations across processes need a "
             "least travel time above 0 (give const:MS or uniform:A:B with A above 0, or run in one process)";
}

Simulation::Simulation(const Parameters &p, int partitions, const BuddyGraph::Progress &drawing)
    : params(p)
    , created(std::chrono::steady_clock::now())
{
    if (p.load.active()) {
        loaded = std::make_unique<LoadSimulation>(p, drawing);
        return;
    }
    if (partitions < 1)
        partitions = 1;
    for (int k = 0; k < partitions; ++k) {
        const auto range = partitionRange(p.nodes, k, partitions);
        // Each partition's share of the drawing, one after the other.
        BuddyGraph::Progress part;
        if (drawing)
            part = [&, k](double done) { drawing((k + done) / partitions); };
        parts.push_back(std::make_unique<Partition>(p, range.first, range.second, part));
    }
}

Simulation::Simulation(const Parameters &p, Peers &others, const BuddyGraph::Progress &drawing)
    : params(p)
    , created(std::chrono::steady_clock::now())
    , peers(&others)
{
    if (p.load.active()) {
        if (others.count() > 1 && !loadAcrossProcesses(p).empty())
            throw std::invalid_argument(loadAcrossProcesses(p));
        loaded = std::make_unique<LoadSimulation>(p, drawing, &others);
        return;
    }
    const auto range = partitionRange(p.nodes, others.index(), others.count());
    parts.push_back(std::make_unique<Partition>(p, range.first, range.second, drawing));
}

Simulation::~Simulation() = default;

std::uint64_t Simulation::edges() const
{
    if (loaded)
        return loaded->edges();
    // Each pair appears in two lists; a list entry whose buddy lies in
    // another partition is counted once by each side.
    std::uint64_t entries = 0;
    for (const auto &part : parts)
        entries += part->buddies().entries();
    if (peers)
        entries = peers->addUp(entries);
    return entries / 2;
}

void Simulation::traceTo(TraceLog *log)
{
    for (const auto &part : parts)
        part->traceTo(log);
}

RunResult Simulation::run()
{
    if (loaded) {
        loaded->onSecond = onSecond;
        loaded->onWarmup = onWarmup;
        return loaded->run();
    }
    RunTally tally;
    SecondCounts merged;
    const std::int64_t total = params.warmup + params.seconds;
    ScenarioWatch watch(params.scenario.get());
    for (std::int64_t s = 1; s <= total; ++s) {
        merged.clearFlows();
        merged.online = merged.staleViews = merged.views = merged.inFlight = 0;
        for (const auto &part : parts)
            merged.merge(part->advance(s * Second));
        if (peers)
            peers->addUp(merged);
        watch.second(s, merged, s > params.warmup);
        // The warm-up's seconds are run like the others and counted nowhere.
        if (s <= params.warmup) {
            if (onWarmup)
                onWarmup(s);
            continue;
        }
        const SecondRow row = tally.close(merged);
        if (onSecond)
            onSecond(row);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - created).count();
    RunResult r{tally.rows(), tally.summary(params, edges(), wall)};
    if (params.scenario)
        r.summary.scenario = watch.figures(params.warmup);
    return r;
}

} // namespace presence
