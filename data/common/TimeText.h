#pragma once
// Times are time_t in memory and local-time "%Y-%m-%d %H:%M:%S" texts in the
// databases, XML files and requests.

#include <ctime>
#include <stdexcept>
#include <string>

// The local time of t as "%Y-%m-%d %H:%M:%S" (19 characters).
std::string FormatTime(std::time_t t);
// The same, or an empty text for -1 (no time): a time column's stored form.
std::string FormatTimeOrEmpty(std::time_t t);

// -1 for an empty text (no date). Otherwise the six numbers of
// "%d-%d-%d %d:%d:%d" as a local calendar time, daylight saving decided by
// the time zone rules. A text without all six numbers, 40 characters or
// longer, or with a number out of range raises BadTimeText.
std::time_t ParseTime(const char* text);
inline std::time_t ParseTime(const std::string& text) {
    return ParseTime(text.c_str());
}

class BadTimeText : public std::invalid_argument {
public:
    explicit BadTimeText(const std::string& text);
};
