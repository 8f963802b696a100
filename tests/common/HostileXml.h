#pragma once
// Pieces of oversized or overdeep XML for the tests of how replies and
// bodies beyond every limit are refused.

#include <cstddef>
#include <string>

namespace lexmora_test {

inline std::string Repeat(const std::string& piece, std::size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// n attributes of distinct names: a0="1" a1="1" ...
inline std::string Attributes(std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += " a" + std::to_string(i) + "=\"1\"";
    return text;
}

// Elements nested depth deep: <a><a>...</a></a>
inline std::string Nested(std::size_t depth) {
    return Repeat("<a>", depth) + Repeat("</a>", depth);
}

}  // namespace lexmora_test
