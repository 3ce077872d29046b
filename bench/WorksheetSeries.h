#pragma once
// Work measured at several project sizes, reported per worksheet: a series
// follows the project linearly when its time per worksheet at the largest
// size stays within a bound of its time per worksheet at the smallest.

#include <cstdio>
#include <map>
#include <string>

namespace WorksheetSeries {

// Per worksheet, the largest size may take at most this many times the
// smallest.
constexpr double LinearBound = 1.5;

// Prints one series: its milliseconds per worksheet at each size (the key),
// the ratio of the largest size's figure to the smallest's, and whether that
// ratio keeps within LinearBound. A series with fewer than two sizes, or
// whose smallest size took no time, says why it has no ratio.
inline void Print(const std::string &name, const std::map<int, double> &msPerWorksheet) {
    std::printf("%s, ms per worksheet:", name.c_str());
    for (const auto &[n, ms] : msPerWorksheet)
        std::printf("  %d: %.3f", n, ms);
    if (msPerWorksheet.size() < 2) {
        std::printf("  (no ratio: fewer than two sizes measured)\n");
        return;
    }
    if (msPerWorksheet.begin()->second <= 0) {
        std::printf("  (no ratio: the smallest size, %d, took no measurable time)\n", msPerWorksheet.begin()->first);
        return;
    }
    const auto &[small, smallMs] = *msPerWorksheet.begin();
    const auto &[large, largeMs] = *msPerWorksheet.rbegin();
    const double ratio = largeMs / smallMs;
    std::printf("  | %d/%d: %.2f x, %s (target: at most %.1f x)\n", large, small, ratio,
                ratio <= LinearBound ? "linear" : "NOT linear", LinearBound);
}

} // namespace WorksheetSeries
