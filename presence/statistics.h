#pragma once

#include "parameters.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace presence {

// Notification delays in a log-linear histogram: exact below 256 ns, then 128
// buckets per power of two (each under 0.8 % of its lower bound wide).
// Percentiles are interpolated within their bucket, as if its delays were
// spread evenly across it, and kept within the smallest and largest delay
// seen: never more than one bucket's width (under 0.8 %) from the exact
// order statistic, far less where the delays are spread smoothly, and exact
// for a single delay value or below 256 ns. Histograms add, so partitions'
// delays merge into the same figures as one partition's.
class DelayHistogram
{
public:
    static constexpr int SubBits = 7;
    static constexpr int Buckets = (64 - SubBits) << SubBits; // every non-negative 64-bit delay

    void add(Nanos delay)
    {
        ++counts[bucketOf(static_cast<std::uint64_t>(delay))];
        ++total;
        if (delay < minimum)
            minimum = delay;
        if (delay > maximum)
            maximum = delay;
    }
    void merge(const DelayHistogram &other);
    void clear();

    // The delay below which the share q of the delays lie, 0 when empty.
    Nanos percentile(double q) const;
    std::uint64_t count() const { return total; }
    Nanos smallest() const { return maximum < 0 ? 0 : minimum; }
    Nanos largest() const { return maximum < 0 ? 0 : maximum; }

    // The buckets one by one and the histogram made of them, so that
    // histograms held by other processes can be added too.
    const std::array<std::uint64_t, Buckets> &bucketCounts() const { return counts; }
    static DelayHistogram fromBuckets(const std::uint64_t *buckets, Nanos smallest, Nanos largest);

    static int bucketOf(std::uint64_t v)
    {
        if (v < (2u << SubBits))
            return static_cast<int>(v);
        const int top = 63 - __builtin_clzll(v); // >= SubBits + 1
        const int shift = top - SubBits;
        return static_cast<int>((static_cast<std::uint64_t>(shift) << SubBits) + (v >> shift));
    }
    static Nanos lowerBound(int bucket);
    // The lower bound of the next bucket: the first delay not in this one.
    static Nanos upperBound(int bucket);

private:
    std::array<std::uint64_t, Buckets> counts{};
    std::uint64_t total = 0;
    Nanos minimum = INT64_MAX;
    Nanos maximum = -1;
    // Only the buckets between those of minimum and maximum can be non-zero.
    int lowBucket() const { return bucketOf(static_cast<std::uint64_t>(minimum)); }
    int highBucket() const { return bucketOf(static_cast<std::uint64_t>(maximum)); }
};

// What happened in one second of simulated time, in sums only, so that the
// figures of several partitions add up to those of the whole network.
struct SecondCounts {
    std::uint64_t switches = 0;
    std::uint64_t sent = 0;
    std::uint64_t delivered = 0;
    std::uint64_t dropped = 0;
    std::uint64_t delaySum = 0; // ns, over the delivered messages
    // At the second's end:
    std::uint64_t online = 0;
    std::uint64_t staleViews = 0; // (node, buddy) pairs whose view is not the node's state
    std::uint64_t views = 0;      // all (node, buddy) pairs
    std::uint64_t inFlight = 0;
    DelayHistogram delays;

    void merge(const SecondCounts &other);
    void clearFlows(); // everything but the end-of-second figures
};

struct DelaySummary {
    double mean = 0, p50 = 0, p95 = 0, p99 = 0; // ms
};

// The figures of the servers, fan-out and mitigations (LoadSimulation), for a
// second or a whole run; only runs of that model have them.
struct LoadFigures {
    std::uint64_t notify = 0, probe = 0, probeReply = 0; // messages sent, by kind
    std::uint64_t updates = 0;                           // times a node told its buddies its state
    std::uint64_t overloadDropped = 0;                   // refused by a full queue
    std::uint64_t rateDeferred = 0;                      // held back by the rate limit
    std::uint64_t batches = 0;                           // messages between servers that carried a batch
    double waitMs = 0, serviceMs = 0, linkMs = 0;        // means over the delivered: waiting, service, travel
    double utilisationMean = 0, utilisationMax = 0;      // busy share of a server, mean and busiest
    double queueMean = 0;           // messages at a server, the one served included, time-averaged
    std::uint64_t queueMax = 0;     // the most at one server at once
    std::uint64_t peakArrivals = 0; // the most arrivals at one server within 100 ms
    DelaySummary stale;             // how long views that became current again had been stale
};

