/*
 * Turns today's word list into the ordered script calls that fill the page, without touching the
 * page itself. The caller plays the calls.
 */
#include "pages/TodayWordsFill.h"

#include <cstdio>

#include "data/common/TextHelpers.h"

namespace pages {

std::string TodayRowDate(std::time_t t) {
    std::tm local{};
    // A time that has no local calendar form gives an empty cell instead of a made-up date.
    if (localtime_r(&t, &local) == nullptr) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

std::string MeaningOnOneLine(const std::string& chinese) {
    std::string meaning = chinese;
    ReplaceAll(meaning, "<br>", "");
    return meaning;
}

PageCalls TodayWordsFill(const WordRecordList& words) {
    PageCalls calls;
    const int n = static_cast<int>(words.size());
    if (n >= 1) {
        calls.push_back({"wordcount", {std::to_string(n)}});
        for (const WordRecordPtr& word : words) {
            calls.push_back(
                {"addRow", {word->Spell, word->Profile, MeaningOnOneLine(word->Chinese), TodayRowDate(word->AddDate)}});
        }
    }
    // Three words give addSpaceRow("5"); an empty list gives addSpaceRow("8") and then dispBlank.
    if (n < kReviewListRows) calls.push_back({"addSpaceRow", {std::to_string(kReviewListRows - n)}});
    if (n < 1) calls.push_back({"dispBlank", {"0"}});
    return calls;
}

}  // namespace pages
