#include "data/wordbook/WordBookFailure.h"

#include <exception>
#include <string>
#include <system_error>

#include "data/common/ErrorReport.h"
#include "data/sqlite/SqliteError.h"

namespace {

// A database error carries SQLite's code and a system error its errno; other
// failures have no number of their own.
std::string ErrorNumberText() {
    try {
        throw;
    } catch (const SqliteError& error) {
        return "error=" + std::to_string(error.Code());
    } catch (const std::system_error& error) {
        return "error=" + std::to_string(error.code().value());
    } catch (...) {
        return "error=-1";
    }
}

}  // namespace

// The operation's text, or the error number, and then what was caught.
void ReportWordBookFailure(const char* func, const char* fixedText) {
    try {
        if (fixedText != nullptr) {
            ReportCaught(func, fixedText);
        } else if (std::current_exception()) {
            ReportCaught(func, ErrorNumberText());
        } else {
            ReportError(func, "error=-1");
        }
    } catch (...) {
        // Reporting must never add a failure of its own.
    }
}
