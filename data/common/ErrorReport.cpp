#include "data/common/ErrorReport.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_reporterMutex;

void ReportToStderr(const std::string& func, const std::string& text) {
    std::fprintf(stderr, "error in %s: %s\n", func.c_str(), text.c_str());
}

ErrorReporter& Installed() {
    static ErrorReporter reporter = ReportToStderr;
    return reporter;
}

}  // namespace

void ReportError(const char* func, const char* text) {
    try {
        ErrorReporter reporter;
        {
            std::lock_guard lock(g_reporterMutex);
            reporter = Installed();
        }
        reporter(func ? func : "", text ? text : "");
    } catch (...) {
        // A report that fails is dropped: reporting must never add a failure.
    }
}

ErrorReporter SetErrorReporter(ErrorReporter reporter) {
    if (!reporter) reporter = ReportToStderr;
    std::lock_guard lock(g_reporterMutex);
    ErrorReporter previous = std::move(Installed());
    Installed() = std::move(reporter);
    return previous;
}
