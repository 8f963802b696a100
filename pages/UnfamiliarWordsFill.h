#pragma once
// What the unfamiliar-word page shows of the book: the calls that fill
// "MyUnfamiliarWords.html". Only the words still under review (Flag 0) are
// shown. With such words: setUnfamiliarWordsCount(n, date), one
// addRow(code, spelling, study count, difficulty count, memo flag) per word
// in book order and, below eight words, addSpaceRow(8 - n). Without:
// dispBlank("") alone.

#include <ctime>
#include <functional>
#include <string>

#include "data/wordbook/WordBookTable.h"
#include "pages/PageCall.h"

namespace pages {

// The local calendar day of t as "%04d年%02d月%02d日".
std::string BookDateText(std::time_t t);

// How often the pupil has studied the word: the service's count and this
// machine's, together.
std::string ShownStudyCount(const WordRecord& word);

// How many users found the word hard; a count below 1 or above 10000 is no
// count the service gives and shows as 1.
std::string ShownHardCount(int hardCount);

// The date beside the count: the earliest AddDate among the words under
// review, i.e. since when the oldest of them has been waiting.
std::time_t BookSinceDate(const WordRecordList& words);

// hasMemos(code): whether memos of that word have arrived.
PageCalls UnfamiliarWordsFill(const WordRecordList& words, const std::function<bool(const std::string&)>& hasMemos);

}  // namespace pages
