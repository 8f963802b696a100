#include "data/wordbook/WordBookFailure.h"

#include <exception>
#include <string>
#include <system_error>

#include "data/common/ErrorReport.h"
#include "data/sqlite/SqliteError.h"

namespace {

// A database error carries SQLite's code; other failures have no number of
// their own, so their text goes along to say what happened.
std::string ErrorNumberText() {
    try {
        throw;
    } catch (const SqliteError& error) {
        return "error=" + std::to_string(error.Code());
    } catch (const std::system_error& error) {
        return "error=" + std::to_string(error.code().value());
    } catch (const std::exception& error) {
        return std::string("error=-1 ") + error.what();
    } catch (...) {
        return "error=-1";
    }
}

}  // namespace

void ReportWordBookFailure(const char* func, const char* fixedText) {
    try {
        if (fixedText != nullptr) {
            ReportError(func, fixedText);
        } else if (std::current_exception()) {
            ReportError(func, ErrorNumberText().c_str());
        } else {
            ReportError(func, "error=-1");
        }
    } catch (...) {
        // Reporting must never add a failure of its own.
    }
}
