#pragma once
// Keeps every error report made while it lives, with the thread that made
// it, in place of the installed reporter.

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

    std::vector<Report> Reports() const {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    std::size_t Count() const { return Reports().size(); }

private:
    mutable std::mutex mutex_;
    std::vector<Report> reports_;
    ErrorReporter previous_;
};

}  // namespace testsupport
