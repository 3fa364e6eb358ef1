#pragma once

#include "buddygraph.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace presence {

struct Parameters;

// How the buddy network is drawn when it is not read from a file.
//
// - Gnp: each pair are buddies with the run's buddy probability, on its own.
// - ChungLu: power-law expected degrees. Node u (u = 0 the best connected)
//   has the weight w_u = c (u + u0)^(-1 / (GAMMA - 1)), u0 set so that the
//   largest weight is sqrt(N K) and c so that the weights' mean is the run's
//   expected degree K = P (N - 1); u and v are buddies with probability
//   min(1, w_u w_v / sum w), on their own. The degree histogram's tail falls
//   as d^(-GAMMA).
// - Clustered: mean degree K and mean clustering coefficient T. The nodes
//   are cut, in ID order, into households of h or h + 1 consecutive IDs,
//   everyone in a household buddies with everyone else in it (its triangles
//   all closed), and on top of that each pair are buddies with a probability
//   that brings the mean degree to K. The household sizes are chosen so that
//   the expected mean clustering coefficient is T.
struct GraphModel {
    enum Kind { Gnp, ChungLu, Clustered };
    static constexpr double MinExponent = 2.0; // exclusive
    static constexpr double MaxExponent = 50.0;
    static constexpr double MaxClusteredDegree = 100000;

    Kind kind = Gnp;
    double exponent = 2.5; // ChungLu: GAMMA
    double degree = 0;     // Clustered: K
    double clustering = 0; // Clustered: T

    // "gnp", "chung-lu:GAMMA" (GAMMA above 2, at most 50) or "clustered:K:T"
    // (K from 0 to 100000, T from 0 to 1). An empty string, or what is wrong with
    // the text (without the option's name); *this is left alone then.
    std::string parse(const std::string &text);
    std::string text() const;
};

// The households of a clustered network of n nodes: household j covers the
// IDs start(j) .. start(j + 1) - 1, of `size` or `size` + 1 of them (the last
// one cut short at n), and each pair are buddies besides with probability
// `pairProb`.
struct Households {
    std::int64_t nodes = 0;
    std::uint32_t size = 1;
    double larger = 0; // the share of households of size + 1, 0 to 1
    double pairProb = 0;
    double clustering = 0; // the expected mean clustering coefficient

    std::int64_t start(std::int64_t j) const;
    // The household of node u: its first ID and one past its last.
    std::pair<NodeId, NodeId> around(NodeId u) const;
};

// The households that give n nodes a mean degree of k and an expected mean
// clustering coefficient of t. An empty string, or one sentence naming the
// most clustering such a network can have, when t is beyond it.
std::string householdsFor(std::int64_t n, double k, double t, Households *out);

// Chung-Lu weights as above: w_u = scale (u + offset)^-power, in ID order
// (largest first), and their sum.
struct ChungLuWeights {
    double power = 0, offset = 1, scale = 0, sum = 0;

    ChungLuWeights(std::int64_t n, double meanDegree, double exponent);
    double at(NodeId u) const { return scale * std::pow(static_cast<double>(u) + offset, -power); }
};

// The nodes first .. last - 1 of the run's buddy network: the file's, or one
// drawn by the run's graph model. Any range agrees with every other.
BuddyGraph drawBuddies(const Parameters &p, NodeId first, NodeId last,
                       const BuddyGraph::Progress &drawing = {});

} // namespace presence
