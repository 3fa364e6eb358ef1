/*
 * Reads a timeline of session lengths, pace changes, outages and waves from TOML, and draws a
 * node's states, delays and choices from it. readScenarioFile passes the bytes to readScenario,
 * whose helpers throw a Mistake at the first wrong value; it becomes the returned line of text,
 * and *out is written only on success. What depends on the run's parameters is left to check. The
 * drawing methods keep no state between calls, so equal streams give equal results. The lookups
 * rely on rate and phases being sorted by time, which readRoot ensures.
 */
#include "scenario.h"

#include "randomstream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include <toml++/toml.h>

namespace presence {

namespace {

constexpr double MaxNanos = 1e15; // about eleven days, far past any run's end

Nanos clampNanos(double ns)
{
    // Written as a negation so that NaN lands here too; 0.4 ns becomes 1.
    if (!(ns >= 1))
        return 1;
    // The comparison comes before the cast because converting a double beyond the integer's range
    // is undefined; infinity ends at MaxNanos.
    return ns < MaxNanos ? static_cast<Nanos>(ns) : static_cast<Nanos>(MaxNanos);
}

// A standard normal draw (Box-Muller, the cosine half).
double normal(RandomStream &s)
{
    const double r = std::sqrt(-2.0 * std::log(s.unitOpenBelow()));
    // The sine half is dropped, so a call takes two numbers from the stream and leaves nothing
    // over for the next.
    return r * std::cos(2.0 * M_PI * s.unit());
}

// Gamma of shape a >= 1 and scale 1 (Marsaglia and Tsang).
double gammaDraw(double a, RandomStream &s)
{
    // For a = 1.5, d is about 1.167 and c about 0.309, so the inner loop redraws an x at or below
    // about -3.24.
    const double d = a - 1.0 / 3.0;
    const double c = 1.0 / std::sqrt(9.0 * d);
    for (;;) {
        double x, v;
        do {
            x = normal(s);
            v = 1.0 + c * x;
        } while (v <= 0);
        v = v * v * v;
        // A refused candidate starts again with a new x, so the count of numbers taken from the
        // stream varies from call to call.
        const double u = s.unitOpenBelow();
        if (std::log(u) < 0.5 * x * x + d - d * v + d * std::log(v))
            return d * v;
    }
}

// Accepts text that is a finite decimal number from end to end; *out is left alone otherwise.
bool number(const std::string &text, double *out)
{
    if (text.empty() || text.size() > 30)
        return false;
    char *end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so "4x" ends short of the text, and
    // "1e999" comes back infinite.
    if (end != text.c_str() + text.size() || !std::isfinite(v))
        return false;
    // strtod also takes leading blanks and hexadecimal such as "0x10"; this set of characters
    // shuts them out.
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+'))
            return false;
    *out = v;
    return true;
}

std::string shortest(double v)
{
    // Seventeen significant digits read back as the same double: 5 is written "5", 0.1 as
    // "0.10000000000000001".
    std::ostringstream s;
    s.precision(17);
    s << v;
    return s.str();
}

} // namespace

// Fills a local copy and assigns it at the end, so a refused text leaves the object as it was.
std::string SessionLength::parse(const std::string &text)
{
    // Exactly two colons are wanted. In "uniform:0:4000" they stand at 7 and 9, which gives
    // "uniform", "0" and "4000".
    const auto colon = text.find(':');
    const auto second = colon == std::string::npos ? std::string::npos : text.find(':', colon + 1);
    if (second == std::string::npos || text.find(':', second + 1) != std::string::npos)
        return "'" + text + "' is not uniform:A:B, lognormal:MU:SIGMA, pareto:ALPHA:XMIN or weibull:K:L";
    const std::string kindText = text.substr(0, colon);
    SessionLength l;
    if (kindText == "uniform")
        l.kind = Uniform;
    else if (kindText == "lognormal")
        l.kind = LogNormal;
    else if (kindText == "pareto")
        l.kind = Pareto;
    else if (kindText == "weibull")
        l.kind = Weibull;
    else
        return "'" + kindText + "' is not uniform, lognormal, pareto or weibull";
    if (!number(text.substr(colon + 1, second - colon - 1), &l.a) || !number(text.substr(second + 1), &l.b))
        return "'" + text + "' does not hold two numbers after '" + kindText + ":'";
    switch (l.kind) {
    case Uniform:
        // A may equal B, which makes every length the same; B above 0 keeps the mean above 0.
        if (!(l.a >= 0 && l.a <= l.b && l.b > 0 && l.b <= 1e9))
            return "uniform:A:B needs 0 <= A <= B, B above 0 and at most 1000000000 (milliseconds)";
        break;
    case LogNormal:
        if (!(l.a >= -20 && l.a <= 30))
            return "lognormal's MU must be from -20 to 30";
        if (!(l.b > 0 && l.b <= 5))
            return "lognormal's SIGMA must be above 0 and at most 5";
        break;
    case Pareto:
        // Both the mean and the residual draw divide by ALPHA - 1, so 1 itself must be refused.
        if (!(l.a > 1 && l.a <= 100))
            return "pareto's ALPHA must be above 1 (a finite mean) and at most 100";
        if (!(l.b > 0 && l.b <= 1e9))
            return "pareto's XMIN must be above 0 and at most 1000000000 (milliseconds)";
        break;
    case Weibull:
        // The lower bound keeps 1 / K at 10 or less, so the powers and the gamma function stay
        // finite.
        if (!(l.a >= 0.1 && l.a <= 100))
            return "weibull's K must be from 0.1 to 100";
        if (!(l.b > 0 && l.b <= 1e9))
            return "weibull's L must be above 0 and at most 1000000000 (milliseconds)";
        break;
    }
    *this = l;
    return {};
}

std::string SessionLength::text() const
{
    // Indexed by kind, so the names must keep the order of the enumerators.
    static const char *const names[] = {"uniform", "lognormal", "pareto", "weibull"};
    return std::string(names[kind]) + ":" + shortest(a) + ":" + shortest(b);
}

// Closed forms of the means: uniform:0:4000 gives 2000, pareto:3:1000 gives 3 * 1000 / 2 = 1500,
// and weibull:1:2000 gives 2000, since the gamma function of 2 is 1.
double SessionLength::meanMillis() const
{
    switch (kind) {
    case Uniform:
        return (a + b) / 2;
    case LogNormal:
        return std::exp(a + b * b / 2);
    case Pareto:
        return a * b / (a - 1);
    case Weibull:
        return b * std::tgamma(1 + 1 / a);
    }
    return 0;
}

// Uniform, Pareto and Weibull turn one uniform number into a length through the inverse of their
// distribution. For pareto:2:1000 a draw of 0.25 gives 1000 * 0.25^(-1/2) = 2000 ms.
Nanos SessionLength::draw(RandomStream &s) const
{
    double ms = 0;
    switch (kind) {
    case Uniform:
        ms = a + (b - a) * s.unit();
        break;
    case LogNormal:
        ms = std::exp(a + b * normal(s));
        break;
    case Pareto:
        ms = b * std::pow(s.unitOpenBelow(), -1 / a);
        break;
    case Weibull:
        ms = b * std::pow(-std::log(s.unitOpenBelow()), 1 / a);
        break;
    }
    return clampNanos(ms * 1e6);
}

Nanos SessionLength::drawResidual(RandomStream &s) const
{
    // A length drawn with density x f(x) / mean, cut at a uniform point, has
    // the residual's density (1 - F(x)) / mean.
    double ms = 0;
    switch (kind) {
    case Uniform: {
        // Density proportional to x on [A, B): the inverse of its distribution.
        const double u = s.unit();
        // With A = 0 and B = 4000, u = 0.25 gives 2000, where a plain draw would give 1000: long
        // sessions are more likely to be the one seen.
        ms = std::sqrt(a * a + u * (b * b - a * a));
        break;
    }
    case LogNormal:
        // Weighting a lognormal by its length keeps SIGMA and moves the mean of the logarithm up
        // by SIGMA squared.
        ms = std::exp(a + b * b + b * normal(s));
        break;
    case Pareto:
        // Weighting by length lowers the Pareto exponent by one, hence ALPHA - 1 here.
        ms = b * std::pow(s.unitOpenBelow(), -1 / (a - 1));
        break;
    case Weibull:
        // For the length-biased Weibull, (x / L)^K is a gamma draw of shape 1 + 1 / K, which is
        // above 1 as gammaDraw requires.
        ms = b * std::pow(gammaDraw(1 + 1 / a, s), 1 / a);
        break;
    }
    // The last factor is the uniform cut; what remains is still at least 1 ns.
    return clampNanos(ms * 1e6 * s.unit());
}

// The last point at or before t wins. With factor 2 from 10 s and 3 from 20 s, 9 s gives 1, 10 s
// gives 2 and 25 s gives 3. Stopping at the first later point needs the times to rise.
double Scenario::factorAt(Nanos t) const
{
    double f = 1;
    for (const RatePoint &r : rate) {
        if (r.at > t)
            break;
        f = r.factor;
    }
    return f;
}

// The pace is read once, at the moment the delay begins, and divides the whole of it; a rate point
// passed during the delay changes the next one.
Nanos Scenario::nextDelay(const Parameters &p, RandomStream &s, bool up, Nanos at) const
{
    const Nanos d = sessions ? (up ? online : offline).draw(s) : p.drawSwitchDelay(s);
    const double f = factorAt(at);
    // At pace 1 the drawn integer is returned as it is, without a trip through double.
    if (f == 1)
        return d;
    // Factor 2 turns 3000 ms into 1500 ms. A small factor stretches the delay, so the cap is
    // tested before the cast.
    const double scaled = static_cast<double>(d) / f;
    return scaled < MaxNanos ? static_cast<Nanos>(scaled) : static_cast<Nanos>(MaxNanos);
}

bool Scenario::drawStart(const Parameters &p, RandomStream &s, Nanos *first) const
{
    bool up;
    Nanos d;
    if (sessions) {
        const double on = online.meanMillis();
        // The chance of starting up is on / (on + off): means of 3000 and 1000 ms compare a number
        // times 4000 with 3000, three starts in four.
        up = s.unit() * (on + offline.meanMillis()) < on;
        d = (up ? online : offline).drawResidual(s);
    } else {
        // Without session lengths the top bit of one draw decides, up when it is 0. The state is
        // drawn before the delay, and swapping them would change the runs of a given seed.
        up = s.next() >> 63 == 0;
        d = p.drawFirstSwitch(s);
    }
    const double pace = factorAt(0);
    *first = pace == 1 ? d : static_cast<Nanos>(static_cast<double>(d) / pace);
    return up;
}

Nanos Scenario::firstEvent() const
{
    // The phases are sorted by start, so the front one is the earliest; start times are 0 or more,
    // which leaves -1 free to mean none.
    return phases.empty() ? -1 : phases.front().at;
}

bool Scenario::chosen(std::uint64_t seed, std::size_t k, std::uint64_t u, Nanos *delay) const
{
    // k must be a valid index into phases. It is also part of the stream's key, so asking again
    // about the same node and phase gives the same answer.
    const Phase &ph = phases[k];
    RandomStream s(streamKey(seed, ScenarioStream, k, u));
    if (!(s.unit() < ph.share))
        return false;
    // Without a window the chosen nodes act at once. The exponential form has the window as its
    // mean: 10 s and a draw of 0.5 give about 6.93 s, and it may run past the window, while the
    // uniform form stays below it.
    if (ph.window <= 0)
        *delay = 0;
    else if (ph.exponential)
        *delay = std::min<Nanos>(clampNanos(-static_cast<double>(ph.window) * std::log(s.unitOpenBelow())),
                                 static_cast<Nanos>(MaxNanos));
    else
        *delay = static_cast<Nanos>(s.below(static_cast<std::uint64_t>(ph.window)));
    return true;
}

std::string Scenario::check(const Parameters &p) const
{
    // An outage without a server holds -1, which this comparison lets through.
    for (const Phase &ph : phases)
        if (ph.server >= p.load.servers)
            return "--scenario: line " + std::to_string(ph.line) + ": the outage of server "
                   + std::to_string(ph.server)
                   + (p.load.servers == 0 ? std::string(" needs --servers")
                                          : " needs more than --servers " + std::to_string(p.load.servers))
                   + " (servers are numbered from 0)";
    // A node's switches are numbered in 32 bits: the quickest pace must not
    // pass that.
    double quickest = 1;
    // Starts from 1, the pace before the first point, so slower factors do not loosen the bound.
    for (const RatePoint &r : rate)
        quickest = std::max(quickest, r.factor);
    // The shorter of the two mean lengths, in nanoseconds, gives a cautious estimate of how often
    // a node switches.
    double mean = sessions ? std::min(online.meanMillis(), offline.meanMillis()) * 1e6
                           : (static_cast<double>(p.switchLow) + static_cast<double>(p.switchHigh)) / 2.0;
    mean /= quickest;
    // Multiplying instead of dividing also refuses a mean of 0. With a mean of 1 ms the limit is
    // 2000000 seconds, warm-up included.
    if (static_cast<double>(p.seconds + p.warmup) * static_cast<double>(Second) > 2e9 * mean)
        return "--scenario: a node would switch more than 2000000000 times in "
               + std::to_string(p.seconds + p.warmup) + " seconds";
    return {};
}

namespace {

// Thrown through fail by the readers below and caught in readScenario, so they need no error
// returns.
struct Mistake {
    int line;
    std::string what;
};

int lineOf(const toml::node &n)
{
    return std::max(1, static_cast<int>(n.source().begin.line));
}

// Does not return, so a caller may use a pointer right after the test that calls this when it is
// null.
[[noreturn]] void fail(const toml::node &at, const std::string &what)
{
    throw Mistake{lineOf(at), what};
}

// Refuses unknown keys, so a misspelt optional key is reported instead of leaving its default in
// force unnoticed.
void onlyKeys(const toml::table &t, const std::string &where, std::initializer_list<const char *> allowed)
{
    for (const auto &[key, value] : t) {
        const std::string k(key.str());
        if (std::find_if(allowed.begin(), allowed.end(), [&](const char *a) { return k == a; })
            == allowed.end()) {
            std::string list;
            for (const char *a : allowed)
                list += std::string(list.empty() ? "" : ", ") + a;
            fail(value, where + ": '" + k + "' is not one of " + list);
        }
    }
}

double numberAt(const toml::node &n, const std::string &key)
{
    // TOML keeps integers and floating-point numbers apart; both 5 and 5.0 are taken.
    if (const auto *i = n.as_integer())
        return static_cast<double>(i->get());
    if (const auto *f = n.as_floating_point()) {
        // TOML can write inf and nan, which the range tests of the callers would otherwise have to
        // deal with.
        if (!std::isfinite(f->get()))
            fail(n, key + ": must be a finite number");
        return f->get();
    }
    fail(n, key + ": must be a number");
}

// Seconds from 0 to the longest run.
Nanos secondsAt(const toml::node &n, const std::string &key)
{
    const double v = numberAt(n, key);
    if (!(v >= 0 && v <= static_cast<double>(Parameters::MaxSeconds)))
        fail(n, key + ": " + shortest(v) + " is not a number of seconds from 0 to "
                    + std::to_string(Parameters::MaxSeconds));
    // Rounded to the nearest nanosecond, since v * 1e9 may fall just below the whole number meant.
    return static_cast<Nanos>(std::llround(v * 1e9));
}

// A missing key has no line of its own, so the error points at the table. The reference lives as
// long as the parsed tree.
const toml::node &required(const toml::table &t, const char *key, const std::string &where)
{
    const toml::node *n = t.get(key);
    if (!n)
        fail(t, where + ": '" + key + "' is missing");
    return *n;
}

double shareAt(const toml::table &t, const std::string &where)
{
    const toml::node *n = t.get("share");
    if (!n)
        return 1;
    const double v = numberAt(*n, where + ".share");
    if (!(v >= 0 && v <= 1))
        fail(*n, where + ".share: " + shortest(v) + " is not a share from 0 to 1");
    return v;
}

SessionLength sessionAt(const toml::table &t, const char *key)
{
    const toml::node &n = required(t, key, "sessions");
    const auto *s = n.as_string();
    if (!s)
        fail(n, std::string("sessions.") + key + ": must be a text such as \"lognormal:8:1\"");
    SessionLength l;
    if (const std::string why = l.parse(s->get()); !why.empty())
        fail(n, std::string("sessions.") + key + ": " + why);
    return l;
}

const toml::table &tableAt(const toml::node &n, const std::string &key)
{
    const auto *t = n.as_table();
    if (!t)
        fail(n, key + ": must be a table");
    return *t;
}

// Appends the tables under `key` to *out in the file's order; a missing key adds none.
void readPhases(const toml::table &root, const char *key, Phase::Kind kind, std::vector<Phase> *out)
{
    const toml::node *n = root.get(key);
    if (!n)
        return;
    const auto *list = n->as_array();
    if (!list)
        fail(*n, std::string(key) + ": must be written [[" + key + "]], one table each");
    for (const toml::node &e : *list) {
        const std::string where = key;
        const toml::table &t = tableAt(e, where);
        Phase ph;
        ph.kind = kind;
        // Kept because check reports an outage after the parsed tree is gone.
        ph.line = lineOf(t);
        if (kind == Phase::Outage)
            onlyKeys(t, where, {"at", "back", "window", "spread", "share", "server"});
        else
            onlyKeys(t, where, {"at", "window", "spread", "share"});
        ph.at = secondsAt(required(t, "at", where), where + ".at");
        if (kind == Phase::Outage) {
            const toml::node &back = required(t, "back", where);
            ph.back = secondsAt(back, where + ".back");
            // Equal times are allowed: the nodes then start to come back the moment the outage
            // begins.
            if (ph.back < ph.at)
                fail(back, where + ".back: comes before its 'at'");
        }
        if (const toml::node *w = t.get("window"))
            ph.window = secondsAt(*w, where + ".window");
        if (const toml::node *s = t.get("spread")) {
            const auto *text = s->as_string();
            if (!text || (text->get() != "uniform" && text->get() != "exponential"))
                fail(*s, where + ".spread: must be \"uniform\" or \"exponential\"");
            ph.exponential = text->get() == "exponential";
        }
        ph.share = shareAt(t, where);
        // onlyKeys has already refused this key for a wave, so only an outage gets here with one.
        if (const toml::node *s = t.get("server")) {
            const auto *i = s->as_integer();
            if (!i || i->get() < 0 || i->get() >= LoadModel::MaxServers)
                fail(*s, where + ".server: must be a whole number from 0 to "
                             + std::to_string(LoadModel::MaxServers - 1));
            ph.server = i->get();
        }
        out->push_back(ph);
    }
}

Scenario readRoot(const toml::table &root)
{
    Scenario sc;
    onlyKeys(root, "the file", {"sessions", "rate", "outage", "wave"});
    if (const toml::node *n = root.get("sessions")) {
        const toml::table &t = tableAt(*n, "sessions");
        onlyKeys(t, "sessions", {"online", "offline"});
        sc.online = sessionAt(t, "online");
        sc.offline = sessionAt(t, "offline");
        // Set once both lengths have been read; giving one without the other is an error.
        sc.sessions = true;
    }
    if (const toml::node *n = root.get("rate")) {
        const toml::table &t = tableAt(*n, "rate");
        onlyKeys(t, "rate", {"at", "factor"});
        const toml::node &at = required(t, "at", "rate");
        const toml::node &factor = required(t, "factor", "rate");
        const auto *times = at.as_array();
        const auto *factors = factor.as_array();
        if (!times)
            fail(at, "rate.at: must be a list of seconds");
        if (!factors)
            fail(factor, "rate.factor: must be a list of numbers");
        // The two lists are paired by position, so a difference in length would leave a time
        // without its factor.
        if (times->size() != factors->size())
            fail(factor, "rate.factor: " + std::to_string(factors->size()) + " factors for "
                             + std::to_string(times->size()) + " times");
        if (times->size() > 100000)
            fail(at, "rate.at: more than 100000 times");
        for (std::size_t k = 0; k < times->size(); ++k) {
            RatePoint r;
            r.at = secondsAt(*times->get(k), "rate.at");
            // Equal times are refused too, so factorAt has one answer for each moment.
            if (!sc.rate.empty() && r.at <= sc.rate.back().at)
                fail(*times->get(k), "rate.at: the times must rise");
            r.factor = numberAt(*factors->get(k), "rate.factor");
            // Delays are divided by the factor, so 0 must not pass.
            if (!(r.factor > 0 && r.factor <= 1000))
                fail(*factors->get(k),
                     "rate.factor: " + shortest(r.factor) + " is not above 0 and at most 1000");
            sc.rate.push_back(r);
        }
    }
    readPhases(root, "outage", Phase::Outage, &sc.phases);
    readPhases(root, "wave", Phase::Wave, &sc.phases);
    if (sc.phases.size() > 10000)
        fail(root, "more than 10000 outages and waves");
    // Outages were read before waves, and a stable sort keeps them first at equal times. The
    // position becomes the k that keys the random streams, so ties must fall the same way each
    // time.
    std::stable_sort(sc.phases.begin(), sc.phases.end(),
                     [](const Phase &a, const Phase &b) { return a.at < b.at; });
    return sc;
}

// A refusal is one line of text: control characters, which the file's
// strings may hold, are shown as '?'.
std::string oneLine(std::string s)
{
    // The cast keeps UTF-8 bytes from 0x80 up, which a signed char would hold as negative and the
    // test would replace.
    for (char &c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return s;
}

} // namespace

std::string readScenario(const std::string &text, const std::string &name, Scenario *out)
{
    if (text.find('\0') != std::string::npos)
        return oneLine(name) + ":1: holds a NUL byte; a scenario is text";
    try {
        const toml::table root = toml::parse(text, name);
        *out = readRoot(root);
        return {};
    } catch (const toml::parse_error &e) {
        return oneLine(name + ":"
                       + std::to_string(std::max<long>(1, static_cast<long>(e.source().begin.line))) + ": "
                       + std::string(e.description()));
    } catch (const Mistake &m) {
        return oneLine(name + ":" + std::to_string(m.line) + ": " + m.what);
    }
}

std::string readScenarioFile(const std::string &path, Scenario *out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return path + ": cannot be read";
    std::string text;
    char buf[65536];
    // The last read usually comes up short and fails, yet gcount still tells how many bytes it
    // brought.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<std::size_t>(in.gcount()));
        // Tested after each block, so an oversized file is given up early instead of being read
        // whole.
        if (text.size() > 16 * 1024 * 1024)
            return path + ": larger than 16 MiB; a scenario is a short text";
    }
    // The loop also ends on a read error; bad tells that from the end of the file.
    if (in.bad())
        return path + ": cannot be read";
    return readScenario(text, path, out);
}

} // namespace presence
