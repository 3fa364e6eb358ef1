#include "report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace presence::report {

std::string exact(double v)
{
    char buf[64];
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    return std::string(buf, end);
}

namespace {

// A figure's decimals, or Exact for a parameter: printed as given.
constexpr int Exact = -1;

struct Field {
    std::string name; // "delay_ms.mean" nests in JSON, is "delay_ms_mean" in a table
    double value;
    int decimals;
};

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
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1);
    return s;
}

std::string flat(const std::string &name)
{
    std::string s = name;
    std::replace(s.begin(), s.end(), '.', '_');
    return s;
}

void addDelay(std::vector<Field> &f, const DelaySummary &d, const std::string &name = "delay_ms")
{
    f.push_back({name + ".mean", d.mean, 3});
    f.push_back({name + ".p50", d.p50, 3});
    f.push_back({name + ".p95", d.p95, 3});
    f.push_back({name + ".p99", d.p99, 3});
}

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
    return f;
}

// Without the seed, which the aggregate rows do not have.
std::vector<Field> summaryFields(const Summary &s, bool timing)
{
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
    if (timing) {
        f.push_back({"wall_seconds", s.wallSeconds, 3});
        f.push_back({"events_per_second", s.eventsPerSecond, 0});
    }
    return f;
}

std::string seedText(const Summary &s)
{
    return std::to_string(s.seed);
}

// A JSON object of the fields, with "a.b" names nested under "a".
std::string jsonObject(const std::vector<std::pair<std::string, std::string>> &head,
                       const std::vector<Field> &fields)
{
    std::string out = "{";
    bool first = true;
    const auto sep = [&] {
        if (!first)
            out += ", ";
        first = false;
    };
    for (const auto &[k, v] : head) {
        sep();
        out += "\"" + k + "\": " + v;
    }
    std::string open; // the nested object being written
    for (const Field &fd : fields) {
        const auto dot = fd.name.find('.');
        const std::string outer = dot == std::string::npos ? std::string() : fd.name.substr(0, dot);
        if (outer != open && !open.empty()) {
            out += "}";
            open.clear();
        }
        if (!outer.empty() && outer != open) {
            sep();
            out += "\"" + outer + "\": {";
            open = outer;
            out += "\"" + fd.name.substr(dot + 1) + "\": " + number(fd.value, fd.decimals);
            continue;
        }
        if (!open.empty()) {
            out += ", \"" + fd.name.substr(dot + 1) + "\": " + number(fd.value, fd.decimals);
            continue;
        }
        sep();
        out += "\"" + fd.name + "\": " + number(fd.value, fd.decimals);
    }
    if (!open.empty())
        out += "}";
    return out + "}";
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

std::vector<std::string> values(const std::vector<Field> &fields, int minDecimals = 0)
{
    std::vector<std::string> v;
    for (const Field &fd : fields)
        v.push_back(number(fd.value, fd.decimals == Exact ? Exact : std::max(fd.decimals, minDecimals)));
    return v;
}

// Mean and sample standard deviation of each field over a group of runs.
std::pair<std::vector<Field>, std::vector<Field>> aggregate(const std::vector<std::vector<Field>> &group)
{
    std::vector<Field> mean = group.front();
    std::vector<Field> sd = group.front();
    const double n = static_cast<double>(group.size());
    for (std::size_t i = 0; i < mean.size(); ++i) {
        double sum = 0;
        for (const auto &g : group)
            sum += g[i].value;
        // A value the runs share (a parameter) is its own mean, not a sum's.
        bool same = true;
        for (const auto &g : group)
            same = same && g[i].value == group.front()[i].value;
        const double m = same ? group.front()[i].value : sum / n;
        double sq = 0;
        for (const auto &g : group)
            sq += (g[i].value - m) * (g[i].value - m);
        mean[i].value = m;
        sd[i].value = group.size() > 1 ? std::sqrt(sq / (n - 1)) : 0.0;
        if (mean[i].decimals != Exact)
            mean[i].decimals = sd[i].decimals = std::max(mean[i].decimals, 3);
    }
    return {mean, sd};
}

} // namespace

std::string rowsHeader(Format f)
{
    if (f == Format::Json)
        return "{\"seconds\": [\n";
    const auto n = names(rowFields(SecondRow()));
    return line(f, n, n);
}

std::string row(Format f, const SecondRow &r, bool first)
{
    const auto fields = rowFields(r);
    if (f == Format::Json)
        return std::string(first ? "  " : ",\n  ") + jsonObject({}, fields);
    return line(f, values(fields), names(fields));
}

