/*
 * Turns the command line into the list of runs to simulate. One table of options drives the
 * reading, the range checks, the rules between options, the usage line and the help. parse finds
 * each argument's row, lets the row's setter or reader fill Options and then checks the options
 * against each other; planRuns expands an accepted Options into one Parameters per swept value and
 * seed, reading the graph and scenario files once for all of them. confidentEnough then judges
 * finished runs for --until-ci. Refusals travel as strings: an empty one means accepted, any other
 * is the reason to show.
 */
#include "options.h"

#include "edgelist.h"
#include "scenario.h"
#include "tavrinversion.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace presence;

namespace briskucli {

namespace {

// v to `decimals` places.
double rounded(double v, int decimals)
{
    // Large enough for any finite double: up to 309 digits before the point, a sign, the point and
    // the at most 15 decimals the callers ask for. Going through text gives the double nearest to
    // the decimal number, as if the user had typed it.
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return std::strtod(text, nullptr);
}

// The decimal places v is written with, 0 to 15; -1 for more.
int decimalsOf(double v)
{
    // The first count that gives v back wins, so the answer is the shortest: 0.25 becomes 0 and
    // then 0.2 (or 0.3) before two places match it. A value such as 1e-16 rounds to 0 at all of
    // them and gets -1.
    for (int d = 0; d <= 15; ++d)
        if (rounded(v, d) == v)
            return d;
    return -1;
}

// A whole decimal number, nothing else.
bool parseInteger(const std::string &text, long long *out)
{
    // 19 characters hold the largest long long, 9223372036854775807. The digit check below refuses
    // the leading blanks and the plus sign that strtoll would accept.
    if (text.empty() || text.size() > 19)
        return false;
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return false;
    for (std::size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9')
            return false;
    // strtoll reports overflow through errno but does not clear it on success, so it must be 0
    // beforehand. Numbers of 19 digits can still be too large, such as 9999999999999999999.
    errno = 0;
    *out = std::strtoll(text.c_str(), nullptr, 10);
    return errno == 0;
}

// The values of --sweep: FROM + k STEP up to TO, at most MaxSweepValues.
std::string readSweepRange(const std::string &range, std::vector<double> *values)
{
    // When the first colon is missing, c2 takes over its npos, so that one test of c2 covers both
    // colons. The substr calls after it rely on this.
    const auto c1 = range.find(':');
    const auto c2 = c1 == std::string::npos ? c1 : range.find(':', c1 + 1);
    double from = 0, to = 0, step = 0;
    if (c2 == std::string::npos || !parseNumber(range.substr(0, c1), &from)
        || !parseNumber(range.substr(c1 + 1, c2 - c1 - 1), &to) || !parseNumber(range.substr(c2 + 1), &step))
        return "'" + range + "' is not FROM:TO:STEP";
    if (step <= 0 || from > to)
        return "needs FROM <= TO and a STEP above 0";
    // The values FROM + k STEP up to TO, a rounding error past it included.
    const double steps = std::floor((to - from) / step + 1e-9);
    // There is one value more than there are steps, hence the strict comparison. For 0:0.3:0.1 the
    // quotient is 2.9999999999999996, the 1e-9 lifts it over 3, and four values follow. Written
    // with the negation, the test also refuses a NaN, and it keeps an out-of-range number from the
    // cast to long long below.
    if (!(steps < static_cast<double>(MaxSweepValues)))
        return "more than " + std::to_string(MaxSweepValues) + " values";
    values->clear();
    // 0 + 3 x 0.1 is 0.30000000000000004: the value meant is 0.3, the sum to
    // as many decimals as FROM and STEP have, when they have at most 15.
    const int decimals = std::max(decimalsOf(from), decimalsOf(step));
    // If FROM or STEP needs more than 15 places, the larger of the two counts would come from the
    // other one alone and cut off real digits, so the sums are then used unrounded.
    const bool decimal = decimalsOf(from) >= 0 && decimalsOf(step) >= 0;
    const long long count = static_cast<long long>(steps) + 1;
    for (long long k = 0; k < count; ++k) {
        // Each value is computed from FROM by multiplication, not by adding STEP to the one
        // before, so rounding errors do not pile up over a long sweep.
        const double sum = from + static_cast<double>(k) * step;
        double x = decimal ? rounded(sum, decimals) : sum;
        // A few units in the last place past TO is TO, rounded up on the way
        // (0.4 + 3 * 33.2 is 100.00000000000001).
        if (x > to && x - to <= 4 * (std::nextafter(to, HUGE_VAL) - to))
            x = to;
        const double before = k == 0 ? from : values->back();
        // The values must rise strictly, or two points of the sweep would be the same run. A STEP
        // lost in the precision of FROM is caught at the first value, even if it is the only one:
        // 1e17 + 1 is 1e17 again. Later values are compared with their predecessor after rounding.
        if (k == 0 ? from + step == from : !(x > before))
            return "the step " + sweepLabel(step) + " does not move the value from " + sweepLabel(before);
        values->push_back(x);
    }
    return {};
}

// Compares with the sweep name, which has no dashes ("drop-rate"), not with the option's own. The
// pointer leads into the static table and stays valid for the whole program; null means the name
// cannot be swept.
const Option *sweptOption(const std::string &name)
{
    for (const Option &row : optionTable())
        if (row.swept && name == row.swept)
            return &row;
    return nullptr;
}

// "drop-rate, nodes, degree or seconds"
std::string sweptNames()
{
    std::vector<const Option *> rows;
    for (const Option &row : optionTable())
        if (row.swept)
            rows.push_back(&row);
    // The table's order is that of the help; sweepOrder gives this list its own. The rows come as
    // nodes 2, degree 3, drop-rate 1, seconds 4 and coalesce-ms 5, so drop-rate moves to the
    // front.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Option *a, const Option *b) { return a->sweepOrder < b->sweepOrder; });
    std::string names;
    for (std::size_t k = 0; k < rows.size(); ++k)
        names += (k == 0 ? "" : k + 1 == rows.size() ? " or " : ", ") + std::string(rows[k]->swept);
    return names;
}

std::string readSweep(Options &o, const std::string &v)
{
    const auto e = v.find('=');
    if (e == std::string::npos || !sweptOption(v.substr(0, e)))
        return "'" + v + "' is not NAME=FROM:TO:STEP with NAME " + sweptNames();
    std::string why = readSweepRange(v.substr(e + 1), &o.sweepValues);
    // The name is set only once the range is accepted. An empty sweepName means "no sweep" to the
    // code that follows, and a set one comes with at least one value.
    if (why.empty())
        o.sweepName = v.substr(0, e);
    return why;
}

std::string readSeed(Options &o, const std::string &v)
{
    // Digits only, because strtoull accepts a minus sign and wraps the number around. The largest
    // 64-bit value, 18446744073709551615, has 20 digits; a larger one of that length is caught by
    // errno below.
    if (v.empty() || v.size() > 20 || v.find_first_not_of("0123456789") != std::string::npos)
        return "'" + v + "' is not a whole number of 0 or more";
    errno = 0;
    const unsigned long long s = std::strtoull(v.c_str(), nullptr, 10);
    if (errno != 0)
        return "'" + v + "' is too large";
    o.params.seed = s;
    return {};
}

// Borrows the parser of latencies by putting "uniform:" in front, so 500:1500 is read as
// uniform:500:1500 and follows the same rules. A range whose upper end is not above 0 is refused
// on top of that.
std::string readSwitching(Options &o, const std::string &v)
{
    Latency range;
    if (!range.parse("uniform:" + v))
        return "'" + v + "' is not " + SwitchRangeRule;
    o.params.switchLow = range.low;
    o.params.switchHigh = range.high;
    return range.high > 0 ? std::string() : SwitchAboveZero;
}

std::string readLatency(Options &o, const std::string &v)
{
    if (!o.params.latency.parse(v))
        return "'" + v + "' is not const:MS, uniform:A:B (A <= B) or exp:MEAN (MEAN > 0)";
    return {};
}

std::string readHoming(Options &o, const std::string &v)
{
    if (v == "uniform")
        o.params.load.homing = LoadModel::HomeUniform;
    else if (v == "block")
        o.params.load.homing = LoadModel::HomeBlock;
    else
        return "'" + v + "' is not uniform or block";
    return {};
}

std::string readService(Options &o, const std::string &v)
{
    if (!o.params.load.service.parse(v))
        return "'" + v
               + "' is not const:US, uniform:A:B (A <= B), exp:MEAN or erlang:K:MEAN (K from 1 to 1000, MEAN "
                 "> 0)";
    return {};
}

std::string readFanout(Options &o, const std::string &v)
{
    if (v == "all")
        o.params.load.fanout = LoadModel::FanoutAll;
    else if (v == "online")
        o.params.load.fanout = LoadModel::FanoutOnline;
    else
        return "'" + v + "' is not all or online";
    // Set for either answer, also when it equals the default: naming the option is enough to count
    // as having chosen the load model.
    o.params.load.chosen = true;
    return {};
}

// A window of the load model: milliseconds, whole nanoseconds kept.
Nanos windowOf(double ms)
{
    // Rounds to the nearest nanosecond. A bare cast would cut off the fraction and lose a
    // nanosecond whenever the product falls just short of a whole number.
    return static_cast<Nanos>(std::llround(ms * static_cast<double>(Millisecond)));
}

double windowMs(Nanos w)
{
    return static_cast<double>(w) / static_cast<double>(Millisecond);
}

// A file that planRuns reads, once for all the runs; here it need only be
// there and not be a folder (`kind`: "an edge list").
std::string readFileName(const std::string &v, const char *kind, std::string *to)
{
    if (v.empty())
        return "needs a file name";
    struct stat info {
    };
    // This catches a mistyped name early. It does not prove that the file can be opened or that
    // its content is valid; planRuns reports those when it reads the file.
    if (stat(v.c_str(), &info) != 0)
        return "'" + v + "' cannot be read: " + std::strerror(errno);
    if (S_ISDIR(info.st_mode))
        return "'" + v + "' is a folder, not " + kind;
    *to = v;
    return {};
}

std::string readGraph(Options &o, const std::string &v)
{
    return readFileName(v, "an edge list", &o.graphFile);
}

std::string readScenarioOption(Options &o, const std::string &v)
{
    return readFileName(v, "a scenario", &o.scenarioFile);
}

// Opened by main before the run. A JSON-lines name is asked for, so that a
// value given by mistake (another option, a number) overwrites nothing.
std::string readTrace(Options &o, const std::string &v)
{
    const std::string ending = ".jsonl";
    // The comparison with <= also refuses the bare ending, a name with nothing before ".jsonl".
    if (v.size() <= ending.size() || v.compare(v.size() - ending.size(), ending.size(), ending) != 0
        || v.find_first_of(" \t\n\r") != std::string::npos)
        return "'" + v + "' is not the name of a JSON-lines file (FILE.jsonl, no blanks)";
    const auto slash = v.rfind('/');
    // The part before the last slash. For "/x.jsonl" the slash is at 0 and the maximum keeps one
    // character, so the folder is "/" and not empty; a name without a slash lies in ".".
    const std::string folder =
        slash == std::string::npos ? "." : v.substr(0, std::max<std::size_t>(slash, 1));
    struct stat info {
    };
    // A failing stat is no error here, since the file need not exist yet. Only an existing folder
    // of that name is refused.
    if (stat(v.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return "'" + v + "' is a folder";
    // Tests the folder, which has to be writable for a new file to be created in it. A folder that
    // does not exist fails here too, and strerror names the cause.
    if (access(folder.c_str(), W_OK) != 0)
        return "'" + v + "' cannot be written: its folder '" + folder + "' " + std::strerror(errno);
    o.traceFile = v;
    return {};
}

// Checked against the figures of the runs in planRuns, which knows them.
std::string readMetric(Options &o, const std::string &v)
{
    if (v.empty())
        return "needs the name of a summary figure";
    o.metric = v;
    return {};
}

std::string readGraphModel(Options &o, const std::string &v)
{
    // Set whichever model is named, gnp included. planRuns reads it to decide whether the shape
    // figures belong to the summary and so may be named by --metric.
    o.params.drawnShape = true;
    return o.params.graphModel.parse(v);
}

const char *const formatNames[] = {"text", "csv", "json"}; // in the order of Format

std::string readFormat(Options &o, const std::string &v)
{
    for (const Format f : {Format::Text, Format::Csv, Format::Json})
        if (v == formatNames[static_cast<int>(f)]) {
            o.format = f;
            return {};
        }
    return "'" + v + "' is not text, csv or json";
}

// A row of the table as it is written: a kind and its values, then what
// sets it apart.
struct Row : Option {
    // The table stores plain Options, so each Row is cut down to its Option part when it is copied
    // in. Row must therefore add no fields of its own: they would be lost. The methods below
    // return the same object so that calls can be chained on the temporary.
    Row(Kind k, const char *n, const char *v, std::string h)
    {
        kind = k;
        name = n;
        value = v;
        help = std::move(h);
    }
    Row &listingRange()
    {
        listsRange = true;
        return *this;
    }
    Row &defaultUnlisted()
    {
        listsDefault = false;
        return *this;
    }
    Row &inUsageAs(const char *v)
    {
        usageValue = v;
        return *this;
    }
    Row &excluding(const char *other)
    {
        excludes = other;
        return *this;
    }
    Row &needing(const char *other)
    {
        needs = other;
        return *this;
    }
    Row &sweptAs(const char *sweepName, int order)
    {
        swept = sweepName;
        sweepOrder = order;
        return *this;
    }
};

using Setter = void (*)(Options &, double);
using Getter = double (*)(const Options &);
using Reader = std::string (*)(Options &, const std::string &);
using Shower = std::string (*)(const Options &);

// Common to the Whole and Number rows. `set` is required, as readValue calls it unasked; `get` may
// be null for an option without a default to show, and defaultText is then empty. Both are plain
// function pointers, so the lambdas in the table cannot capture anything.
Row numeric(Option::Kind kind, const char *name, const char *value, std::string help, double low, double high,
            const char *what, Setter set, Getter get)
{
    Row row(kind, name, value, std::move(help));
    row.low = low;
    row.high = high;
    row.what = what;
    row.set = set;
    row.get = get;
    return row;
}

Row whole(const char *name, const char *value, std::string help, double low, double high, Setter set,
          Getter get)
{
    return numeric(Option::Whole, name, value, std::move(help), low, high, "a whole number", set, get);
}

Row number(const char *name, const char *value, std::string help, double low, double high, const char *what,
           Setter set, Getter get)
{
    return numeric(Option::Number, name, value, std::move(help), low, high, what, set, get);
}

Row text(const char *name, const char *value, std::string help, Reader read, Shower shown)
{
    Row row(Option::Text, name, value, std::move(help));
    row.read = read;
    row.shown = shown;
    return row;
}

Row flag(const char *name, std::string help, void (*on)(Options &))
{
    Row row(Option::Flag, name, "", std::move(help));
    row.on = on;
    return row;
}

// The empty help is what marks these rows for optionList, which gathers them on a line of their
// own. The answer is a function, so its text is made only when asked for.
Row answer(const char *name, std::string (*what)(), const char *alias = nullptr)
{
    Row row(Option::Answer, name, "", "");
    row.answer = what;
    row.alias = alias;
    return row;
}

// The order of the rows is the order in the usage line and the help. --degree has to stay directly
// before --buddy-prob, because usageLine joins an exclusive pair only when the two are neighbours.
// The names given to excluding and needing must be names of rows here.
std::vector<Option> buildTable()
{
    const double maxNodes = static_cast<double>(Parameters::MaxNodes);
    const double maxSeconds = static_cast<double>(Parameters::MaxSeconds);
    return {
        whole(
            "--nodes", "N", "nodes", 0, maxNodes,
            [](Options &o, double v) { o.params.nodes = static_cast<std::int64_t>(v); },
            [](const Options &o) { return static_cast<double>(o.params.nodes); })
            .listingRange()
            .sweptAs("nodes", 2),
        number(
            "--degree", "K", "expected buddies per node: P = K / (N - 1), at most 1", 0, HUGE_VAL, "a number",
            [](Options &o, double v) { o.degree = v; }, nullptr)
            .sweptAs("degree", 3),
        number(
            "--buddy-prob", "P", "each pair are buddies with probability P", 0, 1, "a probability",
            [](Options &o, double v) { o.params.buddyProb = v; },
            [](const Options &o) { return o.params.buddyProb; })
            .listingRange()
            .excluding("--degree"),
        number(
            "--drop-rate", "R", "percent of messages lost, each on its own", 0, 100, "a percentage",
            [](Options &o, double v) { o.params.dropRate = v; },
            [](const Options &o) { return o.params.dropRate; })
            .listingRange()
            .sweptAs("drop-rate", 1),
        whole(
            "--seconds", "S", "simulated seconds", 0, maxSeconds,
            [](Options &o, double v) { o.params.seconds = static_cast<std::int64_t>(v); },
            [](const Options &o) { return static_cast<double>(o.params.seconds); })
            .sweptAs("seconds", 4),
        whole(
            "--warmup", "S", "seconds simulated first and left out of every figure", 0, maxSeconds,
            [](Options &o, double v) { o.params.warmup = static_cast<std::int64_t>(v); },
            [](const Options &o) { return static_cast<double>(o.params.warmup); }),
        text("--seed", "X", "seed of every random stream", readSeed,
             [](const Options &o) { return std::to_string(o.params.seed); }),
        text("--switch-ms", "A:B", "time between a node's switches, uniform in [A, B) ms", readSwitching,
             [](const Options &o) {
                 // Written in the form --switch-ms itself takes, so the default shown in the help
                 // can be typed back.
                 return millisText(o.params.switchLow) + ":" + millisText(o.params.switchHigh);
             }),
        text("--latency", "SPEC", "travel time of a message: const:MS, uniform:A:B or exp:MEAN", readLatency,
             [](const Options &o) { return o.params.latency.text(); }),
        text("--format", "FORMAT", "text (default), csv or json", readFormat,
             [](const Options &o) { return std::string(formatNames[static_cast<int>(o.format)]); })
            .defaultUnlisted()
            .inUsageAs("text|csv|json"),
        flag("--summary", "print only the summary", [](Options &o) { o.summaryOnly = true; }),
        whole(
            "--repeat", "K", "run seeds X to X+K-1 and add their mean and standard deviation", 1,
            static_cast<double>(MaxRuns), [](Options &o, double v) { o.repeat = static_cast<long long>(v); },
            [](const Options &o) { return static_cast<double>(o.repeat); })
            .defaultUnlisted(),
        number(
            "--until-ci", "X",
            "run seeds X, X+1... until the 95 % confidence interval of --metric is\nwithin X of its mean "
            "either side (0.01: 1 %), --repeat runs at most\n("
                + std::to_string(UntilCiRuns) + " when not given)",
            1e-6, 1, "a share", [](Options &o, double v) { o.untilCi = v; }, nullptr)
            .needing("--metric"),
        text("--metric", "NAME", "the summary figure --until-ci watches: delivered, delay_ms_mean...",
             readMetric, nullptr)
            .needing("--until-ci"),
        text("--trace", "FILE",
             "write a sampled log of the run's events to FILE, one JSON object a line:\ntime, kind (online, "
             "offline, send, drop, deliver; under the load model notify,\nprobe or probe_reply for send, and "
             "overload_drop), node, buddy, server",
             readTrace, nullptr),
        number(
            "--trace-share", "P", "the share of switches and messages --trace keeps", 0, 1, "a share",
            [](Options &o, double v) { o.traceShare = v; }, [](const Options &o) { return o.traceShare; })
            .listingRange()
            .needing("--trace"),
        text("--sweep", "NAME=FROM:TO:STEP",
             "one summary per value of {swept},\nat most " + std::to_string(MaxSweepValues)
                 + " values; with --repeat at most " + std::to_string(MaxRuns) + " runs in all",
             readSweep, nullptr),
        flag("--progress",
             "report progress and the time left on standard error (the default when\nit is a terminal)",
             [](Options &o) { o.progress = true; }),
        flag("--no-timing", "leave the wall-clock figures out of the summary",
             [](Options &o) { o.timing = false; }),
        whole(
            "--servers", "S",
            "servers, 1 to 100000, each a FIFO queue with one worker that the\nmessages of its nodes pass "
            "(none "
            "by default; see Presence load in the README)",
            1, static_cast<double>(LoadModel::MaxServers),
            [](Options &o, double v) { o.params.load.servers = static_cast<std::int64_t>(v); }, nullptr),
        text("--homing", "HOW", "a node's server: drawn uniformly, or by blocks of N / S IDs", readHoming,
             [](const Options &o) {
                 return std::string(o.params.load.homing == LoadModel::HomeBlock ? "block" : "uniform");
             })
            .inUsageAs("uniform|block")
            .needing("--servers"),
        text("--service-us", "SPEC",
             "a server's time per message, microseconds: const:US, uniform:A:B,\nexp:MEAN or erlang:K:MEAN",
             readService, [](const Options &o) { return o.params.load.service.text(); })
            .needing("--servers"),
        whole(
            "--queue-limit", "Q",
            "most messages at a server, the one served included, 1 to 1000000000;\none arriving at a full "
            "queue "
            "is dropped (overload_dropped; no bound by default)",
            1, static_cast<double>(LoadModel::MaxQueueLimit),
            [](Options &o, double v) { o.params.load.queueLimit = static_cast<std::int64_t>(v); }, nullptr)
            .needing("--servers"),
        text("--fanout", "WHO",
             "who hears of a switch: all buddies, or the online ones, a node\ncoming online probing each "
             "buddy",
             readFanout,
             [](const Options &o) {
                 return std::string(o.params.load.fanout == LoadModel::FanoutOnline ? "online" : "all");
             })
            .inUsageAs("all|online"),
        number(
            "--coalesce-ms", "W",
            "a node's changes within W ms (0 to 3600000) send one update,\nwith the state then", 0,
            windowMs(LoadModel::MaxWindow), "a number of milliseconds",
            [](Options &o, double v) { o.params.load.coalesce = windowOf(v); },
            [](const Options &o) { return windowMs(o.params.load.coalesce); })
            .sweptAs("coalesce-ms", 5),
        number(
            "--defer-offline-ms", "W",
            "going offline is told W ms (0 to 3600000) later, not at all when\nback by then", 0,
            windowMs(LoadModel::MaxWindow), "a number of milliseconds",
            [](Options &o, double v) { o.params.load.deferOffline = windowOf(v); },
            [](const Options &o) { return windowMs(o.params.load.deferOffline); }),
        whole(
            "--rate-limit", "N",
            "most updates a second to one receiver, 1 to 1000000000, the others\nsent later (no limit by "
            "default)",
            1, static_cast<double>(LoadModel::MaxRateLimit),
            [](Options &o, double v) { o.params.load.rateLimit = static_cast<std::int64_t>(v); }, nullptr),
        number(
            "--batch-ms", "W",
            "a server sends its messages for each other server together, every\nW ms (0 to 3600000)", 0,
            windowMs(LoadModel::MaxWindow), "a number of milliseconds",
            [](Options &o, double v) { o.params.load.batch = windowOf(v); },
            [](const Options &o) { return windowMs(o.params.load.batch); })
            .needing("--servers"),
        text("--graph", "FILE",
             "the buddies from an edge list: one 'u v' pair of node numbers a line,\n'#' or '%' comments; "
             "repeated pairs and self-pairs dropped and counted,\nnodes numbered densely in ascending order; "
             "the summary adds the\nnetwork's shape (takes the place of --nodes, --degree, --buddy-prob)",
             readGraph, nullptr),
        text("--scenario", "FILE",
             "a timeline from a TOML file: outages, login waves, the switching's\npace over the day, session "
             "lengths; the summary adds the peak\nmessages per second, its second and the recovery time",
             readScenarioOption, nullptr),
        text("--graph-model", "MODEL",
             "how the network is drawn: gnp (each pair with probability P), chung-lu:GAMMA\n(power-law "
             "expected "
             "degrees of mean K = P (N - 1), the tail falling as d^-GAMMA,\nGAMMA above 2) or clustered:K:T "
             "(mean degree K, households of consecutive\nnodes with all their triangles closed so that the "
             "mean clustering is T);\nnamed (gnp too), the summary adds the network's shape",
             readGraphModel, [](const Options &o) { return o.params.graphModel.text(); }),
        answer("--help", usage, "-h"),
        answer("--version", [] { return std::string("brisku-cli ") + TAVRIN_VERSION_STRING + "\n"; }),
    };
}

// The option an argument names, or null.
const Option *named(const std::string &name)
{
    for (const Option &row : optionTable())
        if (name == row.name || (row.alias && name == row.alias))
            return &row;
    return nullptr;
}

std::size_t indexOf(const Option &row)
{
    // Works by the address, so `row` must be a reference into optionTable() itself; for a copy of
    // a row the difference would mean nothing.
    return static_cast<std::size_t>(&row - optionTable().data());
}

// One argument: "--nodes=5" is the option --nodes and the value 5.
struct Argument {
    std::string name;
    std::string value;
    bool hasValue = false;
};

Argument split(const std::string &text)
{
    // Only the first equals sign divides, so --sweep=nodes=1:5:1 has the value nodes=1:5:1. An
    // argument that does not begin with two dashes stays whole. "--nodes=" yields an empty value
    // with hasValue true, which keeps the next argument from being taken as its value.
    const auto eq = text.find('=');
    if (text.rfind("--", 0) != 0 || eq == std::string::npos)
        return {text, {}, false};
    return {text.substr(0, eq), text.substr(eq + 1), true};
}

// Puts the value of a Whole, Number or Text option in, or says why not.
std::string readValue(const Option &row, const std::string &v, Options &o)
{
    if (row.kind == Option::Text) {
        // The reader stores the value itself and says what is wrong; the option's name is put in
        // front here, once for all readers.
        const std::string why = row.read(o, v);
        return why.empty() ? why : row.name + std::string(": ") + why;
    }
    long long n = 0;
    double d = 0;
    const bool read = row.kind == Option::Whole ? parseInteger(v, &n) : parseNumber(v, &d);
    if (row.kind == Option::Whole)
        d = static_cast<double>(n);
    // Text that is not a number and a number out of range get the same message, which states the
    // kind and the range wanted. The setter runs only after both tests, so its casts to whole
    // numbers see values within the row's limits.
    if (!read || !row.allows(d))
        return notWithin(row.name, v, row.what, row.low, row.high);
    row.set(o, d);
    return {};
}

// The rules between options, once all are read.
std::string checkTogether(Options &o, const std::vector<bool> &given)
{
    // `given` tells whether an option was named on the command line, which its value cannot: a
    // default typed out still counts. The results of named are dereferenced in these rules without
    // a test, so a misspelt name in a row or below would be a null pointer.
    const auto excluded = [](const Option &row) { return row.excludes ? named(row.excludes) : nullptr; };
    for (const Option &row : optionTable())
        if (excluded(row) && given[indexOf(row)] && given[indexOf(*excluded(row))])
            return row.excludes + std::string(" and ") + row.name + " exclude each other";
    // --metric and --until-ci each need the other, so either alone is refused. For --servers the
    // reason adds why it is needed.
    for (const Option &row : optionTable())
        if (row.needs && given[indexOf(row)] && !given[indexOf(*named(row.needs))])
            return row.name + std::string(": needs ") + row.needs
                   + (std::strcmp(row.needs, "--servers") == 0 ? " (it applies to the servers)" : "");
    // A command line without a sweep counts as one point. The limit holds for the product: 20
    // values with 10 repeats are 200 runs.
    const long long points = o.sweepName.empty() ? 1 : static_cast<long long>(o.sweepValues.size());
    if (points * o.repeat > MaxRuns)
        return "--sweep/--repeat: " + std::to_string(points) + " values times " + std::to_string(o.repeat)
               + " repeats are " + std::to_string(points * o.repeat) + " runs, more than the "
               + std::to_string(MaxRuns) + " allowed";
    // Sweeping an option conflicts like giving it: --buddy-prob excludes --degree, so it also
    // stops a sweep of degree. Giving --degree beside a sweep of degree is allowed, and the swept
    // values replace it.
    for (const Option &row : optionTable()) {
        const Option *other = excluded(row);
        if (other && other->swept && o.sweepName == other->swept && given[indexOf(row)])
            return "--sweep: " + o.sweepName + " cannot be swept with " + row.name;
    }
    // The file gives the nodes and their buddies.
    if (given[indexOf(*named("--graph"))]) {
        for (const char *other : {"--nodes", "--degree", "--buddy-prob", "--graph-model"})
            if (given[indexOf(*named(other))])
                return std::string("--graph: the file gives the nodes and their buddies; ") + other
                       + " cannot be given with it";
        if (o.sweepName == "nodes" || o.sweepName == "degree")
            return "--graph: the file gives the nodes and their buddies; " + o.sweepName
                   + " cannot be swept with it";
    }
    const bool untilCi = given[indexOf(*named("--until-ci"))];
    // An explicit --repeat 1 passes, as it is still a single run. untilCi is tested by itself
    // because its larger number of repeats is put in only further down.
    if (!o.traceFile.empty() && (o.repeat > 1 || untilCi || !o.sweepName.empty()))
        return "--trace: records one run, not the runs of --repeat, --until-ci or --sweep";
    if (untilCi && !o.sweepName.empty())
        return "--until-ci: cannot be given with --sweep";
    // With --until-ci the repeats are an upper bound. Asking `given` rather than the value lets an
    // explicit --repeat 1 stand instead of taking it for the default.
    if (untilCi && !given[indexOf(*named("--repeat"))])
        o.repeat = UntilCiRuns;
    // A clustered network has a mean degree of its own.
    if (o.params.graphModel.kind == GraphModel::Clustered) {
        for (const char *other : {"--degree", "--buddy-prob"})
            if (given[indexOf(*named(other))])
                return std::string("--graph-model: clustered:K:T sets the mean degree; ") + other
                       + " cannot be given with it";
        if (o.sweepName == "degree")
            return "--graph-model: clustered:K:T sets the mean degree; degree cannot be swept with it";
    }
    // Without the flag, progress appears only when standard error is a terminal, so redirected
    // output stays free of it.
    if (!given[indexOf(*named("--progress"))])
        o.progress = isatty(STDERR_FILENO) != 0;
    return {};
}

// Goes through the arguments from left to right and stops at the first reason. By then o may be
// partly filled, so it is of use only after an empty return with no answer set.
std::string readArguments(int argc, const char *const *argv, Options &o, std::string *answer)
{
    std::vector<bool> given(optionTable().size());
    for (int i = 1; i < argc; ++i) {
        const Argument a = split(argv[i]);
        const Option *row = named(a.name);
        if (!row)
            return (a.name.empty() ? "''" : a.name) + ": unknown option";
        // An option may be given twice: the setters and readers overwrite, so the last value
        // stands.
        given[indexOf(*row)] = true;
        if (row->kind == Option::Flag || row->kind == Option::Answer) {
            if (a.hasValue)
                return a.name + ": takes no value ('" + a.name + "=" + a.value + "' given)";
            // An answer ends the reading at once, without the rules between options. "--help
            // --bogus" therefore prints the help, while "--bogus --help" is refused for its first
            // argument.
            if (row->kind == Option::Answer) {
                *answer = row->answer();
                return {};
            }
            row->on(o);
            continue;
        }
        if (!a.hasValue && i + 1 >= argc)
            return a.name + ": needs a value";
        // Without an equals sign the next argument is the value, whatever it looks like, and the
        // increment keeps it from being read as an option. "--nodes --degree" thus fails because
        // "--degree" is not a whole number.
        const std::string why = readValue(*row, a.hasValue ? a.value : argv[++i], o);
        if (!why.empty())
            return why;
    }
    return checkTogether(o, given);
}

// The parameters of one run: the options with the swept value put in, that
// value checked as the option's own would be.
std::string runParameters(const Options &o, std::optional<double> swept, const MemoryRoom &room,
                          Parameters *out)
{
    // Works on a copy, so one point of the sweep leaves nothing behind for the next. The swept
    // value goes in through the same range check and setter as one typed on the command line.
    Options run = o;
    if (swept) {
        const Option &row = *sweptOption(o.sweepName);
        const double v = *swept;
        if (!row.allows(v))
            return notWithin(row.name, sweepLabel(v), row.what, row.low, row.high) + " (in --sweep)";
        row.set(run, v);
    }
    Parameters &p = run.params;
    // Must come after the swept value is in, since both the degree and the number of nodes can be
    // swept. By the help's formula K / (N - 1), a degree of 10 gives P = 0.1 at 101 nodes and 0.05
    // at 201.
    if (run.degree)
        p.buddyProb = Parameters::probabilityForDegree(*run.degree, p.nodes);
    std::string why = p.check(room);
    // The pairs come from the buddy probability when no degree is given.
    const std::string pairs = "--nodes/--degree:";
    // The reason may begin with options the user did not give. Its prefix is exchanged for those
    // the size of the network really came from, the graph file first, then a clustered model, then
    // the buddy probability. The text after the prefix is kept.
    if (p.graph && why.compare(0, pairs.size(), pairs) == 0)
        why.replace(0, pairs.size(), "--graph:");
    else if (p.graphModel.kind == GraphModel::Clustered && why.compare(0, pairs.size(), pairs) == 0)
        why.replace(0, pairs.size(), "--nodes/--graph-model:");
    else if (!run.degree && why.compare(0, pairs.size(), pairs) == 0)
        why.replace(0, pairs.size(), "--nodes/--buddy-prob:");
    else if (p.graph && why.compare(0, 8, "--nodes:") == 0)
        why.replace(0, 8, "--graph:");
    if (!why.empty())
        return swept ? why + " (in --sweep)" : why;
    *out = p;
    return {};
}

// The usage line: every option but the answers, an option and the one it
// excludes in one bracket, wrapped within UsageWidth.
constexpr std::size_t UsageWidth = 101;

std::string usageLine()
{
    const std::string start = "Usage: brisku-cli ";
    std::vector<std::string> items;
    const Option *before = nullptr;
    for (const Option &row : optionTable()) {
        if (row.kind == Option::Answer)
            continue;
        std::string item = row.name;
        if (*row.value)
            item += std::string(" ") + (row.usageValue ? row.usageValue : row.value);
        // The excluding option goes inside the bracket of the one before it, in front of the
        // closing sign: "[--degree K]" becomes "[--degree K | --buddy-prob P]".
        if (row.excludes && before && std::strcmp(row.excludes, before->name) == 0)
            items.back().insert(items.back().size() - 1, " | " + item);
        else
            items.push_back("[" + item + "]");
        before = &row;
    }
    std::string out, line = start;
    for (const std::string &item : items) {
        // A line longer than its start holds at least one item. Without that condition an item too
        // wide for any line would leave an empty line before it. The 1 is the blank between items,
        // and new lines are indented by the width of the start, so the same test fits them.
        if (line.size() > start.size() && line.size() + 1 + item.size() > UsageWidth) {
            out += line + "\n";
            line = std::string(start.size(), ' ');
        }
        line += (line.size() > start.size() ? " " : "") + item;
    }
    return out + line + "\n";
}

// The list of options: each with its value, then its help from HelpColumn
// on, with its range and default; the options with no help (--help,
// --version) together on one line.
constexpr std::size_t HelpColumn = 21;

std::string optionList()
{
    std::string out, bare;
    for (const Option &row : optionTable()) {
        const std::string label = row.name + std::string(*row.value ? " " : "") + row.value;
        if (row.help.empty()) {
            bare += (bare.empty() ? "" : ", ") + label;
            continue;
        }
        // Names without help are collected until a row with help follows and then printed before
        // it. Those at the end of the table are put out by the return below.
        if (!bare.empty())
            out += "  " + bare + "\n";
        bare.clear();
        std::string help = row.help;
        // The names go in here and not in buildTable, because sweptNames reads optionTable(), and
        // calling that while its static table is still being built would be undefined behaviour.
        // The 7 is the length of "{swept}".
        const auto swept = help.find("{swept}");
        if (swept != std::string::npos)
            help.replace(swept, 7, sweptNames());
        if (row.listsRange)
            help += ", " + rangeText(row.low, row.high);
        if (row.listsDefault && !row.defaultText().empty())
            help += " (default " + row.defaultText() + ")";
        std::string text = "  " + label;
        // "  --nodes N" has 11 characters and is filled up to the column. "  --sweep
        // NAME=FROM:TO:STEP" has 27, so its help starts on the next line. A label must be shorter
        // than the column for at least one blank to remain.
        if (text.size() < HelpColumn)
            text.resize(HelpColumn, ' ');
        else
            text += "\n" + std::string(HelpColumn, ' ');
        // A newline within the help carries on under the help column, so the texts in the table
        // need no indentation of their own.
        for (const char c : help)
            text += c == '\n' ? "\n" + std::string(HelpColumn, ' ') : std::string(1, c);
        out += text + "\n";
    }
    return bare.empty() ? out : out + "  " + bare + "\n";
}

// The length of the UTF-8 sequence at `at` when it is a character that
// prints (U+00A0 and above, or ASCII from space to '~'), else 0.
std::size_t printableCharacter(const std::string &text, std::size_t at)
{
    // char may be signed, and a byte such as 0xc3 would then be negative and fail the comparisons
    // below.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned lead = byte(at);
    if (lead >= 0x20 && lead < 0x7f)
        return 1;
    // Below 0xc2 lie the control characters, DEL, the continuation bytes and the leads 0xc0 and
    // 0xc1, which can only begin overlong forms. Above 0xf4 the code would pass U+10FFFF.
    const std::size_t length = lead > 0xf4 ? 0 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
    // A sequence cut off by the end of the text is refused, which also keeps the loop below from
    // reading past it.
    if (length == 0 || text.size() - at < length)
        return 0;
    // Leaves the payload bits of the lead byte: 5, 4 or 3 for lengths 2, 3 and 4. For the bytes c3
    // a9, 0xc3 gives 3, and 3 << 6 | 0x29 is 0xe9, a printable character of length 2.
    unsigned code = lead & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xc0) != 0x80)
            return 0;
        code = code << 6 | (byte(at + k) & 0x3f);
    }
    // Overlong forms, surrogates and beyond U+10FFFF are not UTF-8; U+0080
    // to U+009F are the C1 controls.
    const unsigned least[] = {0, 0, 0xa0, 0x800, 0x10000};
    // The bytes c2 9b decode to 0x9b, below the 0xa0 demanded for two bytes, and e0 80 af to 0x2f,
    // below 0x800: both are refused. The table is indexed by the length, so its first two entries
    // are unused.
    if (code < least[length] || (code >= 0xd800 && code < 0xe000) || code > 0x10ffff)
        return 0;
    return length;
}

// A reason quotes what it refuses: control characters (a newline in an
// argument, an escape sequence, C1's CSI) and bytes that are not UTF-8 are
// shown as \xNN, so that it stays one harmless line of text.
std::string printable(const std::string &text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = printableCharacter(text, i);
        if (n > 0) {
            out.append(text, i, n);
            i += n;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(text[i]));
            out += buf;
            // Moves on by a single byte, so a good character right after a bad one is kept. The
            // bytes c2 9b come out as \xc2\x9b.
            ++i;
        }
    }
    return out;
}

} // namespace

