#pragma once
// Keeps every error report made while it lives, with the thread that made
// it, in place of the installed reporter, and puts the previous reporter
// back when it goes. Any thread may report.

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/common/ErrorReport.h"

namespace testsupport {

class ReportLog {
public:
    struct Report {
        std::string func;
        std::string text;
        std::thread::id thread;
    };

    ReportLog()
        : previous_(SetErrorReporter([this](const std::string& func, const std::string& text) {
              std::lock_guard lock(mutex_);
              reports_.push_back({func, text, std::this_thread::get_id()});
          })) {}
    ~ReportLog() { SetErrorReporter(std::move(previous_)); }
    ReportLog(const ReportLog&) = delete;
    ReportLog& operator=(const ReportLog&) = delete;

    std::vector<Report> Entries() const {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    // Each report as "func | text".
    std::vector<std::string> Reports() const {
        std::vector<std::string> lines;
        for (const Report& report : Entries()) lines.push_back(report.func + " | " + report.text);
        return lines;
    }
    std::size_t Count() const { return Entries().size(); }
    // Whether a report holds the text.
    bool Has(const std::string& text) const {
        const std::vector<std::string> reports = Reports();
        return std::any_of(reports.begin(), reports.end(),
                           [&](const std::string& report) { return report.find(text) != std::string::npos; });
    }

private:
    mutable std::mutex mutex_;
    std::vector<Report> reports_;
    ErrorReporter previous_;
};

}  // namespace testsupport
