#pragma once
// Small text helpers shared by the pages and the data layer.

#include <string>

// True when the integer at the start of text (as atoi reads it; 0 when there
// is none) is odd; negative odd numbers count.
bool IsOdd(const std::string& text);

// Replaces every occurrence of from by to, left to right, never searching the
// inserted text again ("aaaa" with aa -> a gives "aa"). An empty from is
// refused with std::invalid_argument.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to);
