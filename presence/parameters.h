#pragma once

#include "graphmodel.h"

#include <cstdint>
#include <memory>
#include <string>

namespace presence {

struct ImportedGraph;
struct Scenario;

// Times are whole nanoseconds of simulated time.
using Nanos = std::int64_t;
constexpr Nanos Millisecond = 1000000;
constexpr Nanos Second = 1000000000;

class RandomStream;

// A finite decimal number, sign and exponent allowed, nothing else around it
// (no blanks, hex, "inf" or "nan"); false for anything else.
bool parseNumber(const std::string &text, double *out);

// A finite, non-negative decimal number of `unit` nanoseconds (a millisecond,
// a microsecond), as whole nanoseconds; false for anything else.
bool parseDuration(const std::string &text, double unit, Nanos *out);
// `ns` in `unit`, in the shortest decimals (six at most).
std::string durationText(Nanos ns, double unit);

// The draw below which a message is lost at `percent` percent, UINT64_MAX
// for all of them.
std::uint64_t dropThreshold(double percent);

// How long a delivered message travels.
struct Latency {
    enum Kind { Constant, Uniform, Exponential };
    Kind kind = Uniform;
    Nanos low = 5 * Millisecond;   // Constant: the value; Uniform: the lower bound
    Nanos high = 50 * Millisecond; // Uniform: the upper bound (exclusive unless equal to low)
    Nanos mean = 0;                // Exponential

    // "const:MS", "uniform:A:B" or "exp:MEAN", milliseconds (fractions allowed).
    // Returns false and leaves *this alone for a malformed text.
    bool parse(const std::string &text);
    std::string text() const;
    // The shortest time any message can take.
    Nanos lowerBound() const { return kind == Exponential ? 0 : low; }
    // The mean travel time, for the memory estimate.
    double meanNanos() const;
    // One travel time from `s` (none drawn for a constant one).
    Nanos draw(RandomStream &s) const;
};

// How long a server takes to handle one message: the latency forms and
// Erlang-K (the sum of K exponential stages), in microseconds.
struct ServiceTime {
    enum Kind { Constant, Uniform, Exponential, Erlang };
    Kind kind = Exponential;
    Nanos low = 0;          // Constant: the value; Uniform: the lower bound
    Nanos high = 0;         // Uniform: the upper bound (exclusive unless equal to low)
    Nanos mean = 50 * 1000; // Exponential, Erlang: the mean
    int stages = 1;         // Erlang: K, 1 to 1000

    // "const:US", "uniform:A:B", "exp:MEAN" or "erlang:K:MEAN", microseconds.
    // Returns false and leaves *this alone for a malformed text.
    bool parse(const std::string &text);
    std::string text() const;
    double meanNanos() const;
    Nanos draw(RandomStream &s) const;
};

// The model of servers, fan-out and mitigations; every part off by default,
// and with all of them off a run is the plain model's (Simulation) to the byte.
struct LoadModel {
    static constexpr std::int64_t MaxServers = 100000;
    static constexpr std::int64_t MaxQueueLimit = 1000000000;
    static constexpr std::int64_t MaxRateLimit = 1000000000;
    static constexpr Nanos MaxWindow = 3600 * std::int64_t(1000000000); // an hour

    // Servers, each a FIFO queue with one server; 0 for none (the messages
    // only travel).
    std::int64_t servers = 0;
    enum Homing { HomeUniform, HomeBlock };
    Homing homing = HomeUniform; // a node's server: drawn, or by its block of IDs
    ServiceTime service;
    std::int64_t queueLimit = 0; // messages at a server, the one served included; 0 without bound
    enum Fanout { FanoutAll, FanoutOnline };
    Fanout fanout = FanoutAll;
    // This model even with every part off (--fanout all; the points of a
    // sweep that turns a part off), to be set beside runs with them on.
    bool chosen = false;
    Nanos coalesce = 0;         // a node's changes within this window send one update
    Nanos deferOffline = 0;     // going offline is announced this much later, unless it comes back
    std::int64_t rateLimit = 0; // most updates a second to one receiver; 0 without limit
    Nanos batch = 0;            // a server's messages to another server go together per window

    // The first option of this model that is on ("--servers", "--fanout"...),
    // or null when none is; "--fanout" for `chosen` alone.
    const char *firstOption() const;

    bool active() const
    {
        return servers > 0 || chosen || fanout != FanoutAll || coalesce > 0 || deferOffline > 0
               || rateLimit > 0 || batch > 0;
    }
};

// The memory a run may take: what the machine has available and what this
// process may still map, in bytes (negative where unknown or without limit),
// and the parts of the network the machine and the process hold (below 1
// when other processes hold the rest).
struct MemoryRoom {
    double available = -1;
    double machineShare = 1.0;
    double addressSpace = -1;
    double processShare = 1.0;
};

// The room of this process now: the machine's MemAvailable, and its
// address-space limit (RLIMIT_AS) less what it has mapped already.
MemoryRoom memoryRoom(double machineShare = 1.0, double processShare = 1.0);

struct Parameters {
    static constexpr std::int64_t MaxNodes = 100000000;
    static constexpr std::int64_t MaxSeconds = 10000000;

