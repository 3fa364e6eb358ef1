// Fuzzes the reading of edge lists (brisku-cli --graph): whatever the text,
// either one line naming the line at fault, or a network whose lists are
// ascending, symmetric and free of self-pairs, with every pair line counted
// as kept, repeated or a self-pair.

#include "edgelist.h"
#include "fuzzcheck.h"

#include <algorithm>
#include <cstdint>
#include <string>

using presence::ImportedGraph;
using presence::NodeId;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    ImportedGraph g;
    const std::string why = presence::parseEdgeList(reinterpret_cast<const char *>(data), size, "f", &g);
    if (!why.empty()) {
        FUZZ_CHECK(why.rfind("f line ", 0) == 0 || why.rfind("f names ", 0) == 0);
        FUZZ_CHECK(why.find('\n') == std::string::npos);
        for (const char c : why)
            FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f);
        const auto lines = static_cast<std::uint64_t>(std::count(data, data + size, '\n')) + 1;
        if (why.rfind("f line ", 0) == 0)
            FUZZ_CHECK(std::stoull(why.substr(7)) <= lines);
        FUZZ_CHECK(g.nodeCount() == 0 && g.buddies.empty());
        return 0;
    }
    const auto n = static_cast<NodeId>(g.nodeCount());
    FUZZ_CHECK(g.offsets.size() == std::size_t(n) + 1 && g.offsets.front() == 0);
    FUZZ_CHECK(g.offsets.back() == g.buddies.size() && g.buddies.size() % 2 == 0);
    FUZZ_CHECK(g.edgeCount() + g.duplicates + g.selfLoops == g.lines);
    for (NodeId u = 0; u < n; ++u) {
        FUZZ_CHECK(g.offsets[u] <= g.offsets[u + 1]);
        for (std::uint64_t e = g.offsets[u]; e < g.offsets[u + 1]; ++e) {
            const NodeId v = g.buddies[e];
            FUZZ_CHECK(v < n && v != u);
            FUZZ_CHECK(e == g.offsets[u] || g.buddies[e - 1] < v);
            FUZZ_CHECK(std::binary_search(g.buddies.begin() + static_cast<std::ptrdiff_t>(g.offsets[v]),
                                          g.buddies.begin() + static_cast<std::ptrdiff_t>(g.offsets[v + 1]),
                                          u));
        }
    }
    FUZZ_CHECK(g.shape.clustering >= 0 && g.shape.clustering <= 1);
    FUZZ_CHECK(g.shape.degreeVariance >= 0);
    return 0;
}