// Both ends belong to the range, and a NaN fails the comparisons. The check for whole numbers
// matters for sweeps, whose values are doubles: nodes=1:2:0.5 is refused at 1.5.
bool Option::allows(double v) const
{
    return (kind != Whole || v == std::floor(v)) && v >= low && v <= high;
}

std::string Option::defaultText() const
{
    // Asks a freshly made Options, so the help shows the default really in force and needs no
    // second copy of it. An empty text means there is none to show.
    if (shown)
        return shown(Options{});
    if (!get)
        return {};
    const double v = get(Options{});
    return kind == Whole ? std::to_string(static_cast<long long>(v)) : report::exact(v);
}

// Built at the first call and not changed afterwards. Pointers and indices into it, as
// sweptOption, named and indexOf hand out, rely on that.
const std::vector<Option> &optionTable()
{
    static const std::vector<Option> table = buildTable();
    return table;
}

std::string usage()
{
    return usageLine()
           + "\n"
             "Simulates a presence network in virtual time: N nodes, each pair buddies with probability P,\n"
             "every node switching between online and offline and telling its buddies, some messages lost.\n"
             "\n"
           + optionList()
           + "\n"
             "A run that needs more memory than this process may get (its ulimit -v, the memory\n"
             "the machine has available) is refused before anything runs.\n"
             "\n"
             "A run starts as if the network had always been running (each node's state and first switch\n"
             "drawn from the steady state of its switching, every view current). The percentiles of\n"
             "delay_ms are interpolated within histogram buckets under 0.8 % wide: never more than 0.8 %\n"
             "from the exact percentile of the delays delivered, exact below 0.000256 ms.\n";
}

