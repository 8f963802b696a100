/*
 * Tests app::NextReviewTip, which takes word records and the current time and gives the earliest
 * coming review day with its number of words, or nothing while a word is due today or overdue.
 * Records turns the readable rows of a PreviewCase into WordRecords, and Check compares the tip
 * with what the case expects. Times are local, so a test sets the time zone before anything is
 * parsed.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/ReviewPreview.h"
#include "data/common/TimeText.h"
#include "platform/TimeZone.h"

namespace {

struct Row {
    const char* review;  // NextReviewDate as local time; "" for none
    // Copied to WordRecord::Flag; the cases use 2 for a deleted word.
    int flag = 0;
};

struct PreviewCase {
    const char* what;
    const char* now;
    std::vector<Row> rows;
    std::optional<std::string> dayText;  // nullopt: no preview
    // Not compared when dayText is nullopt.
    int count = 0;
};

// Rows as the schedule stores them: the review time one interval (a day
// here) after AddDate. A row without a review time was added at `now`.
std::vector<WordRecord> Records(const std::vector<Row>& rows, std::time_t now) {
    std::vector<WordRecord> records;
    for (const Row& row : rows) {
        WordRecord record;
        // Numbered by position, w0, w1 and so on, so rows with equal times remain different words.
        record.Code = "w" + std::to_string(records.size());
        record.Flag = row.flag;
        record.State = 1;
        // An empty text starts with its terminating null, so it gives 0, no review time, and is
        // not parsed.
        record.NextReviewDate = *row.review ? ParseTime(row.review) : 0;
        record.AddDate = *row.review ? record.NextReviewDate - 86400 : now;
        records.push_back(record);
    }
    return records;
}

void Check(const PreviewCase& c) {
    const std::time_t now = ParseTime(c.now);
    const std::optional<app::ReviewTip> tip = app::NextReviewTip(Records(c.rows, now), now);
    // Has to stop here on a mismatch, since dayText is dereferenced below. It leaves only Check,
    // so the other cases still run.
    ASSERT_EQ(tip.has_value(), c.dayText.has_value()) << c.what;
    if (!tip) return;
    EXPECT_EQ(tip->dayText, *c.dayText) << c.what;
    EXPECT_EQ(tip->count, c.count) << c.what;
}

TEST(ReviewPreviewTest, NextReviewDayAndItsCountByCalendarDays) {
    platform::ScopedTimeZone zone("CST-8");
    // Calendar days count, not hours: from 22:00 on the 7th to 01:00 on the 10th is 51 hours yet
    // gives 第3天, and the 40 minutes from 23:30 to 00:10 already give 明天.
    const PreviewCase cases[] = {
        {"empty book", "2013-05-07 20:00:00", {}, std::nullopt},
        {"a word due two hours ago comes first: work today, no preview",
         "2013-05-07 20:00:00",
         {{"2013-05-07 18:00:00"}, {"2013-05-08 09:00:00"}},
         std::nullopt},
        {"a word still due later today",
         "2013-05-07 08:00:00",
         {{"2013-05-07 21:00:00"}, {"2013-05-09 08:00:00"}},
         std::nullopt},
        {"tomorrow early", "2013-05-07 23:30:00", {{"2013-05-08 00:10:00"}}, "明天(2013.5.8)", 1},
        {"tomorrow late", "2013-05-07 00:10:00", {{"2013-05-08 23:59:59"}}, "明天(2013.5.8)", 1},
        {"three calendar days ahead", "2013-05-07 22:00:00", {{"2013-05-10 01:00:00"}}, "第3天(2013.5.10)", 1},
        {"five rows on the earliest day at different times",
         "2013-05-07 12:00:00",
         {{"2013-05-09 07:00:00"},
          {"2013-05-09 23:00:00"},
          {"2013-05-12 08:00:00"},
          {"2013-05-09 00:00:00"},
          {"2013-05-09 12:30:00"},
          {"2013-05-09 18:00:00"}},
         "第2天(2013.5.9)",
         5},
        {"deleted words neither lead nor count",
         "2013-05-07 12:00:00",
         {{"2013-05-08 09:00:00", 2}, {"2013-05-09 09:00:00"}, {"2013-05-09 10:00:00", 2}},
         "第2天(2013.5.9)",
         1},
        {"a deleted word due today keeps no preview back",
         "2013-05-07 12:00:00",
         {{"2013-05-07 13:00:00", 2}, {"2013-05-08 13:00:00"}},
         "明天(2013.5.8)",
         1},
        {"a word overdue since an earlier day is still in today's list: no preview",
         "2013-05-07 12:00:00",
         {{"2013-05-04 08:00:00"}, {"2013-05-08 08:00:00"}},
         std::nullopt},
        {"a word due at 23:00 yesterday, seen at 01:00: no preview",
         "2013-05-07 01:00:00",
         {{"2013-05-06 23:00:00"}, {"2013-05-08 09:00:00"}},
         std::nullopt},
        {"a deleted word overdue since yesterday keeps no preview back",
         "2013-05-07 01:00:00",
         {{"2013-05-06 23:00:00", 2}, {"2013-05-08 09:00:00"}},
         "明天(2013.5.8)",
         1},
        {"a word without a review time", "2013-05-07 12:00:00", {{""}, {"2013-05-08 08:00:00"}}, "明天(2013.5.8)", 1},
        {"the new year", "2013-12-31 21:00:00", {{"2014-01-01 06:00:00"}}, "明天(2014.1.1)", 1},
        {"a count of three digits", "2013-05-07 12:00:00", std::vector<Row>(120, Row{"2013-05-08 08:00:00"}),
         "明天(2013.5.8)", 120},
    };
    for (const auto& c : cases) Check(c);
}

// A day that daylight saving makes 23 hours long is still one day.
TEST(ReviewPreviewTest, DaylightSavingMovesNoDay) {
    platform::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // The clocks go forward on 30 March, so the two days from midnight to midnight last 47 hours;
    // whole blocks of 24 hours would give 1 instead of 2.
    Check({"across the spring change", "2025-03-29 12:00:00", {{"2025-03-31 00:30:00"}}, "第2天(2025.3.31)", 1});
    // The clocks go back on 26 October: 25 hours and 15 minutes pass, and it is still tomorrow.
    Check({"across the autumn change", "2025-10-25 23:30:00", {{"2025-10-26 23:45:00"}}, "明天(2025.10.26)", 1});
}

}  // namespace
