#include "parameters.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace presence {

namespace {

// A finite, non-negative number of milliseconds, as whole nanoseconds.
bool parseMillis(const std::string &text, Nanos *out)
{
    if (text.empty() || text.size() > 30)
        return false;
    const char *begin = text.c_str();
    char *end = nullptr;
    errno = 0;
    const double ms = std::strtod(begin, &end);
    if (errno != 0 || end != begin + text.size() || !std::isfinite(ms) || ms < 0 || ms > 1e12)
        return false;
    // strtod also takes "inf", hex and leading blanks; only plain decimals here.
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || c == '.'))
            return false;
    *out = static_cast<Nanos>(std::llround(ms * 1e6));
    return true;
}

std::string millis(Nanos ns)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.6f", static_cast<double>(ns) / 1e6);
    std::string s = buf;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

std::string gib(double bytes)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.1f GiB", bytes / (1024.0 * 1024.0 * 1024.0));
    return buf;
}

} // namespace

bool Latency::parse(const std::string &text)
{
    const auto colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string kindText = text.substr(0, colon);
    const std::string rest = text.substr(colon + 1);
    Latency l;
    if (kindText == "const") {
        l.kind = Constant;
        if (!parseMillis(rest, &l.low))
            return false;
        l.high = l.low;
    } else if (kindText == "uniform") {
        l.kind = Uniform;
        const auto second = rest.find(':');
        if (second == std::string::npos || !parseMillis(rest.substr(0, second), &l.low)
            || !parseMillis(rest.substr(second + 1), &l.high) || l.low > l.high)
            return false;
    } else if (kindText == "exp") {
        l.kind = Exponential;
        if (!parseMillis(rest, &l.mean) || l.mean <= 0)
            return false;
        l.low = l.high = 0;
    } else {
        return false;
    }
    *this = l;
    return true;
}

std::string Latency::text() const
{
    switch (kind) {
    case Constant:
        return "const:" + millis(low);
    case Uniform:
        return "uniform:" + millis(low) + ":" + millis(high);
    case Exponential:
        break;
    }
    return "exp:" + millis(mean);
}

double Latency::meanNanos() const
{
    switch (kind) {
    case Constant:
        return static_cast<double>(low);
    case Uniform:
        return (static_cast<double>(low) + static_cast<double>(high)) / 2.0;
    case Exponential:
        break;
    }
    return static_cast<double>(mean);
}

double Parameters::probabilityForDegree(double degree, std::int64_t n)
{
    if (n < 2 || degree <= 0)
        return 0.0;
    const double p = degree / static_cast<double>(n - 1);
    return p > 1.0 ? 1.0 : p;
}

double Parameters::expectedPairs() const
{
    const double n = static_cast<double>(nodes);
    return buddyProb * n * (n - 1) / 2.0;
}

double Parameters::estimatedBytes() const
{
    const double pairs = expectedPairs();
    // Messages cross a boundary while they travel: the sending rate times the
    // mean travel time, plus a second's worth for the slowest senders.
    const double meanSwitch = (static_cast<double>(switchLow) + static_cast<double>(switchHigh)) / 2.0;
    const double sentPerNano = meanSwitch > 0 ? 2.0 * pairs / meanSwitch : 0.0;
    const double inFlight = sentPerNano * latency.meanNanos() * (1.0 - dropRate / 100.0);
    return footprint::PerNode * static_cast<double>(nodes) + footprint::PerPair * pairs
           + footprint::PerInFlight * inFlight;
}

std::string Parameters::check(double share) const
{
    if (nodes < 0 || nodes > MaxNodes)
        return "--nodes: " + std::to_string(nodes) + " is outside 0 to 100000000";
    if (!(buddyProb >= 0.0 && buddyProb <= 1.0))
        return "--buddy-prob: must be between 0 and 1";
    if (!(dropRate >= 0.0 && dropRate <= 100.0))
        return "--drop-rate: must be between 0 and 100";
    if (seconds < 0 || seconds > 10000000)
        return "--seconds: " + std::to_string(seconds) + " is outside 0 to 10000000";
    if (switchLow < 0 || switchLow > switchHigh)
        return "--switch-ms: the lower bound is above the upper bound";
    if (switchHigh <= 0)
        return "--switch-ms: the upper bound must be above 0 (a node would switch forever at one instant)";
    // A node's switches are numbered in 32 bits.
    const double meanSwitch = (static_cast<double>(switchLow) + static_cast<double>(switchHigh)) / 2.0;
    if (static_cast<double>(seconds) * static_cast<double>(Second) / meanSwitch > 2e9)
        return "--switch-ms: a node would switch more than 2000000000 times in " + std::to_string(seconds)
               + " seconds";
    const double need = estimatedBytes();
    const double have = machineMemoryBytes();
    if (have > 0 && need * share > have) {
        if (share < 1.0)
            return "--nodes/--degree: the network needs about " + gib(need) + ", " + gib(need * share)
                   + " of it on this machine, more than its " + gib(have);
        return "--nodes/--degree: the network needs about " + gib(need) + ", more than this machine's "
               + gib(have);
    }
    return {};
}

double machineMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || size <= 0)
        return 0.0;
    return static_cast<double>(pages) * static_cast<double>(size);
}

} // namespace presence