// The reason is made printable here, in one place, whichever check it came from. An empty reason
// stays empty, so a caller has to look at *answer too before running anything.
std::string parse(int argc, const char *const *argv, Options &o, std::string *answer)
{
    return printable(readArguments(argc, argv, o, answer));
}

// Expects `points` and `runs` to be empty, as it appends to `runs` and, without a sweep, to
// `points`. A point without a value stands for the options as given. On a refusal both may already
// hold entries.
std::string planRuns(const Options &o, const MemoryRoom &room, std::vector<std::optional<double>> *points,
                     std::vector<Parameters> *runs)
{
    if (o.sweepName.empty())
        points->push_back(std::nullopt);
    else
        points->assign(o.sweepValues.begin(), o.sweepValues.end());
    // Each point's options, the sweep's values left out of the copy.
    Options base = o;
    // Swapping with an empty vector releases the memory as well. runParameters copies the options
    // once for each point, and without this each copy would carry all the values of the sweep.
    std::vector<double>().swap(base.sweepValues);
    if (!o.graphFile.empty()) {
        auto graph = std::make_shared<ImportedGraph>();
        const std::string why = readEdgeList(o.graphFile, graph.get());
        if (!why.empty())
            return "--graph: " + why;
        // The node count must be set before runParameters, which checks the parameters with it,
        // and read before the next line moves the pointer away. The graph is shared, so the many
        // copies of Parameters do not repeat it.
        base.params.nodes = graph->nodeCount();
        base.params.graph = std::move(graph);
    }
    if (!o.scenarioFile.empty()) {
        auto scenario = std::make_shared<Scenario>();
        const std::string why = readScenarioFile(o.scenarioFile, scenario.get());
        if (!why.empty())
            return "--scenario: " + why;
        base.params.scenario = std::move(scenario);
    }
    // The runs lie point by point, with all repeats of a point together. Each point is checked
    // once, and one bad value refuses the whole plan before anything is simulated.
    for (const auto &point : *points) {
        Parameters p;
        const std::string bad = runParameters(base, point, room, &p);
        if (!bad.empty())
            return bad;
        for (long long k = 0; k < o.repeat; ++k) {
            Parameters r = p;
            // Each point uses the same seeds: with seed 7 and 3 repeats they are 7, 8 and 9. The
            // addition is unsigned, so a seed near the upper end wraps around to 0.
            r.seed = p.seed + static_cast<std::uint64_t>(k);
            runs->push_back(r);
        }
    }
    // The runs of one command line print one table: when any is of the load
    // model (a swept coalescing window of 0 and more), all are.
    const bool load =
        std::any_of(runs->begin(), runs->end(), [](const Parameters &r) { return r.load.active(); });
    if (load)
        for (Parameters &r : *runs)
            r.load.chosen = true;
    // A summary without results, given just the sections these runs will have, is enough to look
    // the name up. A wrong --metric is thus refused before the first run, with a list of the names
    // that would do.
    if (!o.metric.empty()) {
        Summary figures;
        if (load)
            figures.load = LoadFigures();
        figures.shapeShown = !o.graphFile.empty() || o.params.drawnShape;
        figures.linesShown = !o.graphFile.empty();
        double v = 0;
        if (!report::figure(figures, o.metric, &v)) {
            std::string list;
            for (const std::string &name : report::figureNames(figures))
                list += (list.empty() ? "" : ", ") + name;
            // planRuns does not pass its reasons through parse, so the quoted name is made
            // printable here.
            return "--metric: '" + printable(o.metric) + "' is not a figure of these runs' summary (" + list
                   + ")";
        }
    }
    return {};
}

