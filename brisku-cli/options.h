#pragma once

// brisku-cli's arguments and the runs they ask for, apart from running them,
// so that the fuzzer and main share one reading.

#include "parameters.h"
#include "report.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace briskucli {

// The most values one sweep takes, and the most runs of one command line:
// the sweep's values times the repeats.
constexpr long long MaxSweepValues = 10001;
constexpr long long MaxRuns = 100000;

extern const char usage[];

struct Options {
    presence::Parameters params;
    std::optional<double> degree; // else params.buddyProb
    presence::Format format = presence::Format::Text;
    bool summaryOnly = false;
    long long repeat = 1;
    std::string sweepName;
    std::vector<double> sweepValues;
    bool progress = false;
    bool timing = true;
};

// Reads argv[1] to argv[argc - 1]. An empty string, or a one-line reason
// that begins with the option at fault. Fills `answer` for --help and
// --version, which end the program at once.
std::string parse(int argc, const char *const *argv, Options &o, std::string *answer);

// The runs the options ask for, each checked against `room` before the first
// starts: one point per swept value (or one without a sweep), `repeat` runs
// per point.
std::string planRuns(const Options &o, const presence::MemoryRoom &room,
                     std::vector<std::optional<double>> *points, std::vector<presence::Parameters> *runs);

// A swept value as printed.
std::string sweepLabel(double v);

// A digest of argv[1] to argv[argc - 1]: equal for equal arguments.
std::uint64_t argumentsDigest(int argc, const char *const *argv);

} // namespace briskucli
