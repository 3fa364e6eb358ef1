#pragma once

#include <cmath>
#include <cstdint>

namespace presence {

// Every random number of a run comes from a stream named by a key:
//
//   key(seed, purpose, a, b) = mix(mix(mix(seed ^ purpose) + a * G) + b * G)
//   draw k of a stream       = mix(key + (k + 1) * G)
//
// with G = 0x9E3779B97F4A7C15 and mix the SplitMix64 finaliser. Each use of
// random numbers has a stream of its own, so that runs which differ in one
// parameter still share every other draw: node u's switching (its first
// state and its switching delays) comes from (seed, SwitchStream, u), the
// decision whether its k-th message is lost from draw k of (seed, DropStream,
// u), and that message's travel time from draw k of (seed, LatencyStream, u),
// drawn or not. A pair of graph blocks is keyed by (seed, GraphStream, lower
// block, higher block). A use added later takes a purpose of its own and
// never draws from these. A stream's draws depend on nothing but its key, so
// a node draws the same numbers however the nodes are shared out between
// partitions or processes.
enum StreamPurpose : std::uint64_t {
    SwitchStream = 0x73776974,  // "swit"
    DropStream = 0x64726F70,    // "drop"
    LatencyStream = 0x6C617465, // "late"
    GraphStream = 0x67726170,   // "grap"
    // The load model's (LoadSimulation): a server's service times, a node's
    // server, the travel times of a pair of servers' batches.
    ServiceStream = 0x73657276, // "serv"
    HomeStream = 0x686F6D65,    // "home"
    BatchStream = 0x62617463,   // "batc"
    // A scenario's phase k for node u: whether u takes part and when it
    // comes back (Scenario).
    ScenarioStream = 0x7363656E, // "scen"
    // A Chung-Lu network's row u: (seed, ChungLuStream, u).
    ChungLuStream = 0x63686C75, // "chlu"
    // Which events --trace keeps (TraceLog): hashed, not drawn in turn.
    TraceStream = 0x74726163, // "trac"
};

constexpr std::uint64_t Golden = 0x9E3779B97F4A7C15ull;

constexpr std::uint64_t mix64(std::uint64_t z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The part of a key that depends on the seed and the purpose only, for
// callers that key many streams of one purpose.
constexpr std::uint64_t streamBase(std::uint64_t seed, std::uint64_t purpose)
{
    return mix64(seed ^ purpose);
}

constexpr std::uint64_t streamKeyFromBase(std::uint64_t base, std::uint64_t a, std::uint64_t b = 0)
{
    return mix64(mix64(base + a * Golden) + b * Golden);
}

constexpr std::uint64_t streamKey(std::uint64_t seed, std::uint64_t purpose, std::uint64_t a,
                                  std::uint64_t b = 0)
{
    return streamKeyFromBase(streamBase(seed, purpose), a, b);
}

// A SplitMix64 sequence: eight bytes of state, one multiply-xorshift per draw.
class RandomStream
{
public:
    constexpr RandomStream() = default;
    constexpr explicit RandomStream(std::uint64_t key)
        : state(key)
    {
    }
    // The stream of `key` after its first `drawn` draws.
    static constexpr RandomStream at(std::uint64_t key, std::uint64_t drawn)
    {
        return RandomStream(key + drawn * Golden);
    }

    // Passes over one draw without computing it.
    void skip() { state += Golden; }

    std::uint64_t next()
    {
        state += Golden;
        return mix64(state);
    }

    // Uniform in [0, 1), 53 bits.
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    // Uniform in (0, 1]: safe to take the logarithm of.
    double unitOpenBelow() { return static_cast<double>((next() >> 11) + 1) * 0x1.0p-53; }

    // Uniform in 0 .. span - 1 (0 when span is 0), by a 64 x 64 -> 128 bit product.
    std::uint64_t below(std::uint64_t span)
    {
        return static_cast<std::uint64_t>((static_cast<unsigned __int128>(next()) * span) >> 64);
    }

    std::uint64_t state = 0;
};

} // namespace presence
