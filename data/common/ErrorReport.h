#pragma once
// Caught failures are reported, never thrown on: ReportError hands the
// caller's function text and a short description to the installed reporter;
// a report of a caught exception adds what the exception said (ReportCaught).
// The program installs the reporter that posts the error record to the web
// service; until then (and in tests that do not care) reports go to stderr.

#include <exception>
#include <functional>
#include <string>
#include <type_traits>

using ErrorReporter = std::function<void(const std::string& func, const std::string& text)>;

// Never throws.
void ReportError(const char* func, const char* text);
inline void ReportError(const std::string& func, const std::string& text) {
    ReportError(func.c_str(), text.c_str());
}

// The cause of a failure goes after the report's own text: "text: cause".
// An empty cause leaves the text as it is. Never throws.
void ReportError(const std::string& func, const std::string& text, const std::string& cause);

// Inside a catch block: what the exception being handled says, its what()
// (a database error's "NAME[code]: message", a system error's call and
// message), or "unknown exception" for anything else. Empty outside a catch
// block. Never throws.
std::string CaughtCause();

// Inside a catch block: the report of the function's text with the cause of
// the exception being handled. Never throws.
void ReportCaught(const std::string& func, const std::string& text);
// The same for a handler whose failure may quote a secret it holds (a typed
// password): every occurrence of the secret in the cause becomes "***".
void ReportCaught(const std::string& func, const std::string& text, const std::string& secret);

// The one guard of a failure that must go no further (a handler of a page or
// of the display, a step of closing, a word book's operation): runs the body
// and gives back what it returned; whatever it throws stops here and is
// reported with the func, the text and the cause (ReportCaught), and a
// value-initialised result (false, 0, null, nothing for void) comes back
// instead. The text is a string, or a function called inside the catch block
// that names the failure in hand. Never throws.
template <typename Text, typename Body>
[[nodiscard]] auto Guarded(const char* func, const Text& text, Body&& body) noexcept -> decltype(body()) {
    try {
        return body();
    } catch (...) {
        try {
            if constexpr (std::is_invocable_v<const Text&>) {
                ReportCaught(func, text());
            } else {
                ReportCaught(func, std::string(text));
            }
        } catch (...) {
            // No memory left for the text: nothing to report with.
        }
    }
    if constexpr (!std::is_void_v<decltype(body())>) return decltype(body())();
}

// Installs a reporter and returns the previous one; an empty one restores stderr.
ErrorReporter SetErrorReporter(ErrorReporter reporter);
