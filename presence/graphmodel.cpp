#include "graphmodel.h"

#include "parameters.h"
#include "randomstream.h"
#include "report.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace presence {

namespace {

// The parts of "a:b:c".
std::vector<std::string> fields(const std::string &text)
{
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const auto colon = text.find(':', from);
        out.push_back(text.substr(from, colon == std::string::npos ? colon : colon - from));
        if (colon == std::string::npos)
            return out;
        from = colon + 1;
    }
}

// The expected clustering coefficient of a node in a household of h whose
// other buddies are Binomial(m, p): (h - 1)(h - 2) / (d (d - 1)) with
// d = h - 1 + s, the household's triangles over the node's buddy pairs.
double householdClustering(double h, double m, double p)
{
    if (h < 3)
        return 0;
    const auto at = [h](double s) { return (h - 1) * (h - 2) / ((h - 1 + s) * (h - 2 + s)); };
    if (p <= 0 || m <= 0)
        return at(0);
    if (p >= 1)
        return at(m);
    const double mean = m * p;
    const double spread = std::sqrt(mean * (1 - p));
    const double low = std::max(0.0, std::floor(mean - 12 * spread - 20));
    const double high = std::min(m, std::ceil(mean + 12 * spread + 20));
    const double logP = std::log(p), logQ = std::log1p(-p), whole = std::lgamma(m + 1);
    double sum = 0;
    for (double s = low; s <= high; ++s)
        sum +=
            std::exp(whole - std::lgamma(s + 1) - std::lgamma(m - s + 1) + s * logP + (m - s) * logQ) * at(s);
    return sum;
}

// Households of mean size x: floor(x) and floor(x) + 1 mixed so that a
// share x - floor(x) of the households are the larger.
struct Mix {
    double size = 1, larger = 0;
    double pairProb = 0;
    double householdDegree = 0; // the mean number of household buddies per node
    double clustering = 0;
};

Mix mixFor(double x, std::int64_t n, double k, bool withClustering = true)
{
    Mix m;
    m.size = std::floor(x);
    m.larger = x - m.size;
    const double g = m.size, psi = m.larger;
    const double smaller = g * (1 - psi) / (g + psi), bigger = (g + 1) * psi / (g + psi); // shares of nodes
    m.householdDegree = smaller * (g - 1) + bigger * g;
    const double meanSize = smaller * g + bigger * (g + 1);
    const double others = static_cast<double>(n) - meanSize;
    m.pairProb = others > 0 ? std::clamp((k - m.householdDegree) / others, 0.0, 1.0) : 0.0;
    const double nd = static_cast<double>(n);
    if (!withClustering)
        return m;
    m.clustering = smaller * householdClustering(g, nd - g, m.pairProb)
                   + (bigger > 0 ? bigger * householdClustering(g + 1, nd - g - 1, m.pairProb) : 0.0);
    return m;
}

// Merges two ascending lists into `out`, each value once.
void mergeInto(const NodeId *a, const NodeId *aEnd, const NodeId *b, const NodeId *bEnd,
               std::vector<NodeId> &out)
{
    while (a != aEnd || b != bEnd) {
        NodeId v;
        if (b == bEnd || (a != aEnd && *a < *b))
            v = *a++;
        else if (a == aEnd || *b < *a)
            v = *b++;
        else {
            v = *a++;
            ++b;
        }
        out.push_back(v);
    }
}

BuddyGraph clusteredRange(const Parameters &p, NodeId first, NodeId last, const BuddyGraph::Progress &drawing)
{
    Households h;
    householdsFor(p.nodes, p.graphModel.degree, p.graphModel.clustering, &h);
    const BuddyGraph links(p.nodes, h.pairProb, p.seed, first, last, drawing);
    const NodeId from = links.first(), to = links.last();
    std::vector<std::uint64_t> offsets(to - from + 1, 0);
    std::vector<NodeId> lists;
    lists.reserve(links.entries() + static_cast<std::size_t>(to - from) * h.size);
    std::vector<NodeId> mates;
    for (NodeId u = from; u < to; ++u) {
        const auto home = h.around(u);
        mates.clear();
        for (NodeId v = home.first; v < home.second; ++v)
            if (v != u)
                mates.push_back(v);
        mergeInto(mates.data(), mates.data() + mates.size(), links.buddiesOf(u),
                  links.buddiesOf(u) + links.degree(u), lists);
        offsets[u - from + 1] = lists.size();
    }
    lists.shrink_to_fit();
    return BuddyGraph(p.nodes, from, to, std::move(offsets), std::move(lists));
}

