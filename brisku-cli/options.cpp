#include "options.h"

#include "tavrinversion.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

using namespace presence;

namespace briskucli {

const char usage[] =
    "Usage: brisku-cli [--nodes N] [--degree K | --buddy-prob P] [--drop-rate R] [--seconds S]\n"
    "                  [--warmup S] [--seed X] [--switch-ms A:B] [--latency SPEC] [--format text|csv|json]\n"
    "                  [--summary] [--repeat K] [--sweep NAME=FROM:TO:STEP] [--progress] [--no-timing]\n"
    "\n"
    "Simulates a presence network in virtual time: N nodes, each pair buddies with probability P,\n"
    "every node switching between online and offline and telling its buddies, some messages lost.\n"
    "\n"
    "  --nodes N          nodes, 0 to 100000000 (default 100)\n"
    "  --degree K         expected buddies per node: P = K / (N - 1), at most 1\n"
    "  --buddy-prob P     each pair are buddies with probability P, 0 to 1 (default 0.5)\n"
    "  --drop-rate R      percent of messages lost, each on its own, 0 to 100 (default 5)\n"
    "  --seconds S        simulated seconds (default 60)\n"
    "  --warmup S         seconds simulated first and left out of every figure (default 0)\n"
    "  --seed X           seed of every random stream (default 1)\n"
    "  --switch-ms A:B    time between a node's switches, uniform in [A, B) ms (default 0:4000)\n"
    "  --latency SPEC     travel time of a message: const:MS, uniform:A:B or exp:MEAN (default "
    "uniform:5:50)\n"
    "  --format FORMAT    text (default), csv or json\n"
    "  --summary          print only the summary\n"
    "  --repeat K         run seeds X to X+K-1 and add their mean and standard deviation\n"
    "  --sweep NAME=FROM:TO:STEP\n"
    "                     one summary per value of drop-rate, nodes, degree or seconds,\n"
    "                     at most 10001 values; with --repeat at most 100000 runs in all\n"
    "  --progress         report progress and the time left on standard error (the default when\n"
    "                     it is a terminal)\n"
    "  --no-timing        leave the wall-clock figures out of the summary\n"
    "  --help, --version\n"
    "\n"
    "A run that needs more memory than this process may get (its ulimit -v, the memory\n"
    "the machine has available) is refused before anything runs.\n"
    "\n"
    "A run starts as if the network had always been running (each node's state and first switch\n"
    "drawn from the steady state of its switching, every view current). The percentiles of\n"
    "delay_ms are interpolated within histogram buckets under 0.8 % wide: never more than 0.8 %\n"
    "from the exact percentile of the delays delivered, exact below 0.000256 ms.\n";

namespace {

// v to `decimals` places.
double rounded(double v, int decimals)
{
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return std::strtod(text, nullptr);
}

// The decimal places v is written with, 0 to 15; -1 for more.
int decimalsOf(double v)
{
    for (int d = 0; d <= 15; ++d)
        if (rounded(v, d) == v)
            return d;
    return -1;
}

// A whole decimal number, nothing else.
bool parseInteger(const std::string &text, long long *out)
{
    if (text.empty() || text.size() > 19)
        return false;
    std::size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return false;
    for (std::size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9')
            return false;
    errno = 0;
    *out = std::strtoll(text.c_str(), nullptr, 10);
    return errno == 0;
}

bool parseNumber(const std::string &text, double *out)
{
    if (text.empty() || text.size() > 40)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+'))
            return false;
    char *end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // ERANGE below the smallest normal double is a number all the same,
    // rounded towards 0; above the largest it is not.
    const bool underflow = errno == ERANGE && std::fabs(v) <= DBL_MIN;
    if ((errno != 0 && !underflow) || end != text.c_str() + text.size() || !std::isfinite(v))
        return false;
    *out = v;
    return true;
}

// The parameters of one run: the options with the swept value put in.
std::string runParameters(const Options &o, std::optional<double> swept, const MemoryRoom &room,
                          Parameters *out)
{
    Parameters p = o.params;
    std::optional<double> degree = o.degree;
    if (swept) {
        const double v = *swept;
        if (o.sweepName == "drop-rate")
            p.dropRate = v;
        else if (o.sweepName == "degree")
            degree = v;
        else if (v != std::floor(v))
            return "--sweep: " + o.sweepName + " takes whole numbers";
        // Whole numbers within the option's range convert exactly.
        else if (o.sweepName == "nodes" && !(v >= 0 && v <= static_cast<double>(Parameters::MaxNodes)))
            return "--nodes: " + sweepLabel(v) + " is outside 0 to 100000000 (in --sweep)";
        else if (o.sweepName == "seconds" && !(v >= 0 && v <= static_cast<double>(Parameters::MaxSeconds)))
            return "--seconds: " + sweepLabel(v) + " is outside 0 to 10000000 (in --sweep)";
        else if (o.sweepName == "nodes")
            p.nodes = static_cast<std::int64_t>(v);
        else
            p.seconds = static_cast<std::int64_t>(v);
    }
    if (degree) {
        if (*degree < 0) // only a swept one: --degree itself is read as 0 or more
            return "--degree: " + sweepLabel(*degree) + " is below 0 (in --sweep)";
        p.buddyProb = Parameters::probabilityForDegree(*degree, p.nodes);
    }
    std::string why = p.check(room);
    // The pairs come from the buddy probability when no degree is given.
    const std::string pairs = "--nodes/--degree:";
    if (!degree && why.compare(0, pairs.size(), pairs) == 0)
        why.replace(0, pairs.size(), "--nodes/--buddy-prob:");
    if (!why.empty())
        return swept ? why + " (in --sweep)" : why;
    *out = p;
    return {};
}

std::string readArguments(int argc, const char *const *argv, Options &o, std::string *answer)
{
    bool haveProb = false;
    bool progressSet = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        std::string value;
        bool hasValue = false;
        const auto eq = a.find('=');
        if (a.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
            hasValue = true;
        }
        const auto take = [&](std::string *v) -> bool {
            if (hasValue) {
                *v = value;
                return true;
            }
            if (i + 1 >= argc)
                return false;
            *v = argv[++i];
            return true;
        };
        static const char *const flags[] = {"--help",    "-h",         "--version",
                                            "--summary", "--progress", "--no-timing"};
        for (const char *f : flags)
            if (hasValue && a == f)
                return a + ": takes no value ('" + a + "=" + value + "' given)";
        if (a == "--help" || a == "-h") {
            *answer = usage;
            return {};
        }
        if (a == "--version") {
            *answer = std::string("brisku-cli ") + TAVRIN_VERSION_STRING + "\n";
            return {};
        }
        if (a == "--summary") {
            o.summaryOnly = true;
            continue;
        }
        if (a == "--progress") {
            o.progress = progressSet = true;
            continue;
        }
        if (a == "--no-timing") {
            o.timing = false;
            continue;
        }
        static const char *const valued[] = {"--nodes",   "--degree", "--buddy-prob", "--drop-rate",
                                             "--seconds", "--seed",   "--switch-ms",  "--latency",
                                             "--format",  "--repeat", "--sweep",      "--warmup"};
        bool known = false;
        for (const char *k : valued)
            known = known || a == k;
        if (!known)
            return (a.empty() ? "''" : a) + ": unknown option";
        std::string v;
        if (!take(&v))
            return a + ": needs a value";
        long long n = 0;
        double d = 0;
        if (a == "--nodes") {
            if (!parseInteger(v, &n) || n < 0 || n > Parameters::MaxNodes)
                return "--nodes: '" + v + "' is not a whole number from 0 to 100000000";
            o.params.nodes = n;
        } else if (a == "--degree") {
            if (!parseNumber(v, &d) || d < 0)
                return "--degree: '" + v + "' is not a number of 0 or more";
            o.degree = d;
        } else if (a == "--buddy-prob") {
            if (!parseNumber(v, &d) || d < 0 || d > 1)
                return "--buddy-prob: '" + v + "' is not a probability from 0 to 1";
            o.params.buddyProb = d;
            haveProb = true;
        } else if (a == "--drop-rate") {
            if (!parseNumber(v, &d) || d < 0 || d > 100)
                return "--drop-rate: '" + v + "' is not a percentage from 0 to 100";
            o.params.dropRate = d;
        } else if (a == "--seconds") {
            if (!parseInteger(v, &n) || n < 0 || n > 10000000)
                return "--seconds: '" + v + "' is not a whole number from 0 to 10000000";
            o.params.seconds = n;
        } else if (a == "--warmup") {
            if (!parseInteger(v, &n) || n < 0 || n > Parameters::MaxSeconds)
                return "--warmup: '" + v + "' is not a whole number from 0 to 10000000";
            o.params.warmup = n;
        } else if (a == "--seed") {
            if (v.empty() || v.size() > 20 || v.find_first_not_of("0123456789") != std::string::npos)
                return "--seed: '" + v + "' is not a whole number of 0 or more";
            errno = 0;
            const unsigned long long s = std::strtoull(v.c_str(), nullptr, 10);
            if (errno != 0)
                return "--seed: '" + v + "' is too large";
            o.params.seed = s;
        } else if (a == "--switch-ms") {
            Latency range;
            if (!range.parse("uniform:" + v))
                return "--switch-ms: '" + v + "' is not A:B with 0 <= A <= B (milliseconds)";
            o.params.switchLow = range.low;
            o.params.switchHigh = range.high;
            if (range.high <= 0)
                return "--switch-ms: the upper bound must be above 0";
        } else if (a == "--latency") {
            if (!o.params.latency.parse(v))
                return "--latency: '" + v + "' is not const:MS, uniform:A:B (A <= B) or exp:MEAN (MEAN > 0)";
        } else if (a == "--format") {
            if (v == "text")
                o.format = Format::Text;
            else if (v == "csv")
                o.format = Format::Csv;
            else if (v == "json")
                o.format = Format::Json;
            else
                return "--format: '" + v + "' is not text, csv or json";
        } else if (a == "--repeat") {
            if (!parseInteger(v, &n) || n < 1 || n > 100000)
                return "--repeat: '" + v + "' is not a whole number from 1 to 100000";
            o.repeat = n;
        } else if (a == "--sweep") {
            const auto e = v.find('=');
            const std::string name = v.substr(0, e);
            if (e == std::string::npos
                || (name != "drop-rate" && name != "nodes" && name != "degree" && name != "seconds"))
                return "--sweep: '" + v
                       + "' is not NAME=FROM:TO:STEP with NAME drop-rate, nodes, degree or seconds";
            const std::string range = v.substr(e + 1);
            const auto c1 = range.find(':');
            const auto c2 = c1 == std::string::npos ? c1 : range.find(':', c1 + 1);
            double from = 0, to = 0, step = 0;
            if (c2 == std::string::npos || !parseNumber(range.substr(0, c1), &from)
                || !parseNumber(range.substr(c1 + 1, c2 - c1 - 1), &to)
                || !parseNumber(range.substr(c2 + 1), &step))
                return "--sweep: '" + range + "' is not FROM:TO:STEP";
            if (step <= 0 || from > to)
                return "--sweep: needs FROM <= TO and a STEP above 0";
            // The values FROM + k STEP up to TO, a rounding error past it included.
            const double steps = std::floor((to - from) / step + 1e-9);
            if (!(steps < static_cast<double>(MaxSweepValues)))
                return "--sweep: more than 10001 values";
            o.sweepName = name;
            o.sweepValues.clear();
            // 0 + 3 x 0.1 is 0.30000000000000004: the value meant is 0.3, the
            // sum to as many decimals as FROM and STEP have, when they have
            // at most 15.
            const int decimals = std::max(decimalsOf(from), decimalsOf(step));
            const bool decimal = decimalsOf(from) >= 0 && decimalsOf(step) >= 0;
            const long long count = static_cast<long long>(steps) + 1;
            for (long long k = 0; k < count; ++k) {
                const double sum = from + static_cast<double>(k) * step;
                double x = decimal ? rounded(sum, decimals) : sum;
                // A few units in the last place past TO is TO, rounded up on
                // the way (0.4 + 3 * 33.2 is 100.00000000000001).
                if (x > to && x - to <= 4 * (std::nextafter(to, HUGE_VAL) - to))
                    x = to;
                const double before = k == 0 ? from : o.sweepValues.back();
                if (k == 0 ? from + step == from : !(x > before))
                    return "--sweep: the step " + sweepLabel(step) + " does not move the value from "
                           + sweepLabel(before);
                o.sweepValues.push_back(x);
            }
        }
    }
    if (haveProb && o.degree)
        return "--degree and --buddy-prob exclude each other";
    const long long points = o.sweepName.empty() ? 1 : static_cast<long long>(o.sweepValues.size());
    if (points * o.repeat > MaxRuns)
        return "--sweep/--repeat: " + std::to_string(points) + " values times " + std::to_string(o.repeat)
               + " repeats are " + std::to_string(points * o.repeat) + " runs, more than the "
               + std::to_string(MaxRuns) + " allowed";
    if (!o.sweepName.empty() && o.sweepName == "degree" && haveProb)
        return "--sweep: degree cannot be swept with --buddy-prob";
    if (!progressSet)
        o.progress = isatty(STDERR_FILENO) != 0;
    return {};
}

// The length of the UTF-8 sequence at `at` when it is a character that
// prints (U+00A0 and above, or ASCII from space to '~'), else 0.
std::size_t printableCharacter(const std::string &text, std::size_t at)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned lead = byte(at);
    if (lead >= 0x20 && lead < 0x7f)
        return 1;
    const std::size_t length = lead > 0xf4 ? 0 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
    if (length == 0 || text.size() - at < length)
        return 0;
    unsigned code = lead & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xc0) != 0x80)
            return 0;
        code = code << 6 | (byte(at + k) & 0x3f);
    }
    // Overlong forms, surrogates and beyond U+10FFFF are not UTF-8; U+0080
    // to U+009F are the C1 controls.
    const unsigned least[] = {0, 0, 0xa0, 0x800, 0x10000};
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
            ++i;
        }
    }
    return out;
}

} // namespace

std::string parse(int argc, const char *const *argv, Options &o, std::string *answer)
{
    return printable(readArguments(argc, argv, o, answer));
}

std::string planRuns(const Options &o, const MemoryRoom &room, std::vector<std::optional<double>> *points,
                     std::vector<Parameters> *runs)
{
    if (o.sweepName.empty())
        points->push_back(std::nullopt);
    else
        points->assign(o.sweepValues.begin(), o.sweepValues.end());
    for (const auto &point : *points) {
        Parameters p;
        const std::string bad = runParameters(o, point, room, &p);
        if (!bad.empty())
            return bad;
        for (long long k = 0; k < o.repeat; ++k) {
            Parameters r = p;
            r.seed = p.seed + static_cast<std::uint64_t>(k);
            runs->push_back(r);
        }
    }
    return {};
}

std::string sweepLabel(double v)
{
    return report::exact(v);
}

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
        for (int k = 0; k < 8; ++k)
            add(static_cast<unsigned char>(n >> (8 * k)));
        for (std::size_t k = 0; k < n; ++k)
            add(static_cast<unsigned char>(argv[i][k]));
    }
    return h;
}

} // namespace briskucli
