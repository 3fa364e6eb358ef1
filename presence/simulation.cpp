/*
 * Runs a network second by second, either in its own partitions or by handing the whole run to a
 * LoadSimulation. The constructors settle which: they fill `loaded` or `parts`, and the later
 * methods branch on `loaded`. In the plain run the counts flow from each partition into one merged
 * SecondCounts, through the peers when there are some, then to ScenarioWatch and, after the
 * warm-up, to RunTally. Exchanges with peers happen inside run(), edges() and drawnShape(), so all
 * processes have to reach them in the same order. The shape of a drawn network is worked out
 * before the first second, from lists that the partitions or processes share.
 */
#include "simulation.h"

#include "loadsimulation.h"
#include "scenario.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace presence {

// Both ends come from the same rounded-down formula, so one range ends where the next begins and
// no ID is lost or held twice: 10 nodes in 3 parts give [0, 3), [3, 6) and [6, 10). With fewer
// nodes than parts some ranges are empty. `count` must be above 0.
std::pair<NodeId, NodeId> partitionRange(std::int64_t nodes, int index, int count)
{
    const std::int64_t n = nodes < 0 ? 0 : nodes;
    const auto at = [&](int k) { return static_cast<NodeId>(n * k / count); };
    return {at(index), at(index + 1)};
}

ScenarioWatch::ScenarioWatch(const Scenario *sc)
{
    // `start` stays -1 here, which second() takes as no event to recover from; the peak is still
    // followed.
    if (!sc || sc->phases.empty())
        return;
    const Phase &first = sc->phases.front();
    start = first.at;
    // Its nodes come back (or log in) before the end of its window, or at
    // its very time for a window of 0, which the second after it holds.
    settled = (first.kind == Phase::Outage ? first.back : first.at) + first.window;
    // One nanosecond more rules out the second that ends exactly at `settled`: nodes back at 8 s
    // with a window of 0 are first judged at the end of second 9, not 8.
    if (first.window == 0)
        ++settled;
}

void ScenarioWatch::second(std::int64_t s, const SecondCounts &c, bool counted)
{
    const double share =
        c.views == 0 ? 0.0 : static_cast<double>(c.staleViews) / static_cast<double>(c.views);
    // A strict comparison keeps the first of equal peaks. The test for peakAt == 0 lets the first
    // counted second in even when it sent nothing.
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
    // The first second that qualifies is kept. A level of 0.020 before the event asks for a share
    // of 0.022 or less; a level of 0 asks for no stale view at all.
    if (recovered < 0 && end >= settled && share <= level * 1.1)
        recovered = end;
}

ScenarioFigures ScenarioWatch::figures(std::int64_t warmup) const
{
    ScenarioFigures f;
    f.peakSent = peak;
    // Seconds are watched with the warm-up included but rows are numbered without it: after a
    // warm-up of 10, a peak in second 13 is row 3.
    f.peakSecond = peakAt > 0 ? peakAt - warmup : 0;
    if (recovered >= 0)
        f.recoverySeconds = static_cast<double>(recovered - start) / static_cast<double>(Second);
    return f;
}

// The tests run from the general to the particular: without the load model nothing stands in the
// way, a scenario rules the split out whatever the latency, and only then does the least travel
// time decide.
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
    // `created` was set before this, so the wall time of a plain run includes drawing the network.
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
        // Turns one partition's progress into the whole's: partition 1 of 4, half drawn, reports
        // (1 + 0.5) / 4 = 0.375.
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
        // A single process has nobody to take turns with, so the limits on splitting apply from
        // two processes on.
        if (others.count() > 1 && !loadAcrossProcesses(p).empty())
            throw std::invalid_argument(loadAcrossProcesses(p));
        loaded = std::make_unique<LoadSimulation>(p, drawing, &others);
        return;
    }
    const auto range = partitionRange(p.nodes, others.index(), others.count());
    // Exactly one partition for each process; drawnShape() relies on it when it takes
    // parts.front().
    parts.push_back(std::make_unique<Partition>(p, range.first, range.second, drawing));
}

// Defined here because the header only declares LoadSimulation, and deleting it through unique_ptr
// needs the complete type.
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
    // An exchange between the processes: if one of them skipped this call, the others' sum could
    // not be completed. Halving waits until after it, as one process's entries alone may be odd in
    // number.
    if (peers)
        entries = peers->addUp(entries);
    return entries / 2;
}

void Simulation::traceTo(TraceLog *log)
{
    if (loaded)
        loaded->traceTo(log);
    for (const auto &part : parts)
        part->traceTo(log);
}

