#include "data/common/TextHelpers.h"

#include <cstdlib>
#include <stdexcept>

bool IsOdd(const std::string& text) {
    return std::atoi(text.c_str()) % 2 != 0;
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    if (from.empty()) throw std::invalid_argument("ReplaceAll: nothing to search for");
    std::string::size_type pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.length(), to);
        pos += to.length();
    }
}
