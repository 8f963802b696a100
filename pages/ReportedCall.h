#pragma once
// A window handler's body, run so that nothing escapes it: a failure is
// reported with the handler's own two texts, and the window stays as the
// failing step left it.

#include "data/common/ErrorReport.h"

namespace pages {

template <typename F>
void ReportedCall(const char* func, const char* text, F&& body) noexcept {
    try {
        body();
    } catch (...) {
        ReportError(func, text);
    }
}

}  // namespace pages