// Miller and Hagberg's walk: row u's buddies v > u, each with probability
// min(1, w_u w_v / sum), found by geometric skips under the bound that the
// last weight seen sets (weights fall along the row) and thinned to the
// true probability. Row u draws from its own stream, so a row stopped early
// (at `stop`) made the same draws as far as it went.
// The weights are computed where they are needed: a table of them would be
// read at random, a cache miss a candidate.
template <typename Visit>
void walkRow(const ChungLuWeights &w, std::uint64_t base, NodeId u, NodeId stop, Visit visit)
{
    NodeId v = u + 1;
    if (v >= stop || w.sum <= 0)
        return;
    RandomStream s(streamKeyFromBase(base, u));
    const double share = w.at(u) / w.sum;
    double bound = std::min(1.0, share * w.at(v));
    while (v < stop && bound > 0) {
        if (bound < 1) {
            const double skip = std::floor(std::log(s.unitOpenBelow()) / std::log1p(-bound));
            if (skip >= static_cast<double>(stop - v))
                return;
            v += static_cast<NodeId>(skip);
        }
        const double q = std::min(1.0, share * w.at(v));
        if (s.unit() * bound < q)
            visit(u, v);
        bound = q;
        ++v;
    }
}

BuddyGraph chungLuRange(const Parameters &p, NodeId first, NodeId last, const BuddyGraph::Progress &drawing)
{
    const std::int64_t n = p.nodes < 0 ? 0 : p.nodes;
    const NodeId from = std::min(first, static_cast<NodeId>(n));
    const NodeId to = std::max(from, std::min(last, static_cast<NodeId>(n)));
    std::vector<std::uint64_t> offsets(to - from + 1, 0);
    if (n < 2 || from == to)
        return BuddyGraph(n, from, to, std::move(offsets), {});
    const ChungLuWeights w(n, p.buddyProb * static_cast<double>(n - 1), p.graphModel.exponent);
    const std::uint64_t base = streamBase(p.seed, ChungLuStream);
    const auto owns = [&](NodeId u) { return u >= from && u < to; };

    // Rows from `to` on pair only nodes beyond the range; rows before it need
    // only their buddies in it. One walk keeps the pairs that matter, row by
    // row (4 bytes a pair, less than the lists they become), and counts the
    // lists' lengths; the lists are then filled from them.
    constexpr NodeId Chunk = 1u << 16;
    std::vector<std::uint32_t> kept(to, 0);
    std::vector<NodeId> higher;
    if (drawing)
        drawing(0.0);
    for (NodeId u = 0; u < to; ++u) {
        walkRow(w, base, u, u < from ? to : static_cast<NodeId>(n), [&](NodeId, NodeId v) {
            const bool mine = owns(u), theirs = owns(v);
            if (!mine && !theirs)
                return;
            higher.push_back(v);
            ++kept[u];
        });
        if (drawing && (u + 1) % Chunk == 0)
            drawing(0.9 * static_cast<double>(u + 1) / to);
    }
    // The lists' lengths, counted apart from the walk: a count at random
    // among the nodes stalls the walk's chain of dependent draws.
    std::size_t at = 0;
    for (NodeId u = 0; u < to; ++u) {
        if (owns(u))
            offsets[u - from + 1] += kept[u];
        for (std::uint32_t k = 0; k < kept[u]; ++k) {
            const NodeId v = higher[at++];
            if (owns(v))
                ++offsets[v - from + 1];
        }
    }
    for (std::size_t i = 0; i + 1 < offsets.size(); ++i)
        offsets[i + 1] += offsets[i];
    std::vector<NodeId> lists(offsets.back());
    std::vector<std::uint64_t> cursor(offsets.begin(), offsets.end() - 1);
    // Row by row, each list fills in ascending order: the rows before a node
    // give it its lower buddies in turn, its own row its higher ones.
    at = 0;
    for (NodeId u = 0; u < to; ++u)
        for (std::uint32_t k = 0; k < kept[u]; ++k) {
            const NodeId v = higher[at++];
            if (owns(u))
                lists[cursor[u - from]++] = v;
            if (owns(v))
                lists[cursor[v - from]++] = u;
        }
    if (drawing)
        drawing(1.0);
    return BuddyGraph(n, from, to, std::move(offsets), std::move(lists));
}

} // namespace

std::string GraphModel::parse(const std::string &text)
{
    const std::vector<std::string> f = fields(text);
    GraphModel m;
    if (f[0] == "gnp" && f.size() == 1) {
        *this = m;
        return {};
    }
    if (f[0] == "chung-lu") {
        double gamma = 0;
        if (f.size() != 2 || !parseNumber(f[1], &gamma))
            return "'" + text + "' is not chung-lu:GAMMA";
        if (!(gamma > MinExponent && gamma <= MaxExponent))
            return "'" + text + "': GAMMA must be above 2 and at most 50";
        m.kind = ChungLu;
        m.exponent = gamma;
        *this = m;
        return {};
    }
    if (f[0] == "clustered") {
        double k = 0, t = 0;
        if (f.size() != 3 || !parseNumber(f[1], &k) || !parseNumber(f[2], &t))
            return "'" + text + "' is not clustered:K:T";
        if (!(k >= 0 && k <= MaxClusteredDegree))
            return "'" + text + "': the mean degree K must be from 0 to 100000";
        if (!(t >= 0 && t <= 1))
            return "'" + text + "': the clustering T must be from 0 to 1";
        m.kind = Clustered;
        m.degree = k;
        m.clustering = t;
        *this = m;
        return {};
    }
    return "'" + text + "' is not gnp, chung-lu:GAMMA or clustered:K:T";
}

