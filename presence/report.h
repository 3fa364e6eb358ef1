#pragma once

#include "statistics.h"

#include <string>
#include <vector>

namespace presence {

enum class Format { Text, Csv, Json };

// How runs are printed. Every figure is written with a fixed number of
// decimals and every parameter exactly, so equal runs print equal bytes.
namespace report {

// The shortest text that reads back as v: 0.125 as "0.125", 5 as "5".
std::string exact(double v);

// Summaries: one run, or many (a repeat or a sweep) with their mean,
// standard deviation and the 95 % confidence interval of the mean
// (Student's t: ci95_low and ci95_high). `timing` false leaves out the wall-clock figures, the
// only ones that differ between two runs of the same arguments.
struct Entry {
    std::string label; // the swept value, or empty
    Summary summary;
};
std::string summaries(Format f, const std::string &sweepName, const std::vector<Entry> &runs, int repeat,
                      bool timing);
std::string single(Format f, const std::vector<SecondRow> &rows, const Summary &s, bool withRows,
                   bool timing);

// The names of the summary's figures as a table heads them ("delivered",
// "delay_ms_mean"), the wall-clock ones left out; and one figure's value,
// false when the summary has no figure of that name.
std::vector<std::string> figureNames(const Summary &s);
bool figure(const Summary &s, const std::string &name, double *value);

// The per-second table alone, as CSV (the window's export), its delay
// columns named `delayName`_mean, _p50 ...
std::string csvTable(const std::vector<SecondRow> &rows, const std::string &delayName = "delay_ms");

} // namespace report
} // namespace presence