namespace {

// Words travel as they lie in memory, so sender and receiver must share a byte order. The early
// return also keeps a null pointer of an empty list out of the arithmetic.
void appendWords(std::vector<char> &out, const std::uint32_t *words, std::size_t count)
{
    if (count == 0)
        return;
    const auto *bytes = reinterpret_cast<const char *>(words);
    out.insert(out.end(), bytes, bytes + count * sizeof(std::uint32_t));
}

// The forward lists of other processes' nodes, as they sent them: node,
// length, then the list, in 32-bit words. A node's list is found through a
// table of every node's (4 bytes a node): a search among the nodes received
// would cost a cache miss a step, for each buddy of each node counted.
class ReceivedLists
{
public:
    ReceivedLists(const std::vector<char> &in, std::size_t nodeCount)
        : slot(nodeCount, None)
    {
        if (in.size() % sizeof(std::uint32_t) != 0)
            throw std::runtime_error("a process sent a forward list cut short");
        words.resize(in.size() / sizeof(std::uint32_t));
        if (!in.empty())
            std::memcpy(words.data(), in.data(), in.size());
        for (std::size_t at = 0; at < words.size();) {
            // The order matters: the first test makes sure that both header words exist before the
            // length is read, and the second subtracts instead of adding so that a huge length
            // cannot wrap round. The last keeps the node within `slot`.
            if (words.size() - at < 2 || words.size() - at - 2 < words[at + 1] || words[at] >= nodeCount)
                throw std::runtime_error("a process sent a forward list cut short");
            if (starts.size() >= None)
                throw std::length_error("more forward lists than one process takes");
            slot[words[at]] = static_cast<std::uint32_t>(starts.size());
            // Points past the header, so the length is the word just before. For the words 7, 2,
            // 11, 15 node 7 gets start 2, and of(7) reads the length 2 at index 1 and returns the
            // words 11 and 15.
            starts.push_back(at + 2);
            at += 2 + words[at + 1];
        }
    }
    std::pair<const NodeId *, const NodeId *> of(NodeId v) const
    {
        // A node without a received list yields an empty range, which a caller can walk like any
        // other.
        if (slot[v] == None)
            return {nullptr, nullptr};
        const std::size_t at = starts[slot[v]];
        return {words.data() + at, words.data() + at + words[at - 1]};
    }
    // Meant in two steps: the first call brings in the table entry, the later one with `list` set
    // reads that entry to find the list's own memory.
    void fetch(NodeId v, bool list) const
    {
        if (!list)
            __builtin_prefetch(slot.data() + v);
        else if (slot[v] != None)
            __builtin_prefetch(words.data() + starts[slot[v]]);
    }

private:
    static constexpr std::uint32_t None = UINT32_MAX;
    std::vector<std::uint32_t> words;
    std::vector<std::uint32_t> slot; // per node: its list's number, or None
    std::vector<std::size_t> starts;
};

// The forward lists of this process's nodes and those received.
struct MineAndTheirs {
    const ForwardLists &mine;
    const ReceivedLists &theirs;

    std::pair<const NodeId *, const NodeId *> of(NodeId v) const
    {
        return mine.holds(v) ? mine.of(v) : theirs.of(v);
    }
    void fetch(NodeId v, bool list) const { mine.holds(v) ? mine.fetch(v, list) : theirs.fetch(v, list); }
};

// The forward lists of partitions side by side, each node's in its own.
struct PartsLists {
    const std::vector<ForwardLists> &parts;

    const ForwardLists &holding(NodeId v) const
    {
        // Finds the first partition starting above v and steps back one: with starts 0, 3, 6 and v
        // = 4 that is the one at 3. Where empty partitions share a start, the step lands on the
        // last of them, which is the one that holds v.
        const auto it = std::upper_bound(parts.begin(), parts.end(), v,
                                         [](NodeId x, const ForwardLists &l) { return x < l.first(); });
        return *(it - 1);
    }
    std::pair<const NodeId *, const NodeId *> of(NodeId v) const { return holding(v).of(v); }
    void fetch(NodeId v, bool list) const { holding(v).fetch(v, list); }
};

} // namespace

