#pragma once

#include "parameters.h"

#include <cstdint>
#include <string>
#include <vector>

namespace presence {

class RandomStream;

// How long a node stays in one state: "uniform:A:B" (today's switching, in
// [A, B) milliseconds), "lognormal:MU:SIGMA" (the logarithm of the length in
// milliseconds is normal), "pareto:ALPHA:XMIN" (XMIN milliseconds, ALPHA above
// 1 so that the mean is finite) or "weibull:K:L" (shape K, scale L
// milliseconds).
struct SessionLength {
    enum Kind { Uniform, LogNormal, Pareto, Weibull };
    Kind kind = Uniform;
    double a = 0, b = 4000; // the form's two numbers as written

    // An empty string, or why the text is refused.
    std::string parse(const std::string &text);
    std::string text() const;
    // The mean length, milliseconds.
    double meanMillis() const;
    // One length, at least 1 ns.
    Nanos draw(RandomStream &s) const;
    // The time left of a session seen at a moment at random in a long run
    // (its residual life): a length-biased draw, cut at a uniform point.
    Nanos drawResidual(RandomStream &s) const;
};

// Something that happens to the network at a given time.
struct Phase {
    enum Kind { Outage, Wave };
    Kind kind = Outage;
    Nanos at = 0;             // when it begins
    Nanos back = 0;           // an outage: when its nodes start to come back
    Nanos window = 0;         // over which they come back (an outage) or log in (a wave)
    bool exponential = false; // the comebacks: exponential of mean `window`, else uniform within it
    double share = 1;         // of the nodes (an outage) or of the offline nodes (a wave)
    std::int64_t server = -1; // an outage of one server's nodes, else -1
    int line = 0;             // where the file gives it
};

// A change of the switching's pace from a time on: delays are divided by
// `factor` (2 switches twice as often).
struct RatePoint {
    Nanos at = 0;
    double factor = 1;
};

// A timeline of events over a run, read from a TOML file. A node's part in
// phase k (whether it is chosen, when it comes back) comes from the stream
// (seed, ScenarioStream, k, node), so a run depends on the seed and not on
// how the nodes are shared out between partitions or processes.
struct Scenario {
    std::vector<Phase> phases;   // by time, ties in the file's order
    std::vector<RatePoint> rate; // by time; factor 1 before the first
    bool sessions = false;       // online and offline lengths given
    SessionLength online, offline;

    // The pace factor at time t.
    double factorAt(Nanos t) const;
    // A node's next switch after one at `at` into state `up`.
    Nanos nextDelay(const Parameters &p, RandomStream &s, bool up, Nanos at) const;
    // A node's steady start: whether it is ONLINE (for the share of time
    // sessions are online) and, in *first, its first switch (the residual of
    // its session, at the pace of time 0).
    bool drawStart(const Parameters &p, RandomStream &s, Nanos *first) const;
    // The start of the first outage or wave, -1 when there is none.
    Nanos firstEvent() const;
    // Why a run of `p` cannot take this scenario, or empty.
    std::string check(const Parameters &p) const;
    // Whether node u takes part in phase k, and when it comes back or logs in
    // (from the phase's start or its `back`).
    bool chosen(std::uint64_t seed, std::size_t k, std::uint64_t u, Nanos *delay) const;
};

// Reads a scenario from TOML text; `name` is how errors call the file. An
// empty string, or "NAME:LINE: what is wrong" for the first mistake.
std::string readScenario(const std::string &text, const std::string &name, Scenario *out);
// The same from a file.
std::string readScenarioFile(const std::string &path, Scenario *out);

} // namespace presence
