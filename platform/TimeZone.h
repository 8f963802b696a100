#pragma once
// Local time follows the process time zone (TZ). Tests pin it with
// ScopedTimeZone so calendar arithmetic gives the same answer on every machine.

#include <optional>
#include <string>

namespace platform {

// Sets TZ (a POSIX rule such as "CST-8" or "EST5EDT,M3.2.0,M11.1.0", or a
// zone name) for this object's lifetime and restores the previous value.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const std::string& tz);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> previous_;
};

}  // namespace platform
