/*
 * Judges a study plan's dates and daily load, supplies the message for a refusal, and converts
 * between page dates, day numbers and local times. CheckPlan stops at the first test that fails,
 * so its result carries one verdict. The field days is filled in each case, while perDay stays 0
 * when a date test fails.
 */
#include "pages/PlanCheck.h"

#include <limits>

namespace pages {

PlanCheck CheckPlan(plandays::DayNumber start, plandays::DayNumber end, plandays::DayNumber today, int words) {
    PlanCheck check;
    // Both ends count: from day 100 to day 106 is 7 days.
    const plandays::DayNumber span = end - start + 1;
    // Limited to the range of int before the cast, so a huge span keeps its sign and cannot turn
    // into a plausible small number.
    check.days = span > std::numeric_limits<int>::max()   ? std::numeric_limits<int>::max()
                 : span < std::numeric_limits<int>::min() ? std::numeric_limits<int>::min()
                                                          : static_cast<int>(span);
    if (start < today) {
        check.verdict = PlanVerdict::StartsBeforeToday;
        return check;
    }
    // A plan that starts and ends on the same day has 1 day and passes; an end one day before the
    // start gives 0.
    if (check.days < 1) {
        check.verdict = PlanVerdict::EndsBeforeStart;
        return check;
    }
    // The test above keeps the divisor at 1 or more. Over 7 days, 34 words give 4 a day and are
    // refused, 35 give 5 and pass.
    check.perDay = words / check.days;
    if (check.perDay < kMinWordsPerDay) check.verdict = PlanVerdict::TooFewWordsPerDay;
    return check;
}

std::string PlanVerdictText(PlanVerdict verdict) {
    switch (verdict) {
    case PlanVerdict::StartsBeforeToday: return "开始时间至少从今天开始，请重新设定！";
    case PlanVerdict::EndsBeforeStart: return "结束时间要在开始时间之后，请重新设定！";
    case PlanVerdict::TooFewWordsPerDay: return "每天至少学习5个新词，请重新设定！";
    case PlanVerdict::Accepted: break;
    }
    return {};
}

std::optional<plandays::DayNumber> ParsePageDate(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    std::string normal(text);
    for (char& c : normal) {
        if (c == '/') c = '-';
    }
    return plandays::ParseDay(normal);
}

}  // namespace pages

namespace pages {

std::time_t NoonOfDay(plandays::DayNumber day) {
    const plandays::CivilDate date = plandays::CivilFromDays(day);
    std::tm noon{};
    // std::tm counts years from 1900 and months from 0, so 2013-05-06 becomes 113, 4 and 6.
    noon.tm_year = date.year - 1900;
    noon.tm_mon = date.month - 1;
    noon.tm_mday = date.day;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;  // the zone's rules decide; none shifts a day by twelve hours
    return std::mktime(&noon);
}

}  // namespace pages
