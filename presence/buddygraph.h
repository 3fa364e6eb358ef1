#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace presence {

using NodeId = std::uint32_t;
struct ImportedGraph;

// The buddy lists of the nodes first .. last - 1 of an N-node network in which
// each pair are buddies with probability p, independently. The relation is
// symmetric, nobody is their own buddy, and each list is in ascending ID order.
//
// The ID space is cut into blocks of BlockSize IDs. The pairs between block I
// and block J (I <= J) are drawn from the stream keyed by (seed, I, J), by
// geometric skips over the I x J cells in row-major order, so building costs
// time in proportion to the edges (plus one stream per block pair) and never
// to N squared. Both ends of a pair read the same stream, so any range of
// nodes can be built on its own and agrees with every other range.
class BuddyGraph
{
public:
    static constexpr std::uint32_t BlockSize = 1u << 16;

    // Told the share of the drawing done, 0 to 1, after each block pair of
    // each pass.
    using Progress = std::function<void(double)>;

    BuddyGraph() = default;
    BuddyGraph(std::int64_t nodes, double p, std::uint64_t seed, NodeId first, NodeId last,
               const Progress &progress = {});
    // The whole network.
    BuddyGraph(std::int64_t nodeTotal, double p, std::uint64_t seed)
        : BuddyGraph(nodeTotal, p, seed, 0, static_cast<NodeId>(nodeTotal))
    {
    }

    // The nodes first .. last - 1 of a network read from a file.
    BuddyGraph(const ImportedGraph &whole, NodeId first, NodeId last);

    // The nodes first .. last - 1 of an N-node network whose lists were built
    // elsewhere: node u's buddies are buddies[offsets[u - first] ..
    // offsets[u - first + 1]), ascending.
    BuddyGraph(std::int64_t nodes, NodeId first, NodeId last, std::vector<std::uint64_t> offsets,
               std::vector<NodeId> buddies);

    std::int64_t nodeCount() const { return nodes; }
    NodeId first() const { return firstId; }
    NodeId last() const { return lastId; }

    // Index of node u's first list entry; the entries of the owned range are
    // numbered from 0 in ID order.
    std::uint64_t begin(NodeId u) const { return offsets[u - firstId]; }
    // Where begin(u) is kept, for fetching it ahead of its use.
    const std::uint64_t *beginAt(NodeId u) const { return offsets.data() + (u - firstId); }
    std::uint64_t end(NodeId u) const { return offsets[u - firstId + 1]; }
    std::uint32_t degree(NodeId u) const { return static_cast<std::uint32_t>(end(u) - begin(u)); }
    NodeId buddy(std::uint64_t entry) const { return buddies[entry]; }
    const NodeId *buddiesOf(NodeId u) const { return buddies.data() + begin(u); }
    // List entries of the owned range: twice the pairs inside it plus the
    // pairs that leave it.
    std::uint64_t entries() const { return buddies.size(); }

    // The entry of v in u's list, or end(u) when they are not buddies.
    std::uint64_t find(NodeId u, NodeId v) const;

private:
    template <typename Visit> void drawPairs(std::uint64_t seed, Visit visit, const Progress &step) const;

    std::int64_t nodes = 0;
    double prob = 0.0;
    NodeId firstId = 0;
    NodeId lastId = 0;
    std::vector<std::uint64_t> offsets{0};
    std::vector<NodeId> buddies;
};

} // namespace presence
