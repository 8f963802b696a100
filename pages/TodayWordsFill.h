#pragma once
// What today's review page shows of today's list: the calls that fill
// "TodayUnfamiliarWords.html". With words: wordcount(n), then one
// addRow(spelling, profile, meaning, day) per word in list order; fewer than
// eight words are padded with addSpaceRow(8 - n) so the list keeps its
// height; no word at all also gets dispBlank("0"), the page's empty state.

#include <ctime>
#include <string>

#include "data/wordbook/WordBookTable.h"
#include "pages/PageCall.h"

namespace pages {

// Rows the review lists are drawn with at least.
inline constexpr int kReviewListRows = 8;

// The local calendar day of t as "%04d-%02d-%02d".
std::string TodayRowDate(std::time_t t);

// A meaning as today's list shows it: its "<br>" separators removed, so the
// senses run together on one line.
std::string MeaningOnOneLine(const std::string& chinese);

PageCalls TodayWordsFill(const WordRecordList& words);

}  // namespace pages
