/*
 * Turns simulation results into output text: figure tables as JSON, CSV or aligned columns, for a
 * single run, for repeated runs and for sweeps. Rows and summaries are first flattened into
 * ordered lists of named figures, and the three formats print from those lists, so a figure added
 * there appears in each of them. A list's order is the column order of the tables and the key
 * order of the JSON, and cells are matched to headers by position alone. Groups of runs are
 * reduced to mean, deviation and confidence interval over the same lists. The functions keep no
 * state between calls and return whole strings.
 */
#include "report.h"

#include "jsonwriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace presence::report {

// Without a precision argument, std::to_chars gives the shortest digits that read back to the same
// double, independent of the locale: 0.1 prints as 0.1, not 0.1000. The result is not
// null-terminated, hence the end pointer when the string is built.
std::string exact(double v)
{
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    return std::string(buf, end);
}

namespace {

// A figure's decimals, or Exact for a parameter: printed as given.
constexpr int Exact = -1;

// Values are held as double whatever their source, so a count is exact up to 2^53.
struct Field {
    std::string name; // "delay_ms.mean" nests in JSON, is "delay_ms_mean" in a table
    double value;
    int decimals;
};

// Formats a figure once for all output formats, so JSON and tables show the same digits.
std::string number(double v, int decimals)
{
    if (decimals == Exact)
        return exact(v);
    char buf[64];
    if (decimals == 0)
        std::snprintf(buf, sizeof buf, "%.0f", v);
    else
        std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    // "-0.000" and "0.000" are the same figure.
    std::string s = buf;
    // A small negative value such as -0.0004 at three decimals is rounded to "-0.000". The sign
    // goes only when nothing but zeros and the point follow it, so "-0.001" keeps its own.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

// Table form of a name: "delay_ms.p95" becomes "delay_ms_p95". Lookups by name in figure() compare
// against this form too, so two fields must not differ only by a dot against an underscore.
std::string flat(const std::string &name)
{
    std::string s = name;
    std::replace(s.begin(), s.end(), '.', '_');
    return s;
}

// The four names share one prefix and are pushed side by side because writeFields nests only
// neighbouring fields into one object.
void addDelay(std::vector<Field> &f, const DelaySummary &d, const std::string &name = "delay_ms")
{
    f.push_back({name + ".mean", d.mean, 3});
    f.push_back({name + ".p50", d.p50, 3});
    f.push_back({name + ".p95", d.p95, 3});
    f.push_back({name + ".p99", d.p99, 3});
}

// The load model's figures, after the plain model's.
void addLoad(std::vector<Field> &f, const std::optional<LoadFigures> &load)
{
    // Without load figures no fields are added at all, so lists with and without them differ in
    // length and cannot share a header.
    if (!load)
        return;
    const LoadFigures &l = *load;
    f.push_back({"notify", static_cast<double>(l.notify), 0});
    f.push_back({"probe", static_cast<double>(l.probe), 0});
    f.push_back({"probe_reply", static_cast<double>(l.probeReply), 0});
    f.push_back({"updates", static_cast<double>(l.updates), 0});
    f.push_back({"overload_dropped", static_cast<double>(l.overloadDropped), 0});
    f.push_back({"rate_deferred", static_cast<double>(l.rateDeferred), 0});
    f.push_back({"batches", static_cast<double>(l.batches), 0});
    f.push_back({"wait_ms", l.waitMs, 3});
    f.push_back({"service_ms", l.serviceMs, 3});
    f.push_back({"link_ms", l.linkMs, 3});
    f.push_back({"utilisation.mean", l.utilisationMean, 6});
    f.push_back({"utilisation.max", l.utilisationMax, 6});
    f.push_back({"queue.mean", l.queueMean, 3});
    f.push_back({"queue.max", static_cast<double>(l.queueMax), 0});
    f.push_back({"peak_arrivals_100ms", static_cast<double>(l.peakArrivals), 0});
    f.push_back({"stale_ms.mean", l.stale.mean, 3});
    f.push_back({"stale_ms.p99", l.stale.p99, 3});
}

// Also called on a blank row just to obtain the column names; the names depend on delayName and on
// whether load is present, not on the values.
std::vector<Field> rowFields(const SecondRow &r, const std::string &delayName = "delay_ms")
{
    std::vector<Field> f;
    f.push_back({"second", static_cast<double>(r.second), 0});
    f.push_back({"online", static_cast<double>(r.online), 0});
    f.push_back({"switches", static_cast<double>(r.switches), 0});
    f.push_back({"sent", static_cast<double>(r.sent), 0});
    f.push_back({"delivered", static_cast<double>(r.delivered), 0});
    f.push_back({"dropped", static_cast<double>(r.dropped), 0});
    f.push_back({"rate_per_minute", r.ratePerMinute, 2});
    addDelay(f, r.delay, delayName);
    f.push_back({"stale_share", r.staleShare, 6});
    addLoad(f, r.load);
    return f;
}

// Without the seed, which the aggregate rows do not have.
std::vector<Field> summaryFields(const Summary &s, bool timing)
{
    // The optional blocks below change the length of the list. Runs printed under one header or
    // aggregated together must therefore agree on which blocks they have.
    std::vector<Field> f;
    f.push_back({"nodes", static_cast<double>(s.nodes), 0});
    f.push_back({"edges", static_cast<double>(s.edges), 0});
    f.push_back({"degree", s.meanDegree, 3});
    f.push_back({"drop_rate", s.dropRate, Exact});
    f.push_back({"seconds", static_cast<double>(s.seconds), 0});
    f.push_back({"warmup", static_cast<double>(s.warmup), 0});
    f.push_back({"switches", static_cast<double>(s.switches), 0});
    f.push_back({"sent", static_cast<double>(s.sent), 0});
    f.push_back({"delivered", static_cast<double>(s.delivered), 0});
    f.push_back({"dropped", static_cast<double>(s.dropped), 0});
    f.push_back({"in_flight", static_cast<double>(s.inFlight), 0});
    f.push_back({"rate_per_minute", s.ratePerMinute, 2});
    addDelay(f, s.delay);
    f.push_back({"stale_share", s.staleShare, 6});
    addLoad(f, s.load);
    if (s.scenario) {
        f.push_back({"scenario.peak_sent", static_cast<double>(s.scenario->peakSent), 0});
        f.push_back({"scenario.peak_second", static_cast<double>(s.scenario->peakSecond), 0});
        f.push_back({"scenario.recovery_s", s.scenario->recoverySeconds, 3});
    }
    // The line counts are nested in the shape block: linesShown has no effect unless shapeShown is
    // set as well. They come first but carry the same "graph." prefix, so JSON puts them in one
    // object with the rest.
    if (s.shapeShown) {
        if (s.linesShown) {
            f.push_back({"graph.duplicates", static_cast<double>(s.duplicates), 0});
            f.push_back({"graph.self_loops", static_cast<double>(s.selfLoops), 0});
        }
        f.push_back({"graph.degree_variance", s.degreeVariance, 3});
        f.push_back({"graph.degree_max", static_cast<double>(s.degreeMax), 0});
        f.push_back({"graph.clustering", s.clustering, 6});
    }
    if (timing) {
        f.push_back({"wall_seconds", s.wallSeconds, 3});
        f.push_back({"events_per_second", s.eventsPerSecond, 0});
    }
    return f;
}

// The seed is kept out of the Field lists and printed as an integer, because a double would lose
// digits of a seed above 2^53.
std::string seedText(const Summary &s)
{
    return std::to_string(s.seed);
}

// The fields as a JSON object on one line, "a.b" names nested under "a",
// after the seed when there is one.
void writeFields(JsonWriter &w, const std::vector<Field> &fields, const std::string &seed = {})
{
    w.beginObject();
    if (!seed.empty()) {
        w.key("seed");
        w.number(seed);
    }
    // A view into the name of one of the fields, which stay unchanged for the whole loop. Empty
    // means that no nested object is open.
    std::string_view open; // the nested object being written
    for (const Field &fd : fields) {
        const std::string_view name = fd.name;
        const auto dot = name.find('.');
        const std::string_view outer =
            dot == std::string_view::npos ? std::string_view() : name.substr(0, dot);
        // The nested object is closed as soon as the prefix changes. For "delay_ms.p99" followed
        // by "stale_share", outer is empty while open is "delay_ms", so the object ends before the
        // new key is written. Fields of one prefix must be adjacent, or the same key would be
        // opened twice.
        if (outer != open && !open.empty()) {
            w.end();
            open = {};
        }
        if (!outer.empty() && outer != open) {
            w.key(outer);
            w.beginObject();
            open = outer;
        }
        // Inside a nested object only the part after the dot is the key: "delay_ms.mean" is
        // written as "mean" under "delay_ms".
        w.key(open.empty() ? name : name.substr(dot + 1));
        w.number(number(fd.value, fd.decimals));
    }
    // A list that ends on a nested name, such as the "graph." block without timing, still has its
    // inner object open here.
    if (!open.empty())
        w.end();
    w.end();
}

constexpr int TextWidth = 11;

std::string padLeft(const std::string &s, std::size_t width)
{
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// One line of a table: CSV cells, or right-aligned text columns.
std::string line(Format f, const std::vector<std::string> &cells, const std::vector<std::string> &names)
{
    std::string out;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (f == Format::Csv) {
            if (i)
                out += ",";
            out += cells[i];
        } else {
            if (i)
                out += " ";
            // The width comes from the header, so header and value lines align when both are given
            // the same names: "rate_per_minute" makes a column of 15, "online" one of 11. A longer
            // value is not cut and pushes its line to the right. There must be at least as many
            // names as cells.
            out += padLeft(cells[i], std::max<std::size_t>(TextWidth, names[i].size()));
        }
    }
    return out + "\n";
}

std::vector<std::string> names(const std::vector<Field> &fields)
{
    std::vector<std::string> n;
    for (const Field &fd : fields)
        n.push_back(flat(fd.name));
    return n;
}

// minDecimals raises the precision of rounded figures, so that a count shows as 3.500 in a mean
// row; Exact fields ignore it.
std::vector<std::string> values(const std::vector<Field> &fields, int minDecimals = 0)
{
    std::vector<std::string> v;
    for (const Field &fd : fields)
        v.push_back(number(fd.value, fd.decimals == Exact ? Exact : std::max(fd.decimals, minDecimals)));
    return v;
}

// Mean, sample standard deviation and the 95 % confidence interval of the
// mean (Student's t) of each field over a group of runs, in that order.
std::vector<std::pair<const char *, std::vector<Field>>>
aggregate(const std::vector<std::vector<Field>> &group)
{
    // The four results start as copies of the first run's fields to take over names, order and
    // decimals; each value is overwritten below. The group must not be empty, and its runs must
    // have the same fields, since they are matched by index.
    std::vector<Field> mean = group.front();
    std::vector<Field> sd = group.front();
    std::vector<Field> low = group.front();
    std::vector<Field> high = group.front();
    const double n = static_cast<double>(group.size());
    for (std::size_t i = 0; i < mean.size(); ++i) {
        double sum = 0;
        for (const auto &g : group)
            sum += g[i].value;
        // A value the runs share (a parameter) is its own mean, not a sum's.
        bool same = true;
        // Summing equal values can leave a rounding error that an Exact field would show: three
        // times 0.1, summed and divided by 3, gives 0.10000000000000002.
        for (const auto &g : group)
            same = same && g[i].value == group.front()[i].value;
        const double m = same ? group.front()[i].value : sum / n;
        double sq = 0;
        for (const auto &g : group)
            sq += (g[i].value - m) * (g[i].value - m);
        mean[i].value = m;
        // Dividing by n - 1 gives the sample deviation: values 2, 4 and 6 have mean 4 and squares
        // summing to 8, so the result is sqrt(8 / 2) = 2. A single run would divide by zero and
        // gets 0 instead.
        sd[i].value = group.size() > 1 ? std::sqrt(sq / (n - 1)) : 0.0;
        const double half = same ? 0.0 : confidenceHalfWidth(sd[i].value, group.size());
        low[i].value = m - half;
        high[i].value = m + half;
        // Means of counts are rarely whole, so figures with fewer than three decimals get three.
        // Exact is -1 and has to be left out, or max would turn it into 3.
        if (mean[i].decimals != Exact)
            mean[i].decimals = sd[i].decimals = low[i].decimals = high[i].decimals =
                std::max(mean[i].decimals, 3);
    }
    return {{"mean", mean}, {"stddev", sd}, {"ci95_low", low}, {"ci95_high", high}};
}

// A long run's table is most of what is printed: room for all its rows at
// once, at the last one's length (the longest second) and an eighth more, so
// that the text does not grow by doubling, which at its last step holds both
// copies.
void roomForRows(std::string &out, std::size_t rowLength, std::size_t rows)
{
    // With 1000 rows and a last row of 200 bytes this reserves 1000 * 225 + 1024 bytes beyond the
    // present text. It is only an estimate: a string that needs more still grows by itself.
    out.reserve(out.size() + rows * (rowLength + rowLength / 8) + 1024);
}

} // namespace

// Names in table form, as figure() accepts them. The timing figures are left out of both, and the
// optional ones appear only when this summary has them.
std::vector<std::string> figureNames(const Summary &s)
{
    return names(summaryFields(s, false));
}

// Builds the field list anew and searches it in order. When the name is unknown it returns false
// and leaves *value untouched.
bool figure(const Summary &s, const std::string &name, double *value)
{
    for (const Field &f : summaryFields(s, false))
        if (flat(f.name) == name) {
            *value = f.value;
            return true;
        }
    return false;
}

std::string csvTable(const std::vector<SecondRow> &rows, const std::string &delayName)
{
    // Only the presence of load in the blank row matters, as it decides which columns the header
    // has. The first row stands for all, so the rows must agree on it; with no rows the result is
    // the header alone.
    SecondRow blank;
    if (!rows.empty())
        blank.load = rows.front().load;
    const auto n = names(rowFields(blank, delayName));
    std::string out = line(Format::Csv, n, n);
    for (const SecondRow &r : rows)
        out += line(Format::Csv, values(rowFields(r, delayName)), n);
    return out;
}

std::string single(Format f, const std::vector<SecondRow> &rows, const Summary &s, bool withRows, bool timing)
{
    using Layout = JsonWriter::Layout;
    std::string out;
    const auto fields = summaryFields(s, timing);
    if (f == Format::Json) {
        JsonWriter w(out);
        w.beginObject(Layout::onLines(0));
        if (withRows) {
            w.key("seconds");
            w.beginArray(Layout::onLines(2));
            if (!rows.empty()) {
                // The last row is written to a string of its own to learn its length, leaving the
                // real output untouched.
                std::string last;
                JsonWriter alone(last);
                writeFields(alone, rowFields(rows.back()));
                roomForRows(out, last.size() + 4, rows.size());
            }
            for (const SecondRow &r : rows)
                writeFields(w, rowFields(r));
            w.end();
        }
        w.key("summary");
        writeFields(w, fields, seedText(s));
        w.end();
        out += "\n";
        return out;
    }
    if (withRows) {
        SecondRow blank;
        // Here the summary decides whether the table has load columns, so the rows must carry load
        // figures exactly when the summary does.
        if (s.load)
            blank.load = LoadFigures();
        const auto n = names(rowFields(blank));
        out += line(f, n, n);
        if (!rows.empty())
            roomForRows(out, line(f, values(rowFields(rows.back())), n).size(), rows.size());
        for (const SecondRow &r : rows)
            out += line(f, values(rowFields(r)), n);
        out += "\n";
    }
    if (f == Format::Csv) {
        auto n = names(fields);
        auto v = values(fields);
        // Name and value are inserted at the same place, which keeps the two lists aligned.
        n.insert(n.begin(), "seed");
        v.insert(v.begin(), seedText(s));
        out += line(f, n, n);
        out += line(f, v, n);
        return out;
    }
    out += "summary\n";
    out += "  seed                " + seedText(s) + "\n";
    for (const Field &fd : fields) {
        std::string name = flat(fd.name);
        // Pads to 20 characters, matching the seed line above, but keeps at least one space after
        // a long name: "graph_degree_variance" has 21 characters and is padded to 22.
        name.resize(std::max<std::size_t>(name.size() + 1, 20), ' ');
        out += "  " + name + number(fd.value, fd.decimals) + "\n";
    }
    return out;
}

namespace {

// A group of `repeat` runs (a sweep's point): its first run's index, the
// fields of each run, and their mean, standard deviation and confidence
// interval when more than one. One group at a time, so that 100000 runs' fields are never all held.
struct Group {
    std::size_t first = 0;
    // runs[k] belongs to entry first + k of the full list, which is where callers look up its seed
    // and label.
    std::vector<std::vector<Field>> runs;
    bool aggregated = false;
    std::vector<std::pair<const char *, std::vector<Field>>> aggregates;
};

Group groupAt(const std::vector<Entry> &runs, std::size_t first, std::size_t repeat, bool timing)
{
    Group group;
    group.first = first;
    // The last group may be short: 7 entries in groups of 3 start at 0, 3 and 6, and the last
    // holds a single run, which gets no aggregates.
    for (std::size_t k = first; k < std::min(runs.size(), first + repeat); ++k)
        group.runs.push_back(summaryFields(runs[k].summary, timing));
    group.aggregated = group.runs.size() > 1;
    if (group.aggregated)
        group.aggregates = aggregate(group.runs);
    return group;
}

// {"runs": [...], "mean": {...}, "stddev": {...}, "ci95_low": {...},
// "ci95_high": {...}}, or for a sweep
// {"sweep": NAME, "points": [{"value": V, "runs": [...], ...}, ...]}.
std::string jsonSummaries(const std::string &sweepName, const std::vector<Entry> &runs, std::size_t repeat,
                          bool timing)
{
    using Layout = JsonWriter::Layout;
    const bool sweeping = !sweepName.empty();
    std::string out;
    JsonWriter w(out);
    w.beginObject(sweeping ? Layout::inLine() : Layout::onLines(2));
    if (sweeping) {
        w.key("sweep");
        w.string(sweepName);
        w.key("points");
        w.beginArray(Layout::onLines(0));
    }
    // The step must be at least 1 for the loop to advance; summaries() sees to that. Without a
    // sweep each group writes its "runs" key straight into the outer object, so the entries should
    // then form one group.
    for (std::size_t g = 0; g < runs.size(); g += repeat) {
        const Group group = groupAt(runs, g, repeat, timing);
        if (sweeping) {
            w.beginObject(Layout::onLines(2));
            w.key("value");
            w.number(runs[group.first].label);
        }
        w.key("runs");
        w.beginArray(Layout::onLines(4, 2));
        for (std::size_t k = 0; k < group.runs.size(); ++k)
            writeFields(w, group.runs[k], seedText(runs[group.first + k].summary));
        w.end();
        for (const auto &[name, fields] : group.aggregates) {
            w.key(name);
            writeFields(w, fields);
        }
        // Closes the point's object; the two calls after the loop close the "points" array and the
        // outer object.
        if (sweeping)
            w.end();
    }
    if (sweeping)
        w.end();
    w.end();
    out += "\n";
    return out;
}

} // namespace

std::string summaries(Format f, const std::string &sweepName, const std::vector<Entry> &runs, int repeat,
                      bool timing)
{
    // A repeat of zero or less counts as 1, so each run is then a group of its own without
    // aggregates.
    const auto groupSize = static_cast<std::size_t>(std::max(repeat, 1));
    if (f == Format::Json)
        return jsonSummaries(sweepName, runs, groupSize, timing);
    const bool sweeping = !sweepName.empty();
    std::string out;
    std::vector<std::string> header;
    if (!runs.empty()) {
        // One header serves the whole table and is taken from the first run, so later runs need
        // the same optional fields. The seed is inserted first and the sweep name before it,
        // giving the order sweep value, seed, figures that the rows below repeat.
        header = names(summaryFields(runs.front().summary, timing));
        header.insert(header.begin(), "seed");
        if (sweeping)
            header.insert(header.begin(), sweepName);
        out += line(f, header, header);
    }
    for (std::size_t g = 0; g < runs.size(); g += groupSize) {
        const Group group = groupAt(runs, g, groupSize, timing);
        const std::string &label = runs[group.first].label;
        for (std::size_t k = 0; k < group.runs.size(); ++k) {
            auto cells = values(group.runs[k]);
            cells.insert(cells.begin(), seedText(runs[group.first + k].summary));
            if (sweeping)
                cells.insert(cells.begin(), label);
            out += line(f, cells, header);
        }
        if (!group.aggregated)
            continue;
        for (const auto &[name, fields] : group.aggregates) {
            auto cells = values(fields, 3);
            // Aggregate rows have no seed, so their name, such as "mean" or "ci95_low", fills the
            // seed column and the remaining cells stay under their headers.
            cells.insert(cells.begin(), name);
            if (sweeping)
                cells.insert(cells.begin(), label);
            out += line(f, cells, header);
        }
    }
    return out;
}

} // namespace presence::report
