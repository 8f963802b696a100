/*
 * Three independent helpers that read a number's parity, join trimmed lines and replace text in
 * place.
 */
#include "data/common/TextHelpers.h"

#include <cstdlib>
#include <stdexcept>

bool IsOdd(const std::string& text) {
    // Compared with 0 rather than 1, because -3 % 2 is -1.
    return std::atoi(text.c_str()) % 2 != 0;
}

std::string JoinTrimmedLines(std::string_view text) {
    std::string joined;
    joined.reserve(text.size());
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::size_t first = line.find_first_not_of(' ');
        // A line that is empty or all blanks adds nothing.
        if (first == std::string_view::npos) continue;
        joined.append(line.substr(first, line.find_last_not_of(' ') - first + 1));
    }
    return joined;
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    // An empty search text matches at every position, so the loop below would never end.
    if (from.empty()) throw std::invalid_argument("ReplaceAll: nothing to search for");
    std::string::size_type pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.length(), to);
        pos += to.length();
    }
}
