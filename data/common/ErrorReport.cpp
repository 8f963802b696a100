/*
 * Turns failures into calls of one replaceable reporter function. The ReportCaught forms first
 * take the cause from the exception in flight, then join the ReportError path, which ends at the
 * installed reporter. The mutex guards that reporter, and whatever goes wrong while reporting is
 * swallowed.
 */
#include "data/common/ErrorReport.h"

#include <cstdio>
#include <exception>
#include <mutex>

namespace {

std::mutex g_reporterMutex;

void ReportToStderr(const std::string& func, const std::string& text) {
    std::fprintf(stderr, "error in %s: %s\n", func.c_str(), text.c_str());
}

// Callers hold g_reporterMutex while they use the reference. The local static makes stderr the
// reporter from the first use on.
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
            // Copied under the lock but called outside it, so a reporter may itself report or
            // install another without deadlock.
            reporter = Installed();
        }
        reporter(func ? func : "", text ? text : "");
    } catch (...) {
        // A report that fails is dropped: reporting must never add a failure.
    }
}

void ReportError(const std::string& func, const std::string& text, const std::string& cause) {
    try {
        ReportError(func, cause.empty() ? text : text + ": " + cause);
    } catch (...) {
        // Not even the text could be built: nothing to report with.
    }
}

std::string CaughtCause() {
    try {
        const std::exception_ptr caught = std::current_exception();
        if (!caught) return {};
        try {
            std::rethrow_exception(caught);
        } catch (const std::exception& error) {
            return error.what();
        } catch (...) {
            return "unknown exception";
        }
    } catch (...) {
        return {};
    }
}

void ReportCaught(const std::string& func, const std::string& text) {
    ReportError(func, text, CaughtCause());
}

void ReportCaught(const std::string& func, const std::string& text, const std::string& secret) {
    try {
        std::string cause = CaughtCause();
        // An empty secret would match everywhere, so it skips the loop. The search resumes after
        // the three stars; otherwise a secret of "*" would match its own mask forever.
        for (std::size_t at = secret.empty() ? std::string::npos : cause.find(secret); at != std::string::npos;
             at = cause.find(secret, at + 3)) {
            cause.replace(at, secret.size(), "***");
        }
        ReportError(func, text, cause);
    } catch (...) {
        // When masking fails, the cause is left out rather than reported unmasked.
        ReportError(func, text);
    }
}

ErrorReporter SetErrorReporter(ErrorReporter reporter) {
    if (!reporter) reporter = ReportToStderr;
    std::lock_guard lock(g_reporterMutex);
    ErrorReporter previous = std::move(Installed());
    Installed() = std::move(reporter);
    return previous;
}
