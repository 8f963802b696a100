/*
 * Converts review times through a cache of hour starts: a text in the fixed form is split into its
 * hour, looked up in hourStarts_, and its minutes and seconds are added by arithmetic. Text in
 * another form goes whole to ParseTime.
 */
#include "data/db/ReviewTimeReader.h"

#include <string_view>

#include "data/common/TimeText.h"

namespace unfamiliarwordsdb {

namespace {

constexpr std::size_t kHourLength = 13;  // "YYYY-MM-DD HH"

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int TwoDigits(std::string_view text, std::size_t at) {
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// "YYYY-MM-DD HH:MM:SS" exactly, with minutes and seconds in range.
bool IsFixedForm(std::string_view text) {
    static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
    if (text.size() != kShape.size()) return false;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        if (kShape[i] == 'd' ? !IsDigit(text[i]) : text[i] != kShape[i]) return false;
    }
    // Month, day and hour are not range-checked here; ParseTime judges them when the hour is first
    // met.
    return TwoDigits(text, 14) <= 59 && TwoDigits(text, 17) <= 59;
}

}  // namespace

std::time_t ReviewTimeReader::Read(const std::string& text) {
    if (!IsFixedForm(text)) return ParseTime(text);
    const std::string_view hour = std::string_view(text).substr(0, kHourLength);
    // std::less<> lets the map compare a string_view, so a hit builds no string.
    auto start = hourStarts_.find(hour);
    if (start == hourStarts_.end()) {
        const std::string key(hour);
        std::time_t hourStart = 0;
        try {
            hourStart = ParseTime(key + ":00:00");
        } catch (const BadTimeText&) {
            // A failed hour is not stored.
            return ParseTime(text);  // raises, naming the text itself
        }
        start = hourStarts_.emplace(key, hourStart).first;
    }
    // "2024-03-05 14:07:09" gives the start of 14:00 plus 7 * 60 + 9 = 429 seconds.
    return start->second + TwoDigits(text, 14) * 60 + TwoDigits(text, 17);
}

}  // namespace unfamiliarwordsdb
