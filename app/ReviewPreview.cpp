#include "app/ReviewPreview.h"

#include <cstdio>

#include "data/common/PlanDays.h"

namespace app {
namespace {

// A word takes part when it is still in the book and has a review time.
bool TakesPart(const WordRecord& row) {
    return row.Flag == 0 && row.NextReviewDate > 0;
}

}  // namespace

std::optional<ReviewTip> NextReviewTip(const std::vector<WordRecord>& rows, std::time_t now) {
    // Today's list holds every due word, also one due since yesterday
    // evening: while it has one, today's work is not done.
    for (const WordRecord& row : rows) {
        if (wordbook::IsDue(row, now)) return std::nullopt;
    }
    const plandays::DayNumber today = plandays::LocalDay(now);
    std::optional<plandays::DayNumber> best;
    int count = 0;
    for (const WordRecord& row : rows) {
        if (!TakesPart(row)) continue;
        const plandays::DayNumber day = plandays::LocalDay(row.NextReviewDate);
        if (day < today) continue;  // a review time the schedule has passed by
        if (!best || day < *best) {
            best = day;
            count = 0;
        }
        if (day == *best) ++count;
    }
    if (!best || *best <= today) return std::nullopt;
    const int days = static_cast<int>(*best - today);
    const plandays::CivilDate date = plandays::CivilFromDays(*best);
    return ReviewTip{ReviewDayText(days, date.year, date.month, date.day), count, days};
}

std::string ReviewDayText(int days, int year, int month, int day) {
    char text[64];
    if (days == 1) {
        std::snprintf(text, sizeof text, "明天(%d.%d.%d)", year, month, day);
    } else {
        std::snprintf(text, sizeof text, "第%d天(%d.%d.%d)", days, year, month, day);
    }
    return text;
}

}  // namespace app
