#pragma once
// Small text helpers shared by the pages and the data layer.

#include <string>
#include <string_view>

// True when the integer at the start of text (as atoi reads it; 0 when there
// is none) is odd; negative odd numbers count.
bool IsOdd(const std::string& text);

// Every line with its blanks (the character ' ' only) at both ends removed,
// and the lines joined without separators: the body of a cache upload.
// Line feeds end lines; every other byte stays as it is.
std::string JoinTrimmedLines(std::string_view text);

// Replaces every occurrence of from by to, left to right, never searching the
// inserted text again ("aaaa" with aa -> a gives "aa"). An empty from is
// refused with std::invalid_argument.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to);