std::string rowsFooter(Format f)
{
    return f == Format::Json ? "\n]" : "";
}

std::string csvTable(const std::vector<SecondRow> &rows, const std::string &delayName)
{
    const auto n = names(rowFields(SecondRow(), delayName));
    std::string out = line(Format::Csv, n, n);
    for (const SecondRow &r : rows)
        out += line(Format::Csv, values(rowFields(r, delayName)), n);
    return out;
}

std::string single(Format f, const std::vector<SecondRow> &rows, const Summary &s, bool withRows, bool timing)
{
    std::string out;
    const auto fields = summaryFields(s, timing);
    if (withRows) {
        out += rowsHeader(f);
        for (std::size_t i = 0; i < rows.size(); ++i)
            out += row(f, rows[i], i == 0);
        out += rowsFooter(f);
    }
    switch (f) {
    case Format::Json:
        out += withRows ? ",\n\"summary\": " : "{\"summary\": ";
        out += jsonObject({{"seed", seedText(s)}}, fields) + "}\n";
        break;
    case Format::Csv: {
        if (withRows)
            out += "\n";
        auto n = names(fields);
        auto v = values(fields);
        n.insert(n.begin(), "seed");
        v.insert(v.begin(), seedText(s));
        out += line(f, n, n) + line(f, v, n);
        break;
    }
    case Format::Text:
        if (withRows)
            out += "\n";
        out += "summary\n";
        out += "  seed                " + seedText(s) + "\n";
        for (const Field &fd : fields) {
            std::string name = flat(fd.name);
            name.resize(std::max<std::size_t>(name.size() + 1, 20), ' ');
            out += "  " + name + number(fd.value, fd.decimals) + "\n";
        }
        break;
    }
    return out;
}

std::string summaries(Format f, const std::string &sweepName, const std::vector<Entry> &runs, int repeat,
                      bool timing)
{
    if (repeat < 1)
        repeat = 1;
    const bool sweeping = !sweepName.empty();
    std::string out;
    std::vector<std::string> header;
    if (!runs.empty()) {
        header = names(summaryFields(runs.front().summary, timing));
        header.insert(header.begin(), "seed");
        if (sweeping)
            header.insert(header.begin(), sweepName);
    }
    if (f == Format::Json)
        out += sweeping ? "{\"sweep\": \"" + sweepName + "\", \"points\": [\n" : "{";
    else if (!runs.empty())
        out += line(f, header, header);

    for (std::size_t g = 0; g < runs.size(); g += static_cast<std::size_t>(repeat)) {
        const std::size_t end = std::min(runs.size(), g + static_cast<std::size_t>(repeat));
        std::vector<std::vector<Field>> group;
        std::string jsonRuns;
        for (std::size_t k = g; k < end; ++k) {
            const Entry &e = runs[k];
            group.push_back(summaryFields(e.summary, timing));
            if (f == Format::Json) {
                jsonRuns += std::string(k == g ? "" : ",\n    ")
                            + jsonObject({{"seed", seedText(e.summary)}}, group.back());
                continue;
            }
            auto cells = values(group.back());
            cells.insert(cells.begin(), seedText(e.summary));
            if (sweeping)
                cells.insert(cells.begin(), e.label);
            out += line(f, cells, header);
        }
        const bool aggregated = end - g > 1;
        std::pair<std::vector<Field>, std::vector<Field>> ms;
        if (aggregated)
            ms = aggregate(group);
        if (f == Format::Json) {
            std::string point = "\"runs\": [\n    " + jsonRuns + "\n  ]";
            if (aggregated)
                point += ",\n  \"mean\": " + jsonObject({}, ms.first)
                         + ",\n  \"stddev\": " + jsonObject({}, ms.second);
            if (sweeping)
                out +=
                    std::string(g == 0 ? "" : ",\n") + "{\"value\": " + runs[g].label + ",\n  " + point + "}";
            else
                out += point;
            continue;
        }
        if (!aggregated)
            continue;
        for (const auto &[label, fields] :
             {std::make_pair("mean", ms.first), std::make_pair("stddev", ms.second)}) {
            auto cells = values(fields, 3);
            cells.insert(cells.begin(), label);
            if (sweeping)
                cells.insert(cells.begin(), runs[g].label);
            out += line(f, cells, header);
        }
    }
    if (f == Format::Json)
        out += sweeping ? "\n]}\n" : "}\n";
    return out;
}

} // namespace presence::report
