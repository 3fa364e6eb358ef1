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
    std::string graphFile;    // an edge list in place of the drawn network
    std::string scenarioFile; // a timeline of outages, waves, pace and sessions
    // With untilCi above 0: seeds are run one after another, `repeat` at
    // most, until the 95 % confidence interval of the figure `metric` is at
    // most untilCi of its mean on either side.
    double untilCi = 0;
    std::string metric;
    // A sampled log of the run's events (presence::TraceLog), and the share
    // of them it keeps.
    std::string traceFile;
    double traceShare = 1;
};

// The most runs of --until-ci when --repeat does not say.
constexpr long long UntilCiRuns = 1000;

// Whether the runs done so far (their summaries) are enough for --until-ci:
// at least two, and the half-width of the metric's confidence interval at
// most untilCi of the mean's size. *halfWidthShare is set to that share.
bool confidentEnough(const Options &o, const std::vector<presence::Summary> &done, double *halfWidthShare);

// One option of the command line. The table of them (optionTable(), its rows
// in buildTable() in options.cpp) is what reads the arguments, checks the
// values --sweep puts in, and lists the options in --help; a new option is
// one more row there, and one more entry in the manual page's list, which a
// test holds to the table.
struct Option {
    enum Kind {
        Flag,   // no value: on() turns it on
        Answer, // --help, --version: the program answers and ends
        Whole,  // a whole number within [low, high]
        Number, // a decimal number within [low, high]
        Text,   // a value of its own form, read by read()
    };

    const char *name = "";  // "--nodes"
    const char *value = ""; // the value as --help lists it, "N"; empty for a flag
    Kind kind = Flag;
    std::string help;         // its lines in --help ('\n' between); empty: on one line with the others so
    double low = 0, high = 0; // Whole and Number: the values allowed; high may be infinite
    const char *what = "";    // Whole and Number: "a whole number", "a percentage"
    // Whole and Number: puts a value allowed in.
    void (*set)(Options &, double) = nullptr;
    void (*on)(Options &) = nullptr;   // Flag
    std::string (*answer)() = nullptr; // Answer: what is printed
    // Text: puts the value in; an empty string, or why it is refused,
    // without the option's name ("'x' is not text, csv or json").
    std::string (*read)(Options &, const std::string &) = nullptr;
    // The option's value in `o` as it would be given (its default, for
    // Options{}), or none: Whole and Number through get, Text through shown.
    double (*get)(const Options &) = nullptr;
    std::string (*shown)(const Options &) = nullptr;

    // How --help lists it: its range after its help (", 0 to 100"), and its
    // default ("(default 100)") unless told not to. In the help, {swept}
    // stands for the names --sweep takes.
    bool listsRange = false;
    bool listsDefault = true;
    const char *usageValue = nullptr; // the value in the usage line, when not `value`
    const char *alias = nullptr;      // "-h"
    // The option it cannot be given with, listed just before it: each is
    // refused with the other, and that one cannot be swept with it.
    const char *excludes = nullptr;
    // The option it is given with only: refused without it.
    const char *needs = nullptr;
    // The name --sweep knows it by, and its place in --sweep's list.
    const char *swept = nullptr;
    int sweepOrder = 0;

    // Whole and Number: whether v is of the kind and within the range.
    bool allows(double v) const;
    // Its default as it would be given, or empty when it has none.
    std::string defaultText() const;
};

// The options in the order --help lists them.
const std::vector<Option> &optionTable();

// What --help prints.
std::string usage();

// Reads argv[1] to argv[argc - 1]. An empty string, or a one-line reason
// that begins with the option at fault. Fills `answer` for --help and
// --version, which end the program at once.
std::string parse(int argc, const char *const *argv, Options &o, std::string *answer);

// The runs the options ask for, each checked against `room` before the first
// starts: one point per swept value (or one without a sweep), `repeat` runs
// per point. The --graph file is read here, once for all of them.
std::string planRuns(const Options &o, const presence::MemoryRoom &room,
                     std::vector<std::optional<double>> *points, std::vector<presence::Parameters> *runs);

// A swept value as printed.
std::string sweepLabel(double v);

// A digest of argv[1] to argv[argc - 1]: equal for equal arguments.
std::uint64_t argumentsDigest(int argc, const char *const *argv);

} // namespace briskucli
