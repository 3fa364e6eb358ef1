/*
 * Turns option texts into the parameters of a simulated presence network, refuses those that
 * cannot be run, and draws the random delays the run uses. Times are parsed into whole
 * nanoseconds; Latency and ServiceTime share a set of templates for parsing, printing, averaging
 * and drawing, with Erlang handled apart. check() goes through the ranges first, then the load
 * model, the scenario and the graph model. It ends by comparing the memory estimate of
 * footprintOf() with a MemoryRoom, which memoryRoom() fills from the system. The estimate divides
 * by means and rates, so it relies on the range checks before it.
 */
#include "parameters.h"

#include "edgelist.h"
#include "randomstream.h"
#include "report.h"
#include "scenario.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

namespace presence {

// The character filter runs before strtod and keeps out what strtod would accept by itself:
// leading blanks, hex, "inf" and "nan". Texts such as "1-2" pass the filter but fail the test that
// strtod stopped at the very end. *out is written on success alone.
bool parseNumber(const std::string &text, double *out)
{
    if (text.empty() || text.size() > 40)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+'))
            return false;
    char *end = nullptr;
    // strtod reports range errors through errno and does not clear it on success, so a value left
    // by an earlier call would look like a failure.
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // ERANGE below the smallest normal double is a number all the same,
    // rounded towards 0; above the largest it is not.
    const bool underflow = errno == ERANGE && std::fabs(v) <= DBL_MIN;
    // "1e400" gives infinity with ERANGE and is refused; "1e-400" gives ERANGE with a value near 0
    // and is accepted.
    if ((errno != 0 && !underflow) || end != text.c_str() + text.size() || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

// With a unit of 1e6, "0.5" becomes 500000. Signs and exponents are refused, so "1e3" fails
// although parseNumber() takes it, and a value that underflows fails here too, since any errno
// counts.
bool parseDuration(const std::string &text, double unit, Nanos *out)
{
    if (text.empty() || text.size() > 30)
        return false;
    const char *begin = text.c_str();
    char *end = nullptr;
    errno = 0;
    const double ms = std::strtod(begin, &end);
    // The bound of 1e18 is tested on the double, before llround, because the result must fit in 64
    // signed bits (about 9.22e18). Comparing the end pointer also refuses a lone ".", for which
    // strtod converts nothing.
    if (errno != 0 || end != begin + text.size() || !std::isfinite(ms) || ms < 0 || ms * unit > 1e18)
        return false;
    // strtod also takes "inf", hex and leading blanks; only plain decimals here.
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || c == '.'))
            return false;
    *out = static_cast<Nanos>(std::llround(ms * unit));
    return true;
}

// 4000000000 ns in a unit of 1e6 prints as "4000.000000", loses its zeros to become "4000.", then
// its point to become "4000". In milliseconds the six decimals reach down to a single nanosecond.
std::string durationText(Nanos ns, double unit)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.6f", static_cast<double>(ns) / unit);
    std::string s = buf;
    // The decimal point stops this loop, so the zeros of the whole part survive and the string is
    // never emptied: 0 ends as "0".
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

std::string millisText(Nanos ns)
{
    return durationText(ns, 1e6);
}

// Scales the percentage to the 64-bit range: 50 gives 2^63, half of all values. 100 and above are
// handled first because 2^64 itself does not fit in the result, and converting it would be
// undefined.
std::uint64_t dropThreshold(double percent)
{
    if (percent >= 100.0)
        return UINT64_MAX;
    if (percent > 0.0)
        return static_cast<std::uint64_t>(percent / 100.0 * 0x1p64);
    return 0;
}

namespace {

// Sizes below 1 GiB are rounded to whole MiB, larger ones keep one decimal; used in the wording of
// the memory refusals in check().
std::string amount(double bytes)
{
    char buf[40];
    if (bytes < 1024.0 * 1024.0 * 1024.0)
        std::snprintf(buf, sizeof buf, "%.0f MiB", bytes / (1024.0 * 1024.0));
    else
        std::snprintf(buf, sizeof buf, "%.1f GiB", bytes / (1024.0 * 1024.0 * 1024.0));
    return buf;
}

} // namespace

namespace {

// The forms a latency and a service time share, in `unit` ns: "const:V",
// "uniform:A:B" (A <= B) and "exp:MEAN" (MEAN > 0). False, and *out left
// alone, for anything else.
template <typename Spread> bool parseSpread(const std::string &text, double unit, Spread *out)
{
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string kindText = text.substr(0, colon);
    const std::string rest = text.substr(colon + 1);
    // Works on a copy, so a failure halfway leaves *out untouched and fields not set here, such as
    // the stages of a ServiceTime, carry over.
    Spread l = *out;
    if (kindText == "const") {
        l.kind = Spread::Constant;
        if (!parseDuration(rest, unit, &l.low))
            return false;
        l.high = l.low;
        l.mean = 0;
    } else if (kindText == "uniform") {
        l.kind = Spread::Uniform;
        // A third number, as in "uniform:1:2:3", is refused by parseDuration(), which sees "2:3"
        // and accepts no colon.
        const auto second = rest.find(':');
        if (second == std::string::npos || !parseDuration(rest.substr(0, second), unit, &l.low)
            || !parseDuration(rest.substr(second + 1), unit, &l.high) || l.low > l.high)
            return false;
        l.mean = 0;
    } else if (kindText == "exp") {
        l.kind = Spread::Exponential;
        // The mean is tested after rounding to nanoseconds, so a positive text too small to reach
        // 1 ns is refused as well.
        if (!parseDuration(rest, unit, &l.mean) || l.mean <= 0)
            return false;
        l.low = l.high = 0;
    } else {
        return false;
    }
    *out = l;
    return true;
}

// Writes the forms parseSpread() reads, in the same unit. Every kind other than Constant and
// Uniform comes out as "exp:", so ServiceTime::text() must deal with Erlang before calling this.
template <typename Spread> std::string spreadText(const Spread &l, double unit)
{
    switch (l.kind) {
    case Spread::Constant:
        return "const:" + durationText(l.low, unit);
    case Spread::Uniform:
        return "uniform:" + durationText(l.low, unit) + ":" + durationText(l.high, unit);
    default:
        break;
    }
    return "exp:" + durationText(l.mean, unit);
}

// The bounds are converted to double before they are added, so the sum cannot overflow 64 bits.
// The default branch also serves Erlang, whose mean is that of the whole sum and not of one stage.
template <typename Spread> double spreadMean(const Spread &l)
{
    switch (l.kind) {
    case Spread::Constant:
        return static_cast<double>(l.low);
    case Spread::Uniform:
        return (static_cast<double>(l.low) + static_cast<double>(l.high)) / 2.0;
    default:
        break;
    }
    return static_cast<double>(l.mean);
}

// One draw of the shared forms (none drawn for a constant).
template <typename Spread> Nanos drawSpread(const Spread &l, RandomStream &s)
{
    switch (l.kind) {
    case Spread::Constant:
        return l.low;
    case Spread::Uniform:
        if (l.high <= l.low)
            return l.low;
        return l.low + static_cast<Nanos>(s.below(static_cast<std::uint64_t>(l.high - l.low)));
    default:
        break;
    }
    // Inverse of the exponential distribution: a uniform of 0.5 gives about 0.693 times the mean.
    // The uniform must stay above 0, where the logarithm would be infinite.
    const double d = -static_cast<double>(l.mean) * std::log(s.unitOpenBelow());
    // Capped at about eleven days, far past any run's end.
    return d < 1e15 ? static_cast<Nanos>(d) : static_cast<Nanos>(1e15);
}

} // namespace

bool Latency::parse(const std::string &text)
{
    Latency l;
    if (!parseSpread(text, 1e6, &l))
        return false;
    *this = l;
    return true;
}

std::string Latency::text() const
{
    return spreadText(*this, 1e6);
}

double Latency::meanNanos() const
{
    return spreadMean(*this);
}

Nanos Latency::draw(RandomStream &s) const
{
    return drawSpread(*this, s);
}

// "erlang:4:200" gives 4 stages and a mean of 200000 ns for their sum. Parsing goes into a fresh
// ServiceTime, so a earlier Erlang's stage count does not linger when another form replaces it.
bool ServiceTime::parse(const std::string &text)
{
    constexpr double Micro = 1e3;
    // rfind with position 0 can match at the start of the text alone, which makes it a prefix
    // test; the prefix is 7 characters long, as cut off below.
    if (text.rfind("erlang:", 0) != 0) {
        // The other forms read like a latency, in microseconds.
        ServiceTime t;
        if (!parseSpread(text, Micro, &t))
            return false;
        *this = t;
        return true;
    }
    const std::string rest = text.substr(7);
    const auto second = rest.find(':');
    // Without a second colon this takes the whole rest, and the test that follows refuses it.
    const std::string k = rest.substr(0, second);
    // At most four digits reach atoi, so it cannot overflow; the range of 1 to 1000 is tested
    // after the conversion.
    if (second == std::string::npos || k.empty() || k.size() > 4
        || k.find_first_not_of("0123456789") != std::string::npos)
        return false;
    ServiceTime t;
    t.kind = Erlang;
    t.stages = std::atoi(k.c_str());
    if (t.stages < 1 || t.stages > 1000 || !parseDuration(rest.substr(second + 1), Micro, &t.mean)
        || t.mean <= 0)
        return false;
    *this = t;
    return true;
}

std::string ServiceTime::text() const
{
    if (kind != Erlang)
        return spreadText(*this, 1e3);
    return "erlang:" + std::to_string(stages) + ":" + durationText(mean, 1e3);
}

double ServiceTime::meanNanos() const
{
    return spreadMean(*this);
}

// Takes one uniform per stage, so K draws for each service time, where the shared forms take at
// most one.
Nanos ServiceTime::draw(RandomStream &s) const
{
    if (kind != Erlang)
        return drawSpread(*this, s);
    // K stages of mean MEAN / K each: minus the logarithm of the product of
    // K uniforms, the product taken afresh before it could underflow.
    const int k = stages;
    double sum = 0, product = 1;
    for (int i = 0; i < k; ++i) {
        product *= s.unitOpenBelow();
        // Folding the product into the sum at 1e-280 leaves some 28 decades above the smallest
        // normal double for the next factor, and needs far fewer logarithms than one per stage.
        if (product < 1e-280) {
            sum -= std::log(product);
            product = 1;
        }
    }
    sum -= std::log(product);
    // For 4 stages and a mean of 200000 ns, each unit of the sum is worth 50000 ns.
    const double d = static_cast<double>(mean) / k * sum;
    return d < 1e15 ? static_cast<Nanos>(d) : static_cast<Nanos>(1e15);
}

// Equal bounds give a fixed delay and take no draw; otherwise the width of the range goes to
// below(), which therefore never receives 0.
Nanos Parameters::drawSwitchDelay(RandomStream &s) const
{
    if (switchHigh <= switchLow)
        return switchLow;
    return switchLow + static_cast<Nanos>(s.below(static_cast<std::uint64_t>(switchHigh - switchLow)));
}

// The time to a node's next switch seen from a moment at random in a long
// run: the residual life of its switching, of density (1 - F(x)) / mean for
// delays of distribution F. For F uniform in [A, B): x uniform in [0, A) with
// probability A / mean, else B - (B - A) sqrt(1 - w), w uniform, from the
// inverse of that density's distribution function with one draw.
Nanos Parameters::drawFirstSwitch(RandomStream &s) const
{
    const double a = static_cast<double>(switchLow);
    const double b = static_cast<double>(switchHigh);
    const double mean = (a + b) / 2.0;
    // One draw chooses the branch and the place within it. With A = 2 and B = 6 the mean is 4: x =
    // 1 is returned as it is, while x = 3 gives 6 - 4 sqrt(0.5), about 3.17.
    const double x = s.unit() * mean;
    const double r = x < a ? x : b - (b - a) * std::sqrt(1.0 - (x - a) / (mean - a));
    const Nanos n = static_cast<Nanos>(r);
    // Rounding in the square root could land on B itself, which lies outside the half-open range,
    // so the result is held at B - 1.
    return n < switchHigh ? n : switchHigh - 1;
}

// A degree of 10 among 101 nodes gives 0.1. Fewer than two nodes have no pairs, and returning
// early avoids dividing by n - 1 = 0.
double Parameters::probabilityForDegree(double degree, std::int64_t n)
{
    if (n < 2 || degree <= 0)
        return 0.0;
    const double p = degree / static_cast<double>(n - 1);
    return p > 1.0 ? 1.0 : p;
}

// An imported graph has its exact count. Otherwise each pair has two ends, hence the halving: the
// defaults, 100 nodes at 0.5, give 2475 pairs.
double Parameters::expectedPairs() const
{
    if (graph)
        return static_cast<double>(graph->edgeCount());
    const double n = static_cast<double>(nodes);
    if (graphModel.kind == GraphModel::Clustered)
        return graphModel.degree * n / 2.0;
    return buddyProb * n * (n - 1) / 2.0;
}

namespace {

// The parts of a run's memory, each driven by its own options.
struct Footprint {
    double nodes = 0, pairs = 0, inFlight = 0, rows = 0;
    double queued = 0; // messages piling up at servers offered more than they serve

