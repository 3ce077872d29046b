#pragma once
// Work measured at several project sizes, reported per worksheet: a series
// follows the project linearly when, for every pair of sizes, its time per
// worksheet at the larger size stays within a bound of its time per
// worksheet at the smaller.

#include <cstdio>
#include <iterator>
#include <map>
#include <string>

namespace WorksheetSeries {

// Per worksheet, a larger size may take at most this many times a smaller.
constexpr double LinearBound = 1.5;

// Prints one series: its milliseconds per worksheet at each size (the key),
// the largest ratio of a larger size's figure to a smaller's over every pair
// of sizes, and whether that ratio keeps within LinearBound. A series with
// fewer than two sizes, or one of whose sizes took no time, says why it has
// no ratio.
inline void Print(const std::string &name, const std::map<int, double> &msPerWorksheet) {
    std::printf("%s, ms per worksheet:", name.c_str());
    for (const auto &[n, ms] : msPerWorksheet)
        std::printf("  %d: %.3f", n, ms);
    if (msPerWorksheet.size() < 2) {
        std::printf("  (no ratio: fewer than two sizes measured)\n");
        return;
    }
    for (const auto &[n, ms] : msPerWorksheet)
        if (ms <= 0) {
            std::printf("  (no ratio: the size %d took no measurable time)\n", n);
            return;
        }
    int worstSmall = 0, worstLarge = 0;
    double worst = 0;
    for (auto small = msPerWorksheet.begin(); small != msPerWorksheet.end(); ++small)
        for (auto large = std::next(small); large != msPerWorksheet.end(); ++large)
            if (const double ratio = large->second / small->second; ratio > worst) {
                worst = ratio;
                worstSmall = small->first;
                worstLarge = large->first;
            }
    const auto &[small, smallMs] = *msPerWorksheet.begin();
    const auto &[large, largeMs] = *msPerWorksheet.rbegin();
    std::printf("  | %d/%d: %.2f x; worst pair %d/%d: %.2f x, %s (target: at most %.1f x for every pair)\n", large,
                small, largeMs / smallMs, worstLarge, worstSmall, worst, worst <= LinearBound ? "linear" : "NOT linear",
                LinearBound);
}

} // namespace WorksheetSeries
