#pragma once

#include "buddygraph.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace presence {

// The figures of a network's shape the summary reports: the degree
// histogram's mean, variance and largest degree, and the mean clustering
// coefficient (each node's share of its buddy pairs that are buddies
// themselves, 0 for a node of fewer than two buddies, averaged over all nodes).
struct GraphShape {
    double degreeMean = 0;
    double degreeVariance = 0;
    std::uint32_t degreeMax = 0;
    double clustering = 0;
};

// Node u's buddies that rank above it, ranked by degree and then by ID, for
// the nodes first .. last - 1. Each triangle is found once, from its
// lowest-ranked corner, and no such list is longer than about sqrt(2 pairs),
// so that counting the triangles costs about pairs^1.5 at worst.
class ForwardLists
{
public:
    ForwardLists() = default;
    // `g` gives degree(u) and buddiesOf(u) (ascending) for the range;
    // `degree` holds every node's degree, of the whole network.
    template <typename Lists>
    ForwardLists(const Lists &g, NodeId first, NodeId last, const std::vector<std::uint32_t> &degree);

    static bool ranksBelow(const std::vector<std::uint32_t> &degree, NodeId a, NodeId b)
    {
        return degree[a] != degree[b] ? degree[a] < degree[b] : a < b;
    }
    bool holds(NodeId u) const { return u >= from && u < to; }
    NodeId first() const { return from; }
    NodeId last() const { return to; }
    std::pair<const NodeId *, const NodeId *> of(NodeId u) const
    {
        return {entries.data() + start[u - from], entries.data() + start[u - from + 1]};
    }
    void fetch(NodeId u, bool list) const
    {
        if (list)
            __builtin_prefetch(entries.data() + start[u - from]);
        else
            __builtin_prefetch(start.data() + (u - from));
    }

private:
    NodeId from = 0, to = 0;
    std::vector<std::uint64_t> start{0};
    std::vector<NodeId> entries;
};

template <typename Lists>
ForwardLists::ForwardLists(const Lists &g, NodeId first, NodeId last,
                           const std::vector<std::uint32_t> &degree)
    : from(first)
    , to(last)
{
    start.assign(static_cast<std::size_t>(last - first) + 1, 0);
    for (NodeId u = first; u < last; ++u) {
        const NodeId *b = g.buddiesOf(u);
        std::uint64_t k = 0;
        for (std::uint32_t i = 0; i < g.degree(u); ++i)
            k += ranksBelow(degree, u, b[i]);
        start[u - first + 1] = start[u - first] + k;
    }
    entries.resize(start.back());
    std::uint64_t at = 0;
    for (NodeId u = first; u < last; ++u) {
        const NodeId *b = g.buddiesOf(u);
        for (std::uint32_t i = 0; i < g.degree(u); ++i)
            if (ranksBelow(degree, u, b[i]))
                entries[at++] = b[i];
    }
}

// The triangles' corners by the degree of the node at them: corners[d] is
// the sum, over the nodes of degree d, of the triangles they are in. They add
// across ranges of nodes counted apart, so the mean clustering coefficient,
// the sum over d of corners[d] / (d (d - 1) / 2) over the nodes, comes out
// the same however the network is split.
class TriangleCorners
{
public:
    // `degree` holds every node's degree.
    explicit TriangleCorners(const std::vector<std::uint32_t> &degree);

    // Adds the triangles whose lowest-ranked corner lies in `own`. `lists`
    // gives of(v), the forward list of any node in those nodes' lists, and
    // fetch(v, entries): v's list brought towards the cache ahead of its
    // use, its start or (`entries`) its entries.
    template <typename Lists> void count(const ForwardLists &own, const Lists &lists);

    std::vector<std::uint64_t> &sums() { return corners; }
    // The figures, from the whole network's corners.
    GraphShape shape() const;

private:
    const std::vector<std::uint32_t> &degree;
    std::vector<std::uint64_t> corners; // by degree, to the largest
};

template <typename Lists> void TriangleCorners::count(const ForwardLists &own, const Lists &lists)
{
    // Each pair (u, v), v in u's list, in the order of u's lists: their
    // common entries are the third corners. Both lists ascending, merged;
    // v's list is fetched ahead, its start 16 pairs before its use and its
    // entries 8 before, since nearly every one is a cache miss otherwise.
    if (own.last() == own.first())
        return;
    const NodeId *const begin = own.of(own.first()).first;
    const NodeId *const end = own.of(own.last() - 1).second;
    NodeId u = own.first();
    auto mine = own.of(u);
    for (const NodeId *v = begin; v != end; ++v) {
        while (v >= mine.second)
            mine = own.of(++u);
        if (end - v > 16)
            lists.fetch(v[16], false);
        if (end - v > 8)
            lists.fetch(v[8], true);
        const auto theirs = lists.of(*v);
        const NodeId *a = mine.first, *b = theirs.first;
        while (a != mine.second && b != theirs.second) {
            if (*a < *b) {
                ++a;
            } else if (*b < *a) {
                ++b;
            } else {
                ++corners[degree[u]];
                ++corners[degree[*v]];
                ++corners[degree[*a]];
                ++a;
                ++b;
            }
        }
    }
}

// The shape of the whole network whose every node `g` lists (0 .. nodes - 1).
template <typename Lists> GraphShape shapeOfWhole(const Lists &g, std::int64_t nodes)
{
    const NodeId n = static_cast<NodeId>(nodes < 0 ? 0 : nodes);
    std::vector<std::uint32_t> degree(n);
    for (NodeId u = 0; u < n; ++u)
        degree[u] = g.degree(u);
    TriangleCorners t(degree);
    {
        const ForwardLists all(g, 0, n, degree);
        t.count(all, all);
    }
    return t.shape();
}

} // namespace presence