GraphShape Simulation::drawnShape() const
{
    if (loaded)
        return shapeOfWhole(loaded->buddies(), params.nodes);
    const NodeId n = static_cast<NodeId>(params.nodes < 0 ? 0 : params.nodes);
    // Indexed by ID over the whole network, as ranks compare the degrees of buddies in different
    // partitions. It has to be complete before any ForwardLists is built from it.
    std::vector<std::uint32_t> degree(n, 0);
    for (const auto &part : parts)
        for (NodeId u = part->first(); u < part->last(); ++u)
            degree[u] = part->buddies().degree(u);
    if (!peers) {
        std::vector<ForwardLists> lists;
        for (const auto &part : parts)
            lists.emplace_back(part->buddies(), part->first(), part->last(), degree);
        TriangleCorners t(degree);
        const PartsLists all{lists};
        // Counting waits until all lists exist, because a triangle's corners may lie in several
        // partitions.
        for (const ForwardLists &own : lists)
            t.count(own, all);
        return t.shape();
    }
    // Every process learns every degree, then sends each other one the
    // forward lists of its nodes that rank above one of that process's
    // buddies of theirs: the lists its triangles' lowest corners walk.
    const int me = peers->index(), count = peers->count();
    const BuddyGraph &mine = parts.front()->buddies();
    const NodeId first = mine.first(), last = mine.last();
    std::vector<std::vector<char>> out(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        if (k != me)
            appendWords(out[static_cast<std::size_t>(k)], degree.data() + first, last - first);
    {
        // The blocks arrive joined without lengths or sender numbers. Each one's size is worked
        // out again from partitionRange(), so both sides must use the same node count.
        const std::vector<char> in = peers->swap(out);
        std::size_t at = 0;
        for (int k = 0; k < count; ++k) {
            if (k == me)
                continue;
            const auto range = partitionRange(params.nodes, k, count);
            const std::size_t bytes =
                static_cast<std::size_t>(range.second - range.first) * sizeof(std::uint32_t);
            if (in.size() - at < bytes)
                throw std::runtime_error("a process sent its degrees cut short");
            if (bytes > 0)
                std::memcpy(degree.data() + range.first, in.data() + at, bytes);
            at += bytes;
        }
    }
    const ForwardLists own(mine, first, last, degree);
    std::vector<NodeId> starts;
    for (int k = 0; k < count; ++k)
        starts.push_back(partitionRange(params.nodes, k, count).first);
    const auto ownerOf = [&starts](NodeId u) {
        // With starts 0, 3, 6, node 4 gives index 2 less 1, process 1. The search can skip the
        // first start, which is 0.
        return static_cast<int>(std::upper_bound(starts.begin() + 1, starts.end(), u) - starts.begin() - 1);
    };
    std::vector<std::uint8_t> wanted(static_cast<std::size_t>(count), 0);
    for (auto &o : out)
        o.clear();
    for (NodeId v = first; v < last; ++v) {
        // One flag for each process, cleared for each node, so that a list goes to a process once
        // however many of its nodes need it.
        std::fill(wanted.begin(), wanted.end(), 0);
        const NodeId *b = mine.buddiesOf(v);
        for (std::uint32_t i = 0; i < mine.degree(v); ++i)
            if (ForwardLists::ranksBelow(degree, b[i], v))
                wanted[static_cast<std::size_t>(ownerOf(b[i]))] = 1;
        const auto list = own.of(v);
        const std::uint32_t head[2] = {v, static_cast<std::uint32_t>(list.second - list.first)};
        for (int k = 0; k < count; ++k)
            if (k != me && wanted[static_cast<std::size_t>(k)]) {
                appendWords(out[static_cast<std::size_t>(k)], head, 2);
                appendWords(out[static_cast<std::size_t>(k)], list.first, head[1]);
            }
    }
    const ReceivedLists theirs(peers->swap(out), n);
    // Swapping with an empty vector gives the memory back before the counting; clear() would keep
    // the capacity.
    std::vector<std::vector<char>>().swap(out);
    TriangleCorners t(degree);
    t.count(own, MineAndTheirs{own, theirs});
    std::vector<std::int64_t> none;
    // Each process has counted only the corners of its own lists; after this sum all hold the same
    // totals and return the same shape. Nothing needs a maximum, hence the empty second list.
    peers->addUp(t.sums(), none);
    return t.shape();
}

RunResult Simulation::run()
{
    std::optional<GraphShape> shape;
    // A given graph brings its own shape, which RunTally::summary() fills in.
    if (params.drawnShape && !params.graph)
        shape = drawnShape();
    const auto shown = [&shape](RunResult r) {
        if (shape) {
            r.summary.shapeShown = true;
            r.summary.degreeVariance = shape->degreeVariance;
            r.summary.degreeMax = shape->degreeMax;
            r.summary.clustering = shape->clustering;
        }
        return r;
    };
    if (loaded) {
        // Passed on here rather than in the constructor, since callers set the callbacks after
        // construction.
        loaded->onSecond = onSecond;
        loaded->onWarmup = onWarmup;
        return shown(loaded->run());
    }
    RunTally tally;
    SecondCounts merged;
    const std::int64_t total = params.warmup + params.seconds;
    ScenarioWatch watch(params.scenario.get());
    for (std::int64_t s = 1; s <= total; ++s) {
        merged.clearFlows();
        // clearFlows() leaves the end-of-second figures alone and merge() adds to them, so without
        // this line `online` would grow by the whole network every second.
        merged.online = merged.staleViews = merged.views = merged.inFlight = 0;
        for (const auto &part : parts)
            merged.merge(part->advance(s * Second));
        if (peers)
            peers->addUp(merged);
        // Comes before the warm-up is skipped, because the stale level just before an event, or
        // the recovery, may fall within it.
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
    // edges() exchanges counts with the peers, so it runs on every process; the wall time was
    // taken before it.
    RunResult r{tally.rows(), tally.summary(params, edges(), wall)};
    if (params.scenario)
        r.summary.scenario = watch.figures(params.warmup);
    return shown(std::move(r));
}

} // namespace presence
