#pragma once

#include "parameters.h"
#include "partition.h"
#include "statistics.h"

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace presence {

struct RunResult {
    std::vector<SecondRow> rows;
    Summary summary;
};

// Runs a whole network, second by second, as `partitions` partitions of
// contiguous ID ranges whose counts are added each second. The result does not
// depend on the number of partitions; more than one is there to show it and
// is the seam where processes take over.
class Simulation
{
public:
    explicit Simulation(const Parameters &p, int partitions = 1);

    // Called after each second with the merged row.
    std::function<void(const SecondRow &)> onSecond;

    RunResult run();
    std::uint64_t edges() const;

private:
    Parameters params;
    std::chrono::steady_clock::time_point created;
    std::vector<std::unique_ptr<Partition>> parts;
};

// The range of IDs partition `index` of `count` owns: contiguous, the sizes
// differing by at most one.
std::pair<NodeId, NodeId> partitionRange(std::int64_t nodes, int index, int count);

} // namespace presence
