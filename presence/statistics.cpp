/*
 * Condenses message delays and per-second counts into the figures of rows and summaries. Delays
 * are sorted into the buckets of a DelayHistogram, and partitions' histograms are added bucket by
 * bucket before percentiles are read from them. RunTally::close() turns one second's merged counts
 * into a row and adds them to the run's totals, from which summary() works at the end; the run's
 * percentiles thus come from all delays, not from averages of the rows. The last part finds
 * quantiles of Student's t by bisection, for confidence intervals.
 */
#include "statistics.h"

#include "edgelist.h"

#include <algorithm>
#include <cmath>

namespace presence {

void DelayHistogram::merge(const DelayHistogram &other)
{
    // Needed for more than speed: an empty histogram has maximum -1, whose bucket number as an
    // unsigned value lies past the end of the array.
    if (other.total == 0)
        return;
    for (int i = other.lowBucket(), high = other.highBucket(); i <= high; ++i)
        counts[i] += other.counts[i];
    total += other.total;
    if (other.minimum < minimum)
        minimum = other.minimum;
    if (other.maximum > maximum)
        maximum = other.maximum;
}

// `smallest` and `largest` must enclose all non-zero buckets, since merge(), clear() and
// percentile() walk only between them. For an empty histogram they are ignored and the starting
// values stay, so that the next add() sets both.
DelayHistogram DelayHistogram::fromBuckets(const std::uint64_t *buckets, Nanos smallest, Nanos largest)
{
    DelayHistogram h;
    for (int i = 0; i < Buckets; ++i) {
        h.counts[i] = buckets[i];
        h.total += buckets[i];
    }
    if (h.total != 0) {
        h.minimum = smallest;
        h.maximum = largest;
    }
    return h;
}

void DelayHistogram::clear()
{
    if (total == 0)
        return;
    // Visits only buckets that can be non-zero, so the bounds are reset after the loop, not
    // before.
    for (int i = lowBucket(), high = highBucket(); i <= high; ++i)
        counts[i] = 0;
    total = 0;
    minimum = INT64_MAX;
    maximum = -1;
}

Nanos DelayHistogram::lowerBound(int bucket)
{
    if (bucket < (2 << SubBits))
        return bucket;
    // Undoes bucketOf(): above the exact range v >> shift lies in 128 to 255, which adds one to
    // the bucket's upper bits. Bucket 300 gives shift 2 - 1 = 1, mantissa 300 - 128 = 172 and
    // lower bound 344; the delays 344 and 345 both map to 300.
    const int shift = (bucket >> SubBits) - 1;
    const std::uint64_t mantissa =
        static_cast<std::uint64_t>(bucket) - (static_cast<std::uint64_t>(shift) << SubBits);
    return static_cast<Nanos>(mantissa << shift);
}

Nanos DelayHistogram::upperBound(int bucket)
{
    // The last bucket ends at 2^64, past any delay.
    return bucket + 1 < Buckets ? lowerBound(bucket + 1) : INT64_MAX;
}

Nanos DelayHistogram::percentile(double q) const
{
    const std::uint64_t n = total;
    if (n == 0)
        return 0;
    // The delay of rank r, the smallest with at least q of all delays at or
    // below it: the bucket that holds it, then the place its rank takes among
    // the bucket's c delays, spread evenly over the bucket's width w (the
    // k-th at lower bound + (k - 1/2) w / c). Exact where w is 1.
    std::uint64_t rank = static_cast<std::uint64_t>(std::ceil(q * static_cast<double>(n)));
    // Keeps q = 0, and rounding near q = 1, within the ranks 1 to n.
    if (rank < 1)
        rank = 1;
    if (rank > n)
        rank = n;
    std::uint64_t seen = 0;
    for (int i = lowBucket(), high = highBucket(); i <= high; ++i) {
        if (seen + counts[i] < rank) {
            seen += counts[i];
            continue;
        }
        // The first and last buckets end at the smallest and largest delay.
        const Nanos from = std::max(lowerBound(i), minimum);
        // The end is exclusive, hence maximum + 1. Three delays of 1000 leave the range 1000 to
        // 1001, and each rank truncates to 1000.
        const Nanos to = std::min(upperBound(i), maximum + 1);
        const double k = static_cast<double>(rank - seen);
        // For a bucket from 1024 to 1032 holding 4 delays, its third is placed at 1024 + 2.5 * 8 /
        // 4 = 1029.
        const double v = static_cast<double>(from)
                         + (k - 0.5) * static_cast<double>(to - from) / static_cast<double>(counts[i]);
        return std::min(static_cast<Nanos>(v), maximum);
    }
    return maximum;
}

// Meant for partitions in the same second. Adding different seconds would also add up `online`,
// `views` and the other end-of-second figures, which are states and not flows.
void SecondCounts::merge(const SecondCounts &o)
{
    switches += o.switches;
    sent += o.sent;
    delivered += o.delivered;
    dropped += o.dropped;
    delaySum += o.delaySum;
    online += o.online;
    staleViews += o.staleViews;
    views += o.views;
    inFlight += o.inFlight;
    delays.merge(o.delays);
}

void SecondCounts::clearFlows()
{
    switches = sent = delivered = dropped = delaySum = 0;
    delays.clear();
}

DelaySummary summarise(const DelayHistogram &h, std::uint64_t count, std::uint64_t sum)
{
    DelaySummary d;
    if (count == 0)
        return d;
    const double ms = static_cast<double>(Millisecond);
    // The mean is exact, from the sum; the percentiles carry the histogram's bucket error. `count`
    // and `sum` must describe the same delays as `h`.
    d.mean = static_cast<double>(sum) / static_cast<double>(count) / ms;
    d.p50 = static_cast<double>(h.percentile(0.50)) / ms;
    d.p95 = static_cast<double>(h.percentile(0.95)) / ms;
    d.p99 = static_cast<double>(h.percentile(0.99)) / ms;
    return d;
}

SecondRow RunTally::close(const SecondCounts &c, double elapsedSeconds,
                          const std::optional<LoadFigures> &load)
{
    SecondRow row;
    row.load = load;
    // Read before the row is pushed, so the first row is 1.
    row.second = static_cast<std::int64_t>(history.size()) + 1;
    row.online = c.online;
    row.switches = c.switches;
    row.sent = c.sent;
    row.delivered = c.delivered;
    row.dropped = c.dropped;
    row.delay = summarise(c.delays, c.delivered, c.delaySum);
    row.staleShare = c.views ? static_cast<double>(c.staleViews) / static_cast<double>(c.views) : 0.0;

    switches += c.switches;
    sent += c.sent;
    delivered += c.delivered;
    dropped += c.dropped;
    delaySum += c.delaySum;
    // Replaced, not added: messages under way at one second's end may still be so at the next.
    inFlight = c.inFlight;
    staleShareSum += row.staleShare;
    allDelays.merge(c.delays);
    const double elapsed = elapsedSeconds > 0 ? elapsedSeconds : static_cast<double>(row.second);
    // Uses the total that already includes this second: 50 deliveries in second 1 and 70 in second
    // 2 make 120 * 60 / 2 = 3600 in row 2.
    row.ratePerMinute = static_cast<double>(delivered) * 60.0 / elapsed;
    history.push_back(row);
    return row;
}

Summary RunTally::summary(const Parameters &p, std::uint64_t edges, double wallSeconds) const
{
    Summary s;
    s.seed = p.seed;
    s.nodes = p.nodes;
    s.edges = edges;
    // Each edge counts at both its ends: 25 edges among 10 nodes make a mean degree of 5.
    s.meanDegree = p.nodes > 0 ? 2.0 * static_cast<double>(edges) / static_cast<double>(p.nodes) : 0.0;
    s.dropRate = p.dropRate;
    s.seconds = static_cast<std::int64_t>(history.size());
    s.warmup = p.warmup;
    s.switches = switches;
    s.sent = sent;
    s.delivered = delivered;
    s.dropped = dropped;
    s.inFlight = inFlight;
    s.ratePerMinute =
        s.seconds ? static_cast<double>(delivered) * 60.0 / static_cast<double>(s.seconds) : 0.0;
    s.delay = summarise(allDelays, delivered, delaySum);
    // Every second weighs the same, whatever its number of views.
    s.staleShare = s.seconds ? staleShareSum / static_cast<double>(s.seconds) : 0.0;
    s.wallSeconds = wallSeconds;
    s.eventsPerSecond = wallSeconds > 0 ? static_cast<double>(switches + sent) / wallSeconds : 0.0;
    if (p.graph) {
        s.shapeShown = true;
        s.linesShown = true;
        s.duplicates = p.graph->duplicates;
        s.selfLoops = p.graph->selfLoops;
        s.degreeVariance = p.graph->shape.degreeVariance;
        s.degreeMax = p.graph->shape.degreeMax;
        s.clustering = p.graph->shape.clustering;
    }
    return s;
}

namespace {

// The regularised incomplete beta function I_x(a, b), by its continued
// fraction (modified Lentz), taken on the side where it converges fast.
double incompleteBeta(double x, double a, double b)
{
    if (x <= 0)
        return 0;
    if (x >= 1)
        return 1;
    // Taken through logarithms because the gamma function itself overflows for large arguments.
    const double front =
        std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
    // Uses I_x(a, b) = 1 - I_(1-x)(b, a). The swapped call falls below its own threshold, so it
    // goes on to the fraction instead of swapping back.
    if (x > (a + 1) / (a + b + 2))
        return 1 - incompleteBeta(1 - x, b, a);
    constexpr double Tiny = 1e-300;
    double c = 1, d = 1 - (a + b) * x / (a + 1);
    // Tiny stands in for a vanishing denominator, which would otherwise end in a division by zero.
    d = 1 / (std::fabs(d) < Tiny ? Tiny : d);
    double f = d;
    for (int m = 1; m <= 500; ++m) {
        // Each m supplies two terms of the fraction, the even one and then the odd; both go
        // through the same update.
        for (const double num : {m * (b - m) * x / ((a + 2 * m - 1) * (a + 2 * m)),
                                 -(a + m) * (a + b + m) * x / ((a + 2 * m) * (a + 2 * m + 1))}) {
            d = 1 + num * d;
            d = 1 / (std::fabs(d) < Tiny ? Tiny : d);
            c = 1 + num / c;
            c = std::fabs(c) < Tiny ? Tiny : c;
            f *= c * d;
        }
        if (std::fabs(c * d - 1) < 1e-15)
            break;
    }
    return front * f / a;
}

// P(T <= t) for Student's t with df degrees of freedom.
double studentCdf(double t, double df)
{
    // The probability beyond |t| on one side. At t = 0 the argument is 1 and the tail 0.5, so the
    // two branches meet.
    const double tail = 0.5 * incompleteBeta(df / (df + t * t), df / 2, 0.5);
    return t >= 0 ? 1 - tail : tail;
}

} // namespace

double studentQuantile(double q, double df)
{
    // The distribution function rises steadily: halve the bracket.
    double lo = -1e6, hi = 1e6;
    // The tolerance is relative for large values and absolute below 1. Halving 2e6 down to 1e-12
    // takes about 61 steps; the limit of 200 ends the loop if rounding stops the bracket from
    // shrinking.
    for (int i = 0; i < 200 && hi - lo > 1e-12 * std::max(1.0, std::fabs(hi)); ++i) {
        const double mid = (lo + hi) / 2;
        (studentCdf(mid, df) < q ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

double confidenceHalfWidth(double sd, std::size_t n)
{
    // One value leaves 0 degrees of freedom, for which the quantile is not defined.
    if (n < 2)
        return 0;
    const double count = static_cast<double>(n);
    // 0.975 leaves 2.5 % in each tail. For n = 4 and sd = 2 the quantile with 3 degrees of freedom
    // is about 3.18, and so is the half width: 3.18 * 2 / 2.
    return studentQuantile(0.975, count - 1) * sd / std::sqrt(count);
}

} // namespace presence