// True when the half width of the confidence interval is at most the wanted share of the mean.
// *halfWidthShare starts at HUGE_VAL, which is what the caller sees as long as nothing can be
// computed.
bool confidentEnough(const Options &o, const std::vector<Summary> &done, double *halfWidthShare)
{
    *halfWidthShare = HUGE_VAL;
    // One run has no spread: the division by n - 1 below would be by 0.
    if (done.size() < 2)
        return false;
    std::vector<double> v;
    for (const Summary &s : done) {
        double x = 0;
        if (!report::figure(s, o.metric, &x))
            return false;
        v.push_back(x);
    }
    const double n = static_cast<double>(v.size());
    double sum = 0;
    for (const double x : v)
        sum += x;
    const double mean = sum / n;
    double sq = 0;
    for (const double x : v)
        sq += (x - mean) * (x - mean);
    // The sample standard deviation, with n - 1: the values 9, 10 and 11 have mean 10 and squares
    // summing to 2, which gives 1.
    const double half = confidenceHalfWidth(std::sqrt(sq / (n - 1)), v.size());
    // A figure the same in every run has no spread to narrow.
    if (half == 0) {
        *halfWidthShare = 0;
        return true;
    }
    *halfWidthShare = mean != 0 ? half / std::fabs(mean) : HUGE_VAL;
    // A half width of 0.25 around a mean of 10 is a share of 0.025, enough for a limit of 0.05 but
    // not for 0.01. With a mean of 0 the share is HUGE_VAL, so runs that differ do not meet any
    // limit.
    return *halfWidthShare <= o.untilCi;
}

std::string sweepLabel(double v)
{
    return report::exact(v);
}

// Begins after the program's name, so the path it was started by does not matter. The order of the
// arguments does, as does their spelling: --nodes=5 and --nodes 5 give different input.
std::uint64_t argumentsDigest(int argc, const char *const *argv)
{
    // FNV-1a over each argument's length and bytes.
    std::uint64_t h = 0xcbf29ce484222325ULL;
    const auto add = [&h](unsigned char c) {
        h ^= c;
        h *= 0x100000001b3ULL;
    };
    for (int i = 1; i < argc; ++i) {
        const std::size_t n = std::strlen(argv[i]);
        // The length goes in ahead of the bytes, lowest byte first, so the arguments "ab" "c" and
        // "a" "bc" feed the hash different input although their letters run together the same.
        for (int k = 0; k < 8; ++k)
            add(static_cast<unsigned char>(n >> (8 * k)));
        for (std::size_t k = 0; k < n; ++k)
            add(static_cast<unsigned char>(argv[i][k]));
    }
    return h;
}

} // namespace briskucli
