#pragma once
// The catch-all of the learning pages' handlers: whatever a handler's body
// throws is reported through ReportError with the handler's own two texts,
// and the handler returns normally, so a failure never unwinds into the
// display's event handling.

#include <exception>

#include "data/common/ErrorReport.h"

namespace pages {

template <class Body>
void Reported(const char* func, const char* text, Body&& body) noexcept {
    try {
        body();
    } catch (...) {
        try {
            ReportError(func, text);
        } catch (...) {
            // a reporter that fails has nothing left to tell
        }
    }
}

}  // namespace pages
