/*
 * Turns times and date texts into day numbers and back, so that stepping and measuring a plan is
 * plain integer arithmetic. Local time enters through LocalTm, and the two civil conversions,
 * exact inverses of each other, carry the rest. Text is parsed strictly and checked against the
 * calendar before it becomes a number.
 */
#include "data/common/PlanDays.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

namespace plandays {

namespace {

// 2000 is a leap year, 1900 is not.
constexpr bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month must be 1 to 12, as it indexes the table; ParseDay checks that before it calls.
constexpr int DaysInMonth(int year, int month) {
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// localtime_r gives null when the year does not fit the tm fields; that becomes an exception,
// which LocalDay and its callers pass on.
std::tm LocalTm(std::time_t t) {
    std::tm local{};
    if (!localtime_r(&t, &local)) throw std::runtime_error("time outside the calendar: " + std::to_string(t));
    return local;
}

// Reads one run of 1 to maxDigits decimal digits from the front of text.
std::optional<int> TakeNumber(std::string_view& text, std::size_t maxDigits) {
    std::size_t digits = 0;
    while (digits < text.size() && digits < maxDigits && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0) return std::nullopt;
    int value = 0;
    // The result needs no check: the run holds digits only, and the callers ask for at most four,
    // which fit an int.
    std::from_chars(text.data(), text.data() + digits, value);
    text.remove_prefix(digits);
    return value;
}

bool TakeDash(std::string_view& text) {
    if (text.empty() || text.front() != '-') return false;
    text.remove_prefix(1);
    return true;
}

}  // namespace

// The days-from-civil algorithm on eras of 400 years (146097 days), which
// repeat the Gregorian calendar exactly; March starts the computed year so
// the leap day falls at its end.
DayNumber DaysFromCivil(const CivilDate& date) noexcept {
    // January and February count to the year before: 1970-01-01 has the computed year 1969, era 4,
    // year of era 369 and day of year 306. That makes 4 * 146097 + 135080 - 719468 = 0.
    const long year = date.year - (date.month <= 2 ? 1 : 0);
    // Division truncates toward zero, so negative years are shifted first: year -1 gives era -1
    // and year of era 399, not era 0 and -1.
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long yearOfEra = year - era * 400;                                                         // [0, 399]
    // (153 * m + 2) / 5 is the number of days before month m, counted from March as 0: April gives
    // 155 / 5 = 31.
    const long dayOfYear = (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;  // [0, 365]
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;             // [0, 146096]
    return era * 146097 + dayOfEra - 719468;  // 719468: days from 0000-03-01 to 1970-01-01
}

CivilDate CivilFromDays(DayNumber days) noexcept {
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long dayOfEra = days - era * 146097;                                                         // [0, 146096]
    // The corrections take out the leap days gathered so far, so that dividing by 365 gives whole
    // years. Day of era 135080 gives (135080 - 92 + 3 - 0) / 365 = 369.
    const long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;  // [0, 399]
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);             // [0, 365]
    // Inverts the month formula: day of year 306 gives 1532 / 153 = 10, which is January, and the
    // day is then 306 - 306 + 1 = 1.
    const long monthIndex = (5 * dayOfYear + 2) / 153;  // [0, 11], March first
    CivilDate date;
    date.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    date.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    date.year = static_cast<int>(yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0));
    return date;
}

DayNumber LocalDay(std::time_t t) {
    const std::tm local = LocalTm(t);
    // tm counts years from 1900 and months from 0.
    return DaysFromCivil({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
}

std::string DayText(DayNumber day) {
    const CivilDate date = CivilFromDays(day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

// Each step removes what it read from the front of text. A number with too many digits fails at
// the next dash: in "2013-002-01" the month takes "00" and TakeDash then meets '2'.
std::optional<DayNumber> ParseDay(std::string_view text) {
    const std::optional<int> year = TakeNumber(text, 4);
    if (!year || !TakeDash(text)) return std::nullopt;
    const std::optional<int> month = TakeNumber(text, 2);
    if (!month || !TakeDash(text)) return std::nullopt;
    const std::optional<int> day = TakeNumber(text, 2);
    if (!day || !text.empty()) return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month)) return std::nullopt;
    return DaysFromCivil({*year, *month, *day});
}

std::time_t NoonOfDayBefore(std::time_t t) {
    // Stepping the day number crosses month and year ends correctly: 2013-03-01 gives 2013-02-28.
    const CivilDate before = CivilFromDays(LocalDay(t) - 1);
    std::tm noon{};
    noon.tm_year = before.year - 1900;
    noon.tm_mon = before.month - 1;
    noon.tm_mday = before.day;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;  // the zone's rules decide; no zone shifts by twelve hours
    return std::mktime(&noon);
}

std::optional<std::string> PlanDaysProblem(std::string_view start, std::string_view end) {
    const std::optional<DayNumber> first = start.empty() ? std::nullopt : ParseDay(start);
    const std::optional<DayNumber> last = end.empty() ? std::nullopt : ParseDay(end);
    // ParseDay refuses an empty text too, so emptiness is tested again here to tell a missing day
    // from a malformed one.
    if (!start.empty() && !first) return "plan start \"" + std::string(start) + "\" is no date";
    if (!end.empty() && !last) return "plan end \"" + std::string(end) + "\" is no date";
    // Both ends count, hence the + 1: with a limit of 1830 days a difference of 1829 passes and
    // 1830 is refused.
    if (first && last && *last - *first + 1 > kMaxPlanDays) {
        return "a plan from " + std::string(start) + " to " + std::string(end) + " is longer than " +
               std::to_string(kMaxPlanDays) + " days";
    }
    return std::nullopt;
}

}  // namespace plandays
