#include "buddygraph.h"

#include "edgelist.h"
#include "randomstream.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <type_traits>

namespace presence {

BuddyGraph::BuddyGraph(std::int64_t n, double p, std::uint64_t seed, NodeId first, NodeId last,
                       const Progress &progress)
    : nodes(n < 0 ? 0 : n)
    , prob(p < 0 ? 0 : (p > 1 ? 1 : p))
    , firstId(first)
    , lastId(std::max(first, std::min(last, static_cast<NodeId>(nodes))))
{
    const std::size_t owned = lastId - firstId;
    offsets.assign(owned + 1, 0);

    // Two passes over the same streams: count, then fill in place. Both are
    // cheap beside the memory a list of pairs would take in between.
    // Each pass is half the work; a pass's block pairs hold about the same
    // number of cells each.
    std::uint64_t blockPairs = 0;
    drawPairs(seed, nullptr, [&](double) { ++blockPairs; });
    std::uint64_t done = 0;
    const Progress step = [&](double) {
        ++done;
        if (progress)
            progress(static_cast<double>(done) / static_cast<double>(2 * blockPairs));
    };
    if (progress)
        progress(0.0);
    drawPairs(
        seed, [&](NodeId u) { ++offsets[u - firstId + 1]; }, step);
    for (std::size_t i = 0; i < owned; ++i)
        offsets[i + 1] += offsets[i];
    buddies.resize(offsets[owned]);
    std::vector<std::uint64_t> cursor(offsets.begin(), offsets.end() - 1);
    drawPairs(
        seed, [&](NodeId u, NodeId v) { buddies[cursor[u - firstId]++] = v; }, step);
    if (progress && blockPairs == 0)
        progress(1.0);
}

BuddyGraph::BuddyGraph(const ImportedGraph &whole, NodeId first, NodeId last)
    : nodes(whole.nodeCount())
    , firstId(first)
    , lastId(std::max(first, std::min(last, static_cast<NodeId>(nodes))))
{
    const std::uint64_t from = firstId < lastId ? whole.offsets[firstId] : 0;
    const std::uint64_t to = firstId < lastId ? whole.offsets[lastId] : 0;
    offsets.assign(lastId - firstId + 1, 0);
    for (NodeId u = firstId; u < lastId; ++u)
        offsets[u - firstId + 1] = whole.offsets[u + 1] - from;
    buddies.assign(whole.buddies.begin() + static_cast<std::ptrdiff_t>(from),
                   whole.buddies.begin() + static_cast<std::ptrdiff_t>(to));
}

BuddyGraph::BuddyGraph(std::int64_t n, NodeId first, NodeId last, std::vector<std::uint64_t> listStarts,
                       std::vector<NodeId> lists)
    : nodes(n < 0 ? 0 : n)
    , firstId(first)
    , lastId(std::max(first, std::min(last, static_cast<NodeId>(nodes))))
    , offsets(std::move(listStarts))
    , buddies(std::move(lists))
{
    if (offsets.size() != static_cast<std::size_t>(lastId - firstId) + 1 || offsets.front() != 0
        || offsets.back() != buddies.size())
        throw std::invalid_argument("BuddyGraph: the lists do not match the range");
}

// Calls visit(u, v) for every owned u and buddy v; each list's calls come in
// ascending v order (block pairs are walked by lower block, then higher, and
// each in row-major order); step(0) after each block pair. With no visit, only
// the block pairs are walked.
template <typename Visit>
void BuddyGraph::drawPairs(std::uint64_t seed, Visit visit, const Progress &step) const
{
    if (nodes < 2 || prob <= 0.0 || firstId == lastId)
        return;
    const std::uint64_t blockCount = (static_cast<std::uint64_t>(nodes) + BlockSize - 1) / BlockSize;
    const std::uint64_t ownedLow = firstId / BlockSize;
    const std::uint64_t ownedHigh = (lastId - 1) / BlockSize;
    const double logMiss = prob < 1.0 ? std::log1p(-prob) : 0.0;
    const auto blockEnd = [&](std::uint64_t b) {
        return static_cast<NodeId>(std::min<std::uint64_t>((b + 1) * BlockSize, nodes));
    };
    const auto owns = [&](NodeId u) { return u >= firstId && u < lastId; };

    for (std::uint64_t bi = 0; bi < blockCount; ++bi) {
        // Only block pairs with an end in the owned blocks matter.
        const bool lowOwned = bi >= ownedLow && bi <= ownedHigh;
        const std::uint64_t fromJ = lowOwned ? bi : std::max(bi, ownedLow);
        const std::uint64_t toJ = lowOwned ? blockCount - 1 : ownedHigh;
        if (!lowOwned && bi > ownedHigh)
            break;
        for (std::uint64_t bj = fromJ; bj <= toJ; ++bj) {
            // Without a visit, only counted.
            if constexpr (!std::is_null_pointer_v<Visit>) {
                const NodeId rowBase = static_cast<NodeId>(bi * BlockSize);
                const NodeId colBase = static_cast<NodeId>(bj * BlockSize);
                const std::uint64_t rows = blockEnd(bi) - rowBase;
                const std::uint64_t cols = blockEnd(bj) - colBase;
                const std::uint64_t cells = rows * cols;
                RandomStream stream(streamKey(seed, GraphStream, bi, bj));
                std::uint64_t cell = 0;
                for (;;) {
                    if (prob < 1.0) {
                        // Cells skipped before the next pair: geometric with parameter p.
                        const double skip = std::floor(std::log(stream.unitOpenBelow()) / logMiss);
                        if (skip >= static_cast<double>(cells - cell))
                            break;
                        cell += static_cast<std::uint64_t>(skip);
                    }
                    if (cell >= cells)
                        break;
                    const NodeId u = rowBase + static_cast<NodeId>(cell / cols);
                    const NodeId v = colBase + static_cast<NodeId>(cell % cols);
                    ++cell;
                    // A block with itself is drawn as a square; its upper half counts.
                    if (bi == bj && v <= u)
                        continue;
                    if constexpr (std::is_invocable_v<Visit, NodeId, NodeId>) {
                        if (owns(u))
                            visit(u, v);
                        if (owns(v))
                            visit(v, u);
                    } else {
                        if (owns(u))
                            visit(u);
                        if (owns(v))
                            visit(v);
                    }
                }
            }
            step(0.0);
        }
    }
}

std::uint64_t BuddyGraph::find(NodeId u, NodeId v) const
{
    if (u < firstId || u >= lastId)
        return 0;
    const NodeId *b = buddies.data() + begin(u);
    const NodeId *e = buddies.data() + end(u);
    const NodeId *it = std::lower_bound(b, e, v);
    if (it == e || *it != v)
        return end(u);
    return static_cast<std::uint64_t>(it - buddies.data());
}

} // namespace presence
