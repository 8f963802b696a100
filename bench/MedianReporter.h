#pragma once
// The console's report, keeping beside it the median real time of each
// benchmark (or its one run without repetitions), so that a benchmark can
// print the ratios of its pairs in Finalize.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!run.error_occurred && (run.run_type == Run::RT_Iteration || median)) {
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
                byArgs_[run.run_name.function_name][run.run_name.args] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

protected:
    std::map<std::string, double> times_;                          // by function
    std::map<std::string, std::map<std::string, double>> byArgs_;  // by function, then arguments
};

}  // namespace bench