    std::int64_t nodes = 100;
    // Each pair are buddies with this probability, independently of the others.
    double buddyProb = 0.5;
    double dropRate = 5.0; // percent of the messages, each dropped independently
    std::int64_t seconds = 60;
    // Seconds simulated before the first counted one, left out of every figure.
    std::int64_t warmup = 0;
    std::uint64_t seed = 1;
    Nanos switchLow = 0;                   // a node's time between switches is uniform in
    Nanos switchHigh = 4000 * Millisecond; // [switchLow, switchHigh)
    Latency latency;
    // How the network begins. Steady: as if it had always been running, each
    // node's state and first switch drawn from the stationary distribution
    // of its switching, every view the node's state. AllOnline (the window's):
    // every node ONLINE and its switching just begun, every view OFFLINE.
    enum Start { Steady, AllOnline };
    Start start = Steady;
    LoadModel load;
    // How the network is drawn; gnp from buddyProb, chung-lu with the mean
    // degree buddyProb (N - 1), clustered with its own mean degree.
    GraphModel graphModel;
    // The summary adds the drawn network's shape (--graph-model given); a
    // file's network always has it.
    bool drawnShape = false;
    // A network read from a file, in place of the drawn one; nodes is its
    // node count then.
    std::shared_ptr<const ImportedGraph> graph;
    // A timeline of outages, login waves, pace changes and session lengths
    // (--scenario); none for today's independent switching.
    std::shared_ptr<const Scenario> scenario;

    // The buddy probability that gives an expected degree K: K / (N - 1),
    // at most 1 (a complete graph).
    static double probabilityForDegree(double degree, std::int64_t nodes);

    // A node's time to its next switch, one draw of its switching stream.
    Nanos drawSwitchDelay(RandomStream &s) const;
    // The time to its first switch in the steady start: the residual life
    // of its switching.
    Nanos drawFirstSwitch(RandomStream &s) const;

    double expectedPairs() const;
    // Bytes a run of these parameters needs at its peak, about.
    double estimatedBytes() const;

    // An empty string when the parameters can be run in `room`, else a
    // one-line reason that begins with the option at fault (for want of
    // memory, the option whose part of the estimate is the largest).
    std::string check(const MemoryRoom &room = {}) const;
    // The load model's part of check().
    std::string checkLoad() const;
};

// How brisku-cli's reading of its options and Parameters::check() word a
// refusal, so that one rule reads the same wherever it is met.
//
// A range as stated: "0 to 100000000", "0.5 to 1", or "0 or more" when high
// is infinite.
std::string rangeText(double low, double high);
// "--nodes: '-1' is not a whole number from 0 to 100000000" for the option,
// the value as given, what it must be ("a whole number") and its range.
std::string notWithin(const std::string &option, const std::string &value, const std::string &what,
                      double low, double high);
// Milliseconds as given: 4000, 0.5.
std::string millisText(Nanos ns);
// The rules of --switch-ms that a range of it breaks.
constexpr const char *SwitchRangeRule = "A:B with 0 <= A <= B (milliseconds)";
constexpr const char *SwitchAboveZero = "the upper bound must be above 0";

// Memory the figures of estimatedBytes() are made of.
namespace footprint {
constexpr double PerNode = 48;     // offsets, version, agreeing views, next switch, stream, messages sent
constexpr double PerPair = 16;     // both ends: the buddy's id and the version it last applied
constexpr double PerInFlight = 32; // a message that crosses a second's boundary
constexpr double PerSecond = 352;  // a second's row, kept to the end of the run, and its printed text
// The load model's instead (LoadSimulation), beyond the figures above:
constexpr double LoadPerNode = 40;     // published version, flags, rate-limit slot, server, its event
constexpr double LoadPerPair = 16;     // both ends: the time the view went stale
constexpr double LoadPerInFlight = 96; // a message's record and its events
constexpr double ProbePerPair = 8;     // online fan-out, both ends: where each stands in the other's list
// A scenario's, beyond the model's: the next phase and the hold (Partition),
// or the live switch's order and time and the hold (LoadSimulation).
constexpr double ScenarioPerNode = 5;
constexpr double ScenarioLoadPerNode = 17;
// A drawn network's shape, counted before the run: a node's degree and the
// start of its forward list, a pair's entry in one of them.
constexpr double ShapePerNode = 12;
constexpr double ShapePerPair = 4;
} // namespace footprint

} // namespace presence
