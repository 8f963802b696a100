#pragma once
// Records the error reports made while it lives ("func | text", any
// thread) and puts the previous reporter back when it goes.

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "data/common/ErrorReport.h"

namespace testsupport {

class ReportLog {
public:
    ReportLog()
        : previous_(SetErrorReporter([this](const std::string& func, const std::string& text) {
              std::lock_guard lock(mutex_);
              reports_.push_back(func + " | " + text);
          })) {}
    ~ReportLog() { SetErrorReporter(previous_); }
    ReportLog(const ReportLog&) = delete;
    ReportLog& operator=(const ReportLog&) = delete;

    std::vector<std::string> Reports() const {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    // Whether a report holds the text.
    bool Has(const std::string& text) const {
        const std::vector<std::string> reports = Reports();
        return std::any_of(reports.begin(), reports.end(),
                           [&](const std::string& report) { return report.find(text) != std::string::npos; });
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> reports_;
    ErrorReporter previous_;
};

}  // namespace testsupport
