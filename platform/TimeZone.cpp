/*
 * Swaps the TZ variable and calls tzset after each change, so local time follows; an unset TZ is
 * unset again.
 */
#include "platform/TimeZone.h"

#include <cstdlib>
#include <ctime>

namespace platform {

ScopedTimeZone::ScopedTimeZone(const std::string& tz) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    ::setenv("TZ", tz.c_str(), 1);
    ::tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    if (previous_) {
        ::setenv("TZ", previous_->c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

}  // namespace platform
