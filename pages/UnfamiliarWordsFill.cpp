/*
 * Builds the script calls that show the words still under review. The words are walked once to
 * count them, once for the earliest date and once for the rows, each time through the same
 * UnderReview test, so count, date and rows agree.
 */
#include "pages/UnfamiliarWordsFill.h"

#include <cstdio>

#include "pages/TodayWordsFill.h"

namespace pages {

namespace {

constexpr int kMaxHardCount = 10000;

bool UnderReview(const WordRecord& word) {
    return word.Flag == 0;
}

}  // namespace

std::string BookDateText(std::time_t t) {
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return {};
    char text[48];
    std::snprintf(text, sizeof text, "%04d年%02d月%02d日", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

std::string ShownStudyCount(const WordRecord& word) {
    // The cast comes before the addition, so the sum is formed in the wider type.
    return std::to_string(static_cast<long long>(word.Study_Count) + word.Local_Study_Count);
}

std::string ShownHardCount(int hardCount) {
    // Both ends are inclusive: 0 shows as 1, 10000 stays 10000, and 10001 shows as 1.
    return std::to_string(hardCount < 1 || hardCount > kMaxHardCount ? 1 : hardCount);
}

std::time_t BookSinceDate(const WordRecordList& words) {
    bool found = false;
    std::time_t earliest = 0;
    for (const WordRecordPtr& word : words) {
        if (!UnderReview(*word)) continue;
        // found marks the first match, so the initial 0 is never taken for an earlier date.
        if (!found || word->AddDate < earliest) earliest = word->AddDate;
        found = true;
    }
    return earliest;
}

PageCalls UnfamiliarWordsFill(const WordRecordList& words, const std::function<bool(const std::string&)>& hasMemos) {
    int n = 0;
    for (const WordRecordPtr& word : words) n += UnderReview(*word) ? 1 : 0;
    // Returns before the padding, so an empty book gets no space rows.
    if (n < 1) return {{"dispBlank", {""}}};
    PageCalls calls;
    calls.push_back({"setUnfamiliarWordsCount", {std::to_string(n), BookDateText(BookSinceDate(words))}});
    for (const WordRecordPtr& word : words) {
        if (!UnderReview(*word)) continue;
        calls.push_back({"addRow",
                         {word->Code, word->Spell, ShownStudyCount(*word), ShownHardCount(word->Hard_Count),
                          hasMemos && hasMemos(word->Code) ? "1" : "0"}});
    }
    if (n < kReviewListRows) calls.push_back({"addSpaceRow", {std::to_string(kReviewListRows - n)}});
    return calls;
}

}  // namespace pages
