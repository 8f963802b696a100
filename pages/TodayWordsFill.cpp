/*
 * Turns today's list into the script calls that draw it, in the order they are to be played.
 * TodayWordsFill makes one row per record, with its text from MeaningOnOneLine and TodayRowDate,
 * and only returns the calls.
 */
#include "pages/TodayWordsFill.h"

#include <cstdio>

#include "data/common/TextHelpers.h"

namespace pages {

namespace {

// The number's last `digits` decimal digits, leading zeros kept.
void AppendDigits(std::string& text, int number, int digits) {
    // Holds at most 12 digits; number must not be negative, or its remainders would give
    // characters below '0'.
    char buffer[12];
    // Filled from the right: 7 with two digits writes '7', then '0', giving 07.
    for (int i = digits - 1; i >= 0; --i) {
        buffer[i] = static_cast<char>('0' + number % 10);
        number /= 10;
    }
    text.append(buffer, static_cast<std::size_t>(digits));
}

}  // namespace

// Written by hand, not by snprintf: a list of thousands of words has a date on every row.
std::string TodayRowDate(std::time_t t) {
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return {};
    const int year = local.tm_year + 1900;
    // AppendDigits would cut the year 12024 to 2024, so years outside four digits are formatted
    // here.
    if (year < 0 || year > 9999) {
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, local.tm_mon + 1, local.tm_mday);
        return text;
    }
    std::string text;
    text.reserve(10);
    AppendDigits(text, year, 4);
    text += '-';
    AppendDigits(text, local.tm_mon + 1, 2);
    text += '-';
    AppendDigits(text, local.tm_mday, 2);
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
    // Three words ask for 5 blank rows; an empty list asks for 8, then dispBlank.
    if (n < kReviewListRows) calls.push_back({"addSpaceRow", {std::to_string(kReviewListRows - n)}});
    if (n < 1) calls.push_back({"dispBlank", {"0"}});
    return calls;
}

}  // namespace pages
