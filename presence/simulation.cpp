#include "simulation.h"

#include "loadsimulation.h"

#include <chrono>
#include <stdexcept>

namespace presence {

std::pair<NodeId, NodeId> partitionRange(std::int64_t nodes, int index, int count)
{
    const std::int64_t n = nodes < 0 ? 0 : nodes;
    const auto at = [&](int k) { return static_cast<NodeId>(n * k / count); };
    return {at(index), at(index + 1)};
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
        if (others.count() != 1)
            throw std::invalid_argument("the load model runs in one process");
        loaded = std::make_unique<LoadSimulation>(p, drawing);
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
    for (std::int64_t s = 1; s <= total; ++s) {
        merged.clearFlows();
        merged.online = merged.staleViews = merged.views = merged.inFlight = 0;
        for (const auto &part : parts)
            merged.merge(part->advance(s * Second));
        if (peers)
            peers->addUp(merged);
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
    return {tally.rows(), tally.summary(params, edges(), wall)};
}

} // namespace presence