std::string GraphModel::text() const
{
    switch (kind) {
    case ChungLu:
        return "chung-lu:" + report::exact(exponent);
    case Clustered:
        return "clustered:" + report::exact(degree) + ":" + report::exact(clustering);
    case Gnp:
        break;
    }
    return "gnp";
}

std::int64_t Households::start(std::int64_t j) const
{
    const std::int64_t at = j * static_cast<std::int64_t>(size)
                            + static_cast<std::int64_t>(std::floor(static_cast<double>(j) * larger));
    return std::min(at, nodes);
}

std::pair<NodeId, NodeId> Households::around(NodeId u) const
{
    std::int64_t j = static_cast<std::int64_t>(std::floor(static_cast<double>(u) / (size + larger)));
    while (j > 0 && start(j) > u)
        --j;
    while (start(j + 1) <= u)
        ++j;
    return {static_cast<NodeId>(start(j)), static_cast<NodeId>(start(j + 1))};
}

std::string householdsFor(std::int64_t n, double k, double t, Households *out)
{
    Households h;
    h.nodes = n < 0 ? 0 : n;
    const double nd = static_cast<double>(h.nodes);
    // The largest mean size whose household buddies alone stay within k
    // (and whose households fit in the network).
    double low = 1, high = std::max(1.0, std::min(k + 1, nd));
    if (mixFor(high, h.nodes, k, false).householdDegree > k) {
        for (int i = 0; i < 60; ++i) {
            const double mid = (low + high) / 2;
            (mixFor(mid, h.nodes, k, false).householdDegree <= k ? low : high) = mid;
        }
        high = low;
    }
    const Mix most = mixFor(high, h.nodes, k);
    if (t > most.clustering + 1e-9) {
        *out = h;
        return "a mean clustering of " + report::exact(t) + " is beyond the " + report::exact(most.clustering)
               + " that " + report::exact(static_cast<double>(h.nodes)) + " nodes of mean degree "
               + report::exact(k) + " can have";
    }
    low = 1;
    Mix m = mixFor(low, h.nodes, k);
    if (t > m.clustering) {
        for (int i = 0; i < 60; ++i) {
            const double mid = (low + high) / 2;
            (mixFor(mid, h.nodes, k).clustering < t ? low : high) = mid;
        }
        m = mixFor(high, h.nodes, k);
    }
    h.size = static_cast<std::uint32_t>(m.size);
    h.larger = m.larger;
    h.pairProb = m.pairProb;
    h.clustering = m.clustering;
    *out = h;
    return {};
}

ChungLuWeights::ChungLuWeights(std::int64_t n, double meanDegree, double exponent)
    : power(1 / (exponent - 1))
{
    if (n <= 0)
        return;
    const double a = power;
    const double nd = static_cast<double>(n);
    // The offset so that the largest weight is about sqrt(N K), where its
    // pairs with the other large ones reach probability 1: the ratio of the
    // first weight to the mean, by the integral of (x + u0)^-a over [0, N),
    // falls as u0 grows.
    const double ratio = meanDegree > 0 ? std::sqrt(nd / meanDegree) : 1;
    const auto firstOverMean = [&](double u0) {
        // (nd + u0)^(1-a) - u0^(1-a), without the cancellation of a large u0.
        const double integral = std::pow(u0, 1 - a) * std::expm1((1 - a) * std::log1p(nd / u0)) / (1 - a);
        return nd * std::pow(u0, -a) / integral;
    };
    double lo = -30, hi = 60; // log u0
    if (ratio <= 1 || firstOverMean(std::exp(hi)) >= ratio)
        lo = hi;
    else if (firstOverMean(std::exp(lo)) <= ratio)
        hi = lo;
    for (int i = 0; i < 200 && hi - lo > 1e-12; ++i) {
        const double mid = (lo + hi) / 2;
        (firstOverMean(std::exp(mid)) > ratio ? lo : hi) = mid;
    }
    offset = std::exp(hi);
    scale = 1;
    double raw = 0;
    for (std::int64_t i = 0; i < n; ++i)
        raw += at(static_cast<NodeId>(i));
    scale = meanDegree * nd / raw;
    sum = meanDegree * nd;
}

BuddyGraph drawBuddies(const Parameters &p, NodeId first, NodeId last, const BuddyGraph::Progress &drawing)
{
    if (p.graph)
        return BuddyGraph(*p.graph, first, last);
    switch (p.graphModel.kind) {
    case GraphModel::ChungLu:
        return chungLuRange(p, first, last, drawing);
    case GraphModel::Clustered:
        return clusteredRange(p, first, last, drawing);
    case GraphModel::Gnp:
        break;
    }
    return BuddyGraph(p.nodes, p.buddyProb, p.seed, first, last, drawing);
}

} // namespace presence
