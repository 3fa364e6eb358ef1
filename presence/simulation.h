#pragma once

#include "graphshape.h"
#include "parameters.h"
#include "partition.h"
#include "statistics.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace presence {

struct RunResult {
    std::vector<SecondRow> rows;
    Summary summary;
};

// The processes of a run that is split across several (brisku-cli under
// mpirun): process `index()` of `count()` runs one contiguous ID range, and
// the counts of all ranges are added once a second. Every process makes the
// same calls in the same order.
class Peers
{
public:
    virtual ~Peers() = default;
    virtual int index() const = 0;
    virtual int count() const = 0;
    // Replaces this process's counts of a second with the whole network's.
    virtual void addUp(SecondCounts &counts) = 0;
    // The list entries of the whole network, from this process's.
    virtual std::uint64_t addUp(std::uint64_t listEntries) = 0;
    // Replaces each of `sums` with its total over the processes, and each of
    // `largest` with its largest.
    virtual void addUp(std::vector<std::uint64_t> &sums, std::vector<std::int64_t> &largest) = 0;
    // Sends outgoing[k] to process k (this one's own is left out) and returns
    // what the others sent here, in the order of the processes.
    virtual std::vector<char> swap(const std::vector<std::vector<char>> &outgoing) = 0;
    // Every process's `mine` one after the other, in the order of the
    // processes (at most INT_MAX numbers in all).
    virtual std::vector<std::uint32_t> gather(const std::vector<std::uint32_t> &mine) = 0;
};

struct Scenario;

// The figures a scenario adds to the summary, gathered from the whole
// network's counts second by second.
class ScenarioWatch
{
public:
    explicit ScenarioWatch(const Scenario *sc);
    // The counts at the end of second `s` (from 1, warm-up included).
    void second(std::int64_t s, const SecondCounts &c, bool counted);
    ScenarioFigures figures(std::int64_t warmup) const;

private:
    Nanos start = -1, settled = 0, recovered = -1;
    double level = 0;
    std::uint64_t peak = 0;
    std::int64_t peakAt = 0;
};

// Runs a whole network, second by second, as `partitions` partitions of
// contiguous ID ranges whose counts are added each second. The result does not
// depend on the number of partitions; more than one is there to show it and
// is the seam where processes take over.
//
// With any part of the load model on (Parameters::load), the run is a
// LoadSimulation's instead: in one partition, or split across the processes
// of `peers` by its servers.
class LoadSimulation;
class TraceLog;

class Simulation
{
public:
    // `drawing` is told the share of the graph drawn, 0 to 1, as it goes.
    explicit Simulation(const Parameters &p, int partitions = 1, const BuddyGraph::Progress &drawing = {});
    // This process's range of a run split across `peers`; run() and edges()
    // give the whole network's figures on every process.
    // The load model needs a latency lower bound above 0 when `peers` counts
    // more than one (loadAcrossProcesses()).
    Simulation(const Parameters &p, Peers &peers, const BuddyGraph::Progress &drawing = {});
    ~Simulation();

    // Called after each counted second with the merged row, and after each
    // second of the warm-up with its number.
    std::function<void(const SecondRow &)> onSecond;
    std::function<void(std::int64_t)> onWarmup;

    RunResult run();
    std::uint64_t edges() const;
    // Writes the events `log` keeps as they are run; in one process only.
    void traceTo(TraceLog *log);
    // The load model's run, or null when the plain model runs.
    const LoadSimulation *loadModel() const { return loaded.get(); }

private:
    // The shape of the drawn network, of its every node whichever process
    // holds them; every process calls it at the same point.
    GraphShape drawnShape() const;

    Parameters params;
    std::chrono::steady_clock::time_point created;
    std::vector<std::unique_ptr<Partition>> parts;
    Peers *peers = nullptr;
    std::unique_ptr<LoadSimulation> loaded;
};

// Why runs of `p` cannot be split across processes, or empty: the load
// model's processes take turns of the least travel time, and messages that
// can take no time leave them none.
std::string loadAcrossProcesses(const Parameters &p);

// The range of IDs partition `index` of `count` owns: contiguous, the sizes
// differing by at most one.
std::pair<NodeId, NodeId> partitionRange(std::int64_t nodes, int index, int count);

} // namespace presence