    // Each part is in bytes, and the sum is what check() compares with the room.
    double total() const { return nodes + pairs + inFlight + rows + queued; }
    // The option to change for a smaller run.
    const char *driver() const
    {
        // The tests run from queued down to nodes, and each may leave out the parts already ruled
        // out: when queued is not the largest, one of the others is. Ties go to the earlier test.
        if (queued >= nodes && queued >= pairs && queued >= inFlight && queued >= rows)
            return "--service-us/--queue-limit";
        if (rows >= nodes && rows >= pairs && rows >= inFlight)
            return "--seconds";
        if (inFlight >= nodes && inFlight >= pairs)
            return "--switch-ms/--latency";
        return pairs >= nodes ? "--nodes/--degree" : "--nodes";
    }
};

// Expects parameters whose ranges check() has passed. The load model's figures are added on top of
// the plain ones, except for messages in flight, whose size is replaced.
Footprint footprintOf(const Parameters &p)
{
    Footprint f;
    const double pairs = p.expectedPairs();
    f.nodes = footprint::PerNode * static_cast<double>(p.nodes);
    f.pairs = footprint::PerPair * pairs;
    // Messages cross a boundary while they travel: the sending rate times the
    // mean travel time, or times the whole run when they travel longer.
    const double meanSwitch = (static_cast<double>(p.switchLow) + static_cast<double>(p.switchHigh)) / 2.0;
    // Each switch tells every buddy, and the pairs count twice, once from each end. With 2475
    // pairs and a mean switch of 2 s this is about 2475 messages a second; at a mean travel of
    // 27.5 ms some 68 are under way at once.
    const double sentPerNano = meanSwitch > 0 ? 2.0 * pairs / meanSwitch : 0.0;
    const double travel =
        std::min(p.latency.meanNanos(), static_cast<double>(p.seconds) * static_cast<double>(Second));
    f.inFlight = footprint::PerInFlight * sentPerNano * travel * (1.0 - p.dropRate / 100.0);
    f.rows = footprint::PerSecond * static_cast<double>(p.seconds);
    if (p.scenario)
        f.nodes += (p.load.active() ? footprint::ScenarioLoadPerNode : footprint::ScenarioPerNode)
                   * static_cast<double>(p.nodes);
    if (p.drawnShape && !p.graph) {
        f.nodes += footprint::ShapePerNode * static_cast<double>(p.nodes);
        f.pairs += footprint::ShapePerPair * pairs;
    }
    if (p.load.active()) {
        // The load model keeps more per node and per view (the time each
        // view went stale), and a message is an event and a record.
        f.nodes += footprint::LoadPerNode * static_cast<double>(p.nodes);
        f.pairs += footprint::LoadPerPair * pairs;
        if (p.load.fanout == LoadModel::FanoutOnline)
            f.pairs += footprint::ProbePerPair * pairs;
        // Rescales the bytes already computed from the plain size per message to the load model's,
        // 32 to 96, which keeps the count of messages.
        f.inFlight *= footprint::LoadPerInFlight / footprint::PerInFlight;
        // Servers offered more than they serve keep the excess queued when
        // nothing bounds their queues.
        const double service = p.load.service.meanNanos();
        if (p.load.servers > 0 && p.load.queueLimit == 0 && service > 0) {
            // Each message passes up to two servers; online fan-out sends
            // half the notifications, as many probes and their replies.
            const double kinds = p.load.fanout == LoadModel::FanoutOnline ? 1.5 : 1.0;
            const double offered = sentPerNano * 2.0 * kinds;
            // Messages handled per nanosecond by all servers together: 10 servers at 50000 ns each
            // give 0.0002, or 200000 a second. The excess of offered over served grows over the
            // warmup too, so both spans count below.
            const double served = static_cast<double>(p.load.servers) / service;
            if (offered > served)
                f.queued = footprint::LoadPerInFlight * (offered - served)
                           * static_cast<double>(p.seconds + p.warmup) * static_cast<double>(Second);
        }
    }
    return f;
}

// What the machine has available to new allocations, -1 when unknown.
double availableBytes()
{
    if (std::FILE *f = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        double kib = -1;
        // kib stays negative until the wanted line matches, which is what ends the loop, as does
        // the end of the file.
        while (kib < 0 && std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "MemAvailable: %lf kB", &kib) != 1)
                kib = -1;
        std::fclose(f);
        if (kib >= 0)
            return kib * 1024.0;
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0)
        return -1;
    return static_cast<double>(pages) * static_cast<double>(size);
}

// The address space this process has mapped, 0 when unknown.
double mappedBytes()
{
    double pages = 0;
    if (std::FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lf", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    const long size = sysconf(_SC_PAGE_SIZE);
    return size > 0 ? pages * static_cast<double>(size) : 0.0;
}

} // namespace

// Tests the same conditions as active(), so it returns null exactly when active() is false. A new
// part of the model has to be added to both.
const char *LoadModel::firstOption() const
{
    if (servers > 0)
        return "--servers";
    if (fanout != FanoutAll)
        return "--fanout";
    if (coalesce > 0)
        return "--coalesce-ms";
    if (deferOffline > 0)
        return "--defer-offline-ms";
    if (rateLimit > 0)
        return "--rate-limit";
    if (batch > 0)
        return "--batch-ms";
    return chosen ? "--fanout" : nullptr;
}

// 0 is the off value for the counts and windows and passes these tests; the ranges stated for the
// counts start at 1, the smallest value that turns the part on.
std::string Parameters::checkLoad() const
{
    const LoadModel &m = load;
    if (m.servers < 0 || m.servers > LoadModel::MaxServers)
        return notWithin("--servers", std::to_string(m.servers), "a whole number", 1,
                         static_cast<double>(LoadModel::MaxServers));
    if (m.servers == 0 && m.queueLimit > 0)
        return "--queue-limit: needs --servers (it applies to the servers)";
    if (m.servers == 0 && m.batch > 0)
        return "--batch-ms: needs --servers (it applies to the servers)";
    if (m.queueLimit < 0 || m.queueLimit > LoadModel::MaxQueueLimit)
        return notWithin("--queue-limit", std::to_string(m.queueLimit), "a whole number", 1,
                         static_cast<double>(LoadModel::MaxQueueLimit));
    if (m.rateLimit < 0 || m.rateLimit > LoadModel::MaxRateLimit)
        return notWithin("--rate-limit", std::to_string(m.rateLimit), "a whole number", 1,
                         static_cast<double>(LoadModel::MaxRateLimit));
    const std::pair<Nanos, const char *> windows[] = {
        {m.coalesce, "--coalesce-ms"}, {m.deferOffline, "--defer-offline-ms"}, {m.batch, "--batch-ms"}};
    for (const auto &[w, name] : windows)
        if (w < 0 || w > LoadModel::MaxWindow)
            return notWithin(name, millisText(w), "a number of milliseconds", 0,
                             static_cast<double>(LoadModel::MaxWindow / Millisecond));
    // The mean alone would let a wide uniform through: 0 to 1500 s has a mean of 750 s, so the
    // upper bound is tested as well.
    if (m.service.meanNanos() > 1e12 || m.service.high > 1000 * Second)
        return "--service-us: a service time above 1000 s";
    return {};
}

double Parameters::estimatedBytes() const
{
    return footprintOf(*this).total();
}

// Returns the first reason found, so the order decides which option gets named. With the default
// room both limits are negative and the memory tests are skipped.
std::string Parameters::check(const MemoryRoom &room) const
{
    const auto whole = [](std::int64_t v) { return std::to_string(v); };
    const auto max = [](std::int64_t v) { return static_cast<double>(v); };
    if (nodes < 0 || nodes > MaxNodes)
        return notWithin("--nodes", whole(nodes), "a whole number", 0, max(MaxNodes));
    // Written as a negated range so that NaN, for which every comparison is false, is refused too.
    // The drop rate is tested the same way.
    if (!(buddyProb >= 0.0 && buddyProb <= 1.0))
        return notWithin("--buddy-prob", report::exact(buddyProb), "a probability", 0, 1);
    if (!(dropRate >= 0.0 && dropRate <= 100.0))
        return notWithin("--drop-rate", report::exact(dropRate), "a percentage", 0, 100);
    if (seconds < 0 || seconds > MaxSeconds)
        return notWithin("--seconds", whole(seconds), "a whole number", 0, max(MaxSeconds));
    if (warmup < 0 || warmup > MaxSeconds)
        return notWithin("--warmup", whole(warmup), "a whole number", 0, max(MaxSeconds));
    if (switchLow < 0 || switchLow > switchHigh)
        return "--switch-ms: '" + millisText(switchLow) + ":" + millisText(switchHigh) + "' is not "
               + SwitchRangeRule;
    // Above 0, the upper bound makes the mean delay positive, which the division below and the
    // message rate in footprintOf() depend on.
    if (switchHigh <= 0)
        return std::string("--switch-ms: ") + SwitchAboveZero;
    // A node's switches are numbered in 32 bits.
    const double meanSwitch = (static_cast<double>(switchLow) + static_cast<double>(switchHigh)) / 2.0;
    // Counts switches over warmup and run together. The limit of 2e9 is on the mean count and
    // leaves a margin below 2^32, as single nodes may switch more often than the mean. A mean of 1
    // ms over 10000000 s would be 1e10 and is refused.
    if (static_cast<double>(seconds + warmup) * static_cast<double>(Second) / meanSwitch > 2e9)
        return "--switch-ms: a node would switch more than 2000000000 times in "
               + std::to_string(seconds + warmup) + " seconds";
    if (const std::string why = checkLoad(); !why.empty())
        return why;
    if (scenario)
        if (const std::string why = scenario->check(*this); !why.empty())
            return why;
    if (!graph && graphModel.kind == GraphModel::Clustered) {
        const std::string model = "--graph-model: '" + graphModel.text() + "': ";
        // The test for a degree above 0 matters when nodes is 0: the limit is then -1, and even a
        // degree of 0 would exceed it.
        if (graphModel.degree > 0 && graphModel.degree > static_cast<double>(nodes - 1))
            return model + "a mean degree of " + report::exact(graphModel.degree) + " needs more than "
                   + whole(nodes) + " nodes";
        // The households are worked out just to learn whether they can be; the result is dropped
        // and the reason kept.
        Households h;
        if (const std::string why = householdsFor(nodes, graphModel.degree, graphModel.clustering, &h);
            !why.empty())
            return model + why;
    }
    // The network is split among the processes; each keeps the rows of its own.
    // The load model's processes each hold the whole graph and its views.
    const Footprint f = footprintOf(*this);
    const double need = f.total();
    const double split = need - f.rows;
    const double processPart = load.active() ? 1.0 : room.processShare;
    // Under the load model this is the number of processes on the machine, as each holds a full
    // copy: shares of 0.5 and 0.25 mean two. The floor of 1e-9 avoids dividing by 0.
    const double machinePart =
        load.active() ? room.machineShare / std::max(room.processShare, 1e-9) : room.machineShare;
    // Plain model, 8 GiB to split and 2 GiB of rows, a process share of 0.25: 8 * 0.25 + 2 = 4 GiB
    // in each process.
    const double inProcess = split * processPart + f.rows;
    if (room.addressSpace >= 0 && inProcess > room.addressSpace)
        return std::string(f.driver()) + ": the run needs about " + amount(need)
               + (room.processShare < 1.0 ? ", " + amount(inProcess) + " of it in each process"
                                          : std::string())
               + ", more than the " + amount(room.addressSpace)
               + " this process may still map (its address-space limit, ulimit -v)";
    // Rows are repeated in each process on the machine. Continuing that example with a machine
    // share of 0.5: 8 * 0.5 + 2 * 2 = 8 GiB, two processes of 4 GiB.
    const double onMachine =
        split * machinePart + f.rows * room.machineShare / std::max(room.processShare, 1e-9);
    if (room.available >= 0 && onMachine > room.available)
        return std::string(f.driver()) + ": the run needs about " + amount(need)
               + (room.machineShare < 1.0 ? ", " + amount(onMachine) + " of it on this machine"
                                          : std::string())
               + ", more than the " + amount(room.available) + " available on this machine";
    return {};
}

std::string rangeText(double low, double high)
{
    // Whole bounds in full: 100000000, not 1e+08.
    const auto bound = [](double v) {
        // Fractions, and values of 2^53 or more where doubles no longer hold every whole number,
        // go to report::exact(); the rest fit easily in the buffer.
        if (v != std::floor(v) || std::fabs(v) >= 0x1p53)
            return report::exact(v);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.0f", v);
        return std::string(buf);
    };
    return std::isinf(high) ? bound(low) + " or more" : bound(low) + " to " + bound(high);
}

// An infinite upper bound changes the joining word: "is not a whole number of 0 or more" against
// "is not a whole number from 0 to 100".
std::string notWithin(const std::string &option, const std::string &value, const std::string &what,
                      double low, double high)
{
    return option + ": '" + value + "' is not " + what + (std::isinf(high) ? " of " : " from ")
           + rangeText(low, high);
}

MemoryRoom memoryRoom(double machineShare, double processShare)
{
    MemoryRoom room;
    room.machineShare = machineShare;
    room.processShare = processShare;
    room.available = availableBytes();
    rlimit limit{};
    // Held at 0 because a negative value would read as no limit in check(); a process already at
    // its limit must show no room instead. An unlimited or unreadable limit leaves the default of
    // -1.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        room.addressSpace = std::max(0.0, static_cast<double>(limit.rlim_cur) - mappedBytes());
    return room;
}

} // namespace presence
