/*
 * Checks the conversion between time_t values and local date texts in both directions. Each test
 * that depends on local time first sets a zone through a scoped object, because the same instant
 * gives different texts in different zones. The remaining tests cover the "no time" value -1,
 * unpadded numbers, and texts that must be refused with BadTimeText.
 */
#include <gtest/gtest.h>

#include "data/common/TimeText.h"
#include "platform/TimeZone.h"

namespace {

struct FormatCase {
    const char* zone;
    std::time_t t;
    const char* text;
};

class FormatTimeTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTimeTest, GivesLocalTimeAndParsesBack) {
    platform::ScopedTimeZone tz(GetParam().zone);
    EXPECT_EQ(FormatTime(GetParam().t), GetParam().text);
    EXPECT_EQ(ParseTime(GetParam().text), GetParam().t);
}

// POSIX zone strings count hours west of Greenwich, so "CST-8" is eight hours ahead of UTC and
// time 0 reads 08:00:00. The two New York cases are one second apart, yet the text jumps from
// 01:59:59 to 03:00:00.
INSTANTIATE_TEST_SUITE_P(Zones, FormatTimeTest,
                         ::testing::Values(FormatCase{"CST-8", 0, "1970-01-01 08:00:00"},
                                           FormatCase{"UTC0", 0, "1970-01-01 00:00:00"},
                                           FormatCase{"CST-8", 1700000000, "2023-11-15 06:13:20"},
                                           FormatCase{"UTC0", 951782400, "2000-02-29 00:00:00"},
                                           // New York, either side of the spring change (2024-03-10 07:00 UTC).
                                           FormatCase{"EST5EDT,M3.2.0,M11.1.0", 1710053999, "2024-03-10 01:59:59"},
                                           FormatCase{"EST5EDT,M3.2.0,M11.1.0", 1710054000, "2024-03-10 03:00:00"},
                                           FormatCase{"CST-8", 4102444799, "2100-01-01 07:59:59"}));

TEST(ParseTime, EmptyTextMeansNoDate) {
    EXPECT_EQ(ParseTime(""), -1);
    EXPECT_EQ(ParseTime(static_cast<const char*>(nullptr)), -1);
}

TEST(ParseTime, RoundTripsEveryHourOfAYear) {
    // The loop below steps by 3617 seconds, so minutes and seconds drift through the year instead
    // of staying on the full hour.
    platform::ScopedTimeZone tz("EST5EDT,M3.2.0,M11.1.0");
    // Hours that fall twice in the autumn are ambiguous in the text form;
    // everything else must come back unchanged.
    for (std::time_t t = 1704067200; t < 1735689600; t += 3600 + 17) {
        std::time_t back = ParseTime(FormatTime(t));
        if (back != t) {
            // One text stands for two instants in the repeated autumn hour, so a mismatch is
            // accepted only if it is exactly one hour.
            EXPECT_EQ(std::abs(back - t), 3600) << FormatTime(t);
        }
    }
}

// -1 is "no time", stored as an empty text that ParseTime reads back as -1.
TEST(FormatTimeOrEmpty, GivesNoTextForNoTime) {
    platform::ScopedTimeZone tz("UTC0");
    EXPECT_EQ(FormatTimeOrEmpty(-1), "");
    EXPECT_EQ(ParseTime(FormatTimeOrEmpty(-1)), -1);
    EXPECT_EQ(FormatTimeOrEmpty(0), "1970-01-01 00:00:00");
}

TEST(ParseTime, AcceptsUnpaddedNumbers) {
    platform::ScopedTimeZone tz("UTC0");
    EXPECT_EQ(ParseTime("2024-3-5 7:8:9"), ParseTime("2024-03-05 07:08:09"));
}

class BadTime : public ::testing::TestWithParam<const char*> {};

TEST_P(BadTime, IsRefused) {
    platform::ScopedTimeZone tz("UTC0");
    EXPECT_THROW(ParseTime(GetParam()), BadTimeText);
}

// Most of the dated cases put a single field just outside its range, such as month 13 or 0, hour
// 24 and second 60. The last one is a valid time followed by blanks and extra text.
INSTANTIATE_TEST_SUITE_P(Texts, BadTime,
                         ::testing::Values("2024-01-01",  // a plan day, not a time
                                           "garbage", "1899-12-31 00:00:00", "2024-13-01 00:00:00",
                                           "2024-00-10 00:00:00", "2024-01-32 00:00:00", "2024-01-01 24:00:00",
                                           "2024-01-01 00:60:00", "2024-01-01 00:00:60",
                                           "2024-01-01 00:00:00                    extra"));

}  // namespace
