#pragma once
// A console reporter that also keeps each benchmark's real time per
// iteration, so that a program can print ratios after the usual table.

#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>

class TimeCollector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.str();
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            // With repetitions the median stands for the benchmark.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                seconds_[name] = seconds;
                medians_.insert(name);
            } else if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !medians_.count(name)) {
                seconds_[name] = seconds;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Seconds per iteration of the first benchmark whose name starts with
    // prefix (names carry their settings: "BM_Reopen/min_time:2.000"); 0
    // when none ran.
    double seconds(const std::string &prefix) const {
        for (const auto &[name, value] : seconds_)
            if (name.rfind(prefix, 0) == 0)
                return value;
        return 0.0;
    }

private:
    std::map<std::string, double> seconds_;
    std::set<std::string> medians_;
};
