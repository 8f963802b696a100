// The plan rules without windows: what colour a plan day and a unit word
// get, the three checks of a new plan, and the dates the plan page gives.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "data/common/PlanDays.h"
#include "pages/PlanChartStates.h"
#include "pages/PlanCheck.h"
#include "platform/TimeZone.h"

namespace {

using pages::PlanVerdict;
using plandays::DayNumber;

// The parsed result is dereferenced unchecked, so pass only valid dates written out in the test;
// text that may fail to parse belongs with ParsePageDate below.
DayNumber Day(const char* text) {
    return *plandays::ParseDay(text);
}

// One plan day: words done out of words planned, the day's date, and the chart state expected for
// it.
struct DayColourCase {
    int done;
    int planned;
    const char* day;
    int expected;
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing case, so it must
// stay in the namespace of its type.
std::ostream& operator<<(std::ostream& out, const DayColourCase& c) {
    return out << c.done << " of " << c.planned << " on " << c.day;
}

class PlanDayColourTest : public ::testing::TestWithParam<DayColourCase> {};

// Today is 2013-05-08.
TEST_P(PlanDayColourTest, AsThePlanViewShowsIt) {
    const DayColourCase& c = GetParam();
    // Progress counts before the date does: 10 of 10 is done on a past day too, and 4 of 10 is due
    // even on 2013-05-20. Only with nothing done does the date decide: due up to and including
    // today, not yet from tomorrow on.
    EXPECT_EQ(pages::PlanDayState(c.done, c.planned, Day(c.day), Day("2013-05-08")), c.expected);
}

// The 0 of 0 rows keep an empty day from passing as done merely because its two counts are equal;
// it follows the date like any day with nothing done.
INSTANTIATE_TEST_SUITE_P(Days, PlanDayColourTest,
                         ::testing::Values(DayColourCase{10, 10, "2013-05-08", pages::kChartDone},
                                           DayColourCase{10, 10, "2013-05-01", pages::kChartDone},
                                           DayColourCase{4, 10, "2013-05-08", pages::kChartDue},
                                           DayColourCase{4, 10, "2013-05-20", pages::kChartDue},  // begun early
                                           DayColourCase{0, 10, "2013-05-09", pages::kChartNotYet},
                                           DayColourCase{0, 10, "2013-05-08", pages::kChartDue},  // today
                                           DayColourCase{0, 10, "2013-05-07", pages::kChartDue},
                                           DayColourCase{0, 0, "2013-05-07",
                                                         pages::kChartDue},  // a missed day moved on
                                           DayColourCase{0, 0, "2013-05-09", pages::kChartNotYet}));

// A state of 0 decides alone; the flag matters only from 1 up, where true gives due and false
// gives done.
TEST(UnitWordColourTest, NotYetStudiedIsBlueWhateverTheWordBookSays) {
    EXPECT_EQ(pages::UnitWordState(0, false), pages::kChartNotYet);
    EXPECT_EQ(pages::UnitWordState(0, true), pages::kChartNotYet);
    EXPECT_EQ(pages::UnitWordState(1, true), pages::kChartDue);
    EXPECT_EQ(pages::UnitWordState(1, false), pages::kChartDone);
    // A state above 1 counts as studied just as 1 does.
    EXPECT_EQ(pages::UnitWordState(2, false), pages::kChartDone);
}

struct PlanCase {
    const char* name;
    const char* start;
    const char* end;
    int words;
    PlanVerdict verdict;
    // Both ends count: 2013-05-06 to 2013-05-15 is 10 days, and a plan from today to today is 1.
    int days;
    // Whole words, rounded down: 53 over 10 days gives 5, and 100 over 21 gives 4, one below the
    // least accepted.
    int perDay;
};

std::ostream& operator<<(std::ostream& out, const PlanCase& c) {
    return out << c.name;
}

class PlanCheckTest : public ::testing::TestWithParam<PlanCase> {};

// Today is 2013-05-06.
TEST_P(PlanCheckTest, TheFirstFailingCheckDecides) {
    const PlanCase& c = GetParam();
    // Today is passed in, so the result does not hang on the clock of the machine.
    const pages::PlanCheck check = pages::CheckPlan(Day(c.start), Day(c.end), Day("2013-05-06"), c.words);
    EXPECT_EQ(check.verdict, c.verdict);
    // Rows refused for their dates carry 0 and 0 only as fillers; what the check leaves in these
    // fields then is not pinned down here.
    if (c.verdict == PlanVerdict::Accepted || c.verdict == PlanVerdict::TooFewWordsPerDay) {
        EXPECT_EQ(check.days, c.days);
        EXPECT_EQ(check.perDay, c.perDay);
    }
}

// The last argument turns each row's name into part of the test's name, so names must be unique
// and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Plans, PlanCheckTest,
    ::testing::Values(
        PlanCase{"FiftyThreeOverTen", "2013-05-06", "2013-05-15", 53, PlanVerdict::Accepted, 10, 5},
        PlanCase{"SixtyOverNine", "2013-05-06", "2013-05-14", 60, PlanVerdict::Accepted, 9, 6},
        PlanCase{"HundredOverTwenty", "2013-05-06", "2013-05-25", 100, PlanVerdict::Accepted, 20, 5},
        PlanCase{"HundredOverTwentyOne", "2013-05-06", "2013-05-26", 100, PlanVerdict::TooFewWordsPerDay, 21, 4},
        PlanCase{"TodayToTodayWithFive", "2013-05-06", "2013-05-06", 5, PlanVerdict::Accepted, 1, 5},
        PlanCase{"TodayToTodayWithFour", "2013-05-06", "2013-05-06", 4, PlanVerdict::TooFewWordsPerDay, 1, 4},
        PlanCase{"StartsYesterday", "2013-05-05", "2013-05-30", 500, PlanVerdict::StartsBeforeToday, 0, 0},
        // The start check comes first, even when the end is before the start too.
        PlanCase{"StartsYesterdayEndsEarlier", "2013-05-05", "2013-05-01", 500, PlanVerdict::StartsBeforeToday, 0, 0},
        PlanCase{"EndsBeforeStart", "2013-05-10", "2013-05-09", 500, PlanVerdict::EndsBeforeStart, 0, 0},
        PlanCase{"NoWordsAtAll", "2013-05-06", "2013-05-06", 0, PlanVerdict::TooFewWordsPerDay, 1, 0},
        PlanCase{"AcrossTheNewYear", "2013-12-30", "2014-01-02", 20, PlanVerdict::Accepted, 4, 5},
        PlanCase{"AcrossALeapDay", "2016-02-28", "2016-03-01", 15, PlanVerdict::Accepted, 3, 5}),
    [](const ::testing::TestParamInfo<PlanCase>& param) { return std::string(param.param.name); });

TEST(PlanCheckTextTest, EachRefusalHasItsMessage) {
    EXPECT_EQ(pages::PlanVerdictText(PlanVerdict::StartsBeforeToday), "开始时间至少从今天开始，请重新设定！");
    EXPECT_EQ(pages::PlanVerdictText(PlanVerdict::EndsBeforeStart), "结束时间要在开始时间之后，请重新设定！");
    EXPECT_EQ(pages::PlanVerdictText(PlanVerdict::TooFewWordsPerDay), "每天至少学习5个新词，请重新设定！");
    EXPECT_EQ(pages::PlanVerdictText(PlanVerdict::Accepted), "");
}

TEST(PageDateTest, TheFormsThePageMayGive) {
    EXPECT_EQ(pages::ParsePageDate("2013-05-06"), Day("2013-05-06"));
    EXPECT_EQ(pages::ParsePageDate("2013/5/6"), Day("2013-05-06"));
    EXPECT_EQ(pages::ParsePageDate(" 2013-5-6 "), Day("2013-05-06"));
    // 2013-02-30 has the right shape but names no real day, and 2013-05-06T00:00 starts with a
    // good date but has text after it; both must give no date rather than a near one.
    for (const char* bad : {"", "abc", "2013-02-30", "2013-13-01", "2013-05-06T00:00", "06.05.2013", "2013-05"}) {
        EXPECT_EQ(pages::ParsePageDate(bad), std::nullopt) << bad;
    }
}

// Noon keeps its day on both sides of a change of daylight saving.
TEST(NoonOfDayTest, KeepsItsDayAcrossDaylightSaving) {
    // Under this rule the clocks change on 2013-03-10 and 2013-11-03, so the list takes each
    // change with the day before and after it.
    platform::ScopedTimeZone zone("EST5EDT,M3.2.0,M11.1.0");
    for (const char* text : {"2013-03-09", "2013-03-10", "2013-03-11", "2013-11-02", "2013-11-03", "2013-11-04"}) {
        // A shift of one hour cannot carry noon into another day, whereas a time at midnight could
        // slip to 23:00 of the day before.
        EXPECT_EQ(plandays::LocalDayText(pages::NoonOfDay(Day(text))), text);
    }
}

}  // namespace
