#pragma once
// What the review preview tells the pupil as the main window closes: the
// next calendar day after today on which words of the unfamiliar-word book
// come up for review, and how many come up that day. Only words still in the
// book count (a deleted word or one that has left it never does), and days
// are local calendar days, so a review at 00:10 tomorrow is "明天" even when
// it is less than a day away, and daylight saving moves no word to another
// day. While today's review list holds a word (one due since an earlier day
// too) there is no preview.

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "data/wordbook/WordBookTable.h"

namespace app {

struct ReviewTip {
    std::string dayText;  // "明天(2013.5.8)" or "第3天(2013.5.10)"
    int count = 0;
    int days = 0;  // calendar days from today
};

// The tip for these rows of the book at `now`, or nullopt when a word is
// due now (today's list has it), none is due after today, or the earliest
// one still to come is due later today.
std::optional<ReviewTip> NextReviewTip(const std::vector<WordRecord>& rows, std::time_t now);

// "明天(%d.%d.%d)" for one day ahead, else "第%d天(%d.%d.%d)", with the date's
// year, month and day without leading zeros.
std::string ReviewDayText(int days, int year, int month, int day);

}  // namespace app
