#pragma once
// Calendar days of the study plan. A plan day is a local calendar date, kept
// as "%Y-%m-%d" text in the databases. Days are counted and stepped on the
// civil calendar (year-month-day arithmetic), never by adding 86400 seconds:
// a day that daylight saving makes 23 or 25 hours long is still one day.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace plandays {

// A day number: days since 1970-01-01 in the proleptic Gregorian calendar.
using DayNumber = long;

struct CivilDate {
    int year = 1970;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
};

DayNumber DaysFromCivil(const CivilDate& date) noexcept;
CivilDate CivilFromDays(DayNumber days) noexcept;

// The local calendar day of t.
DayNumber LocalDay(std::time_t t);
// "%Y-%m-%d" of a day number.
std::string DayText(DayNumber day);
// The day of a "%Y-%m-%d" text (one to four year digits, one or two month
// and day digits, nothing after them); nullopt for anything else, a date
// that does not exist (2013-02-30) included.
std::optional<DayNumber> ParseDay(std::string_view text);

// The longest plan taken from outside: five years of school, both ends
// included. The plan views walk a plan day by day.
inline constexpr DayNumber kMaxPlanDays = 5 * 366;

// Why a plan of these days cannot be taken, or nullopt when it can. An empty
// day stands for no day (no plan, or half of one) and is allowed; a day that
// is no date, or a plan longer than kMaxPlanDays, is refused.
std::optional<std::string> PlanDaysProblem(std::string_view start, std::string_view end);

// "%Y-%m-%d" of the local day of t.
inline std::string LocalDayText(std::time_t t) {
    return DayText(LocalDay(t));
}
// The day i calendar days after the local day of base, as "%Y-%m-%d".
inline std::string PlanDayText(std::time_t base, int i) {
    return DayText(LocalDay(base) + i);
}

// Noon, local time, of the calendar day before the local day of t: a time
// whose local day stays the day before t's whatever daylight saving does, so
// it serves as the base of a plan whose first day is t's day.
std::time_t NoonOfDayBefore(std::time_t t);

}  // namespace plandays
