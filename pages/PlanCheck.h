#pragma once
// The three checks a new study plan must pass before it is stored, in
// their order: it starts today or later, it ends on or after its start,
// and it gives at least five new words a day. Days are calendar days, so a
// plan across a change of daylight saving counts the days it shows.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "data/common/PlanDays.h"

namespace pages {

inline constexpr int kMinWordsPerDay = 5;

enum class PlanVerdict {
    Accepted,
    StartsBeforeToday,
    EndsBeforeStart,
    TooFewWordsPerDay,
};

struct PlanCheck {
    PlanVerdict verdict = PlanVerdict::Accepted;
    int days = 0;    // from start to end, both included
    int perDay = 0;  // words / days, rounded down
};

PlanCheck CheckPlan(plandays::DayNumber start, plandays::DayNumber end, plandays::DayNumber today, int words);

// The message a refused plan is answered with; empty for an accepted one.
std::string PlanVerdictText(PlanVerdict verdict);

// A date as the plan page gives it: "2013-05-06", also "2013/5/6"; nullopt
// for anything that is no date.
std::optional<plandays::DayNumber> ParsePageDate(std::string_view text);

}  // namespace pages

namespace pages {

// Noon, local time, of the day: a time whose local day is that day whatever
// daylight saving does.
std::time_t NoonOfDay(plandays::DayNumber day);

}  // namespace pages
