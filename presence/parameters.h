#pragma once

#include <cstdint>
#include <string>

namespace presence {

// Times are whole nanoseconds of simulated time.
using Nanos = std::int64_t;
constexpr Nanos Millisecond = 1000000;
constexpr Nanos Second = 1000000000;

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

    // The buddy probability that gives an expected degree K: K / (N - 1),
    // at most 1 (a complete graph).
    static double probabilityForDegree(double degree, std::int64_t nodes);

    double expectedPairs() const;
    // Bytes a run of these parameters needs at its peak, about.
    double estimatedBytes() const;

    // An empty string when the parameters can be run in `room`, else a
    // one-line reason that begins with the option at fault (for want of
    // memory, the option whose part of the estimate is the largest).
    std::string check(const MemoryRoom &room = {}) const;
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
} // namespace footprint

} // namespace presence
