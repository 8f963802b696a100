#pragma once
// Caught failures are reported, never thrown on: ReportError hands the
// caller's function text and a short description to the installed reporter.
// The program installs the reporter that posts the error record to the web
// service; until then (and in tests that do not care) reports go to stderr.

#include <functional>
#include <string>

using ErrorReporter = std::function<void(const std::string& func, const std::string& text)>;

// Never throws.
void ReportError(const char* func, const char* text);
inline void ReportError(const std::string& func, const std::string& text) {
    ReportError(func.c_str(), text.c_str());
}

// Installs a reporter and returns the previous one; an empty one restores stderr.
ErrorReporter SetErrorReporter(ErrorReporter reporter);
