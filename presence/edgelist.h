#pragma once

#include "buddygraph.h"
#include "graphshape.h"

#include <cstdint>
#include <string>
#include <vector>

namespace presence {

// A whole buddy network read from an edge list: one "u v" pair a line, as
// public social-graph datasets are published. Lines that begin with '#' or
// '%' are comments, blank lines are skipped. A pair given twice (either way
// round) is one pair, a node paired with itself is no pair; both are dropped
// and counted. Node numbers may be any whole numbers below 2^64; they are
// renumbered densely from 0 in ascending order, so that the same pairs in any
// order give the same network. Every number named is a node, one named only
// with itself included (it has no buddies).
struct ImportedGraph {
    std::vector<std::uint64_t> offsets{0}; // node u's buddies: buddies[offsets[u] .. offsets[u + 1])
    std::vector<NodeId> buddies;           // each list ascending
    std::uint64_t lines = 0;               // pair lines read
    std::uint64_t duplicates = 0;          // pair lines dropped for a pair given before
    std::uint64_t selfLoops = 0;           // pair lines dropped for naming one node twice
    GraphShape shape;

    std::int64_t nodeCount() const { return static_cast<std::int64_t>(offsets.size()) - 1; }
    std::uint64_t edgeCount() const { return buddies.size() / 2; }
    std::uint32_t degree(NodeId u) const { return static_cast<std::uint32_t>(offsets[u + 1] - offsets[u]); }
    const NodeId *buddiesOf(NodeId u) const { return buddies.data() + offsets[u]; }
};

// Reads `path`. An empty string, or one sentence saying what is refused and
// on which line; *out is left empty then. The shape is filled in.
std::string readEdgeList(const std::string &path, ImportedGraph *out);
// The same from text in memory (`name` is how the reason calls it).
std::string parseEdgeList(const char *text, std::size_t size, const std::string &name, ImportedGraph *out);

GraphShape shapeOf(const ImportedGraph &g);

} // namespace presence
