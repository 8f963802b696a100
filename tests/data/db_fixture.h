#pragma once
// Shared pieces of the database statement tests: a temporary folder per test
// and local times built from calendar fields.

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include "tests/common/TempDir.h"

namespace dbtest {

using testsupport::TempDir;

// The time_t of a local wall-clock time in the time zone in force.
inline std::time_t LocalTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

}  // namespace dbtest