// One printed row: a second, or (in a Summary) the whole run.
struct SecondRow {
    std::int64_t second = 0; // 1 for the first second
    std::uint64_t online = 0;
    std::uint64_t switches = 0;
    std::uint64_t sent = 0;
    std::uint64_t delivered = 0;
    std::uint64_t dropped = 0;
    double ratePerMinute = 0; // delivered per minute since the start
    DelaySummary delay;
    double staleShare = 0;
    std::optional<LoadFigures> load;
};

DelaySummary summarise(const DelayHistogram &h, std::uint64_t count, std::uint64_t sum);

// What a scenario's events did to the run (--scenario only).
struct ScenarioFigures {
    std::uint64_t peakSent = 0;  // the most messages sent in one second
    std::int64_t peakSecond = 0; // that second's row, the first of equals
    // From the first outage or wave until the stale share is back within
    // 10 % of its level just before it, at a second's end once that event's
    // window has passed (its end for an outage: back + window); -1 when
    // that is not within the run.
    double recoverySeconds = -1;
};

// The quantile q (0 < q < 1) of Student's t distribution with `df` degrees
// of freedom (df > 0).
double studentQuantile(double q, double df);

// Half the width of the 95 % confidence interval of the mean of n values
// whose sample standard deviation is sd: t(0.975, n - 1) sd / sqrt(n); 0
// for fewer than two values.
double confidenceHalfWidth(double sd, std::size_t n);

struct Summary {
    std::uint64_t seed = 0;
    std::int64_t nodes = 0;
    std::uint64_t edges = 0;
    double meanDegree = 0;
    double dropRate = 0;
    std::int64_t seconds = 0;
    std::int64_t warmup = 0; // seconds run before the counted ones
    std::uint64_t switches = 0;
    std::uint64_t sent = 0;
    std::uint64_t delivered = 0;
    std::uint64_t dropped = 0;
    std::uint64_t inFlight = 0; // sent but not yet arrived when the run ends
    double ratePerMinute = 0;
    DelaySummary delay;
    double staleShare = 0; // mean of the seconds' shares
    double wallSeconds = 0;
    double eventsPerSecond = 0; // switches and messages handled per second of wall time
    std::optional<LoadFigures> load;
    std::optional<ScenarioFigures> scenario;
    // The network's shape, reported for a network read from a file and for
    // one drawn by a model named; the pair lines dropped for a file's only.
    bool shapeShown = false;
    bool linesShown = false;
    std::uint64_t duplicates = 0, selfLoops = 0; // pair lines dropped
    double degreeVariance = 0;
    std::uint32_t degreeMax = 0;
    double clustering = 0;
};

// Turns the merged counts of each second into rows and keeps the run's totals.
class RunTally
{
public:
    // The row's rate divides the deliveries since the start by
    // `elapsedSeconds`, the row's second unless given (the window's wall clock).
    SecondRow close(const SecondCounts &counts, double elapsedSeconds = 0,
                    const std::optional<LoadFigures> &load = std::nullopt);
    Summary summary(const Parameters &p, std::uint64_t edges, double wallSeconds) const;
    const std::vector<SecondRow> &rows() const { return history; }
    std::uint64_t totalDropped() const { return dropped; }
    std::uint64_t totalDelivered() const { return delivered; }

private:
    std::vector<SecondRow> history;
    DelayHistogram allDelays;
    std::uint64_t switches = 0, sent = 0, delivered = 0, dropped = 0, delaySum = 0, inFlight = 0;
    double staleShareSum = 0;
};

} // namespace presence
