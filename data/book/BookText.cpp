#include "data/book/BookText.h"

#include <algorithm>
#include <cstdint>

#include "platform/Codepage.h"

namespace {

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsDigit(char c, bool hex) {
    return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// The length of the numeric character reference ("&#601;", "&#x259;") at
// the start of text, or 0 when there is none.
std::size_t ReferenceLength(std::string_view text) {
    if (text.size() < 4 || text[0] != '&' || text[1] != '#') return 0;
    const bool hex = text[2] == 'x' || text[2] == 'X';
    std::size_t i = hex ? 3 : 2;
    const std::size_t digits = i;
    while (i < text.size() && IsDigit(text[i], hex)) ++i;
    return (i > digits && i < text.size() && text[i] == ';') ? i + 1 : 0;
}

// The longest prefix of at most maxBytes that ends between two characters
// and outside every reference.
std::size_t CutAt(std::string_view bytes, std::size_t maxBytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t piece = static_cast<unsigned char>(bytes[pos]) >= 0x81 ? 2 : 1;
        if (bytes[pos] == '&') piece = std::max<std::size_t>(1, ReferenceLength(bytes.substr(pos)));
        if (pos + piece > maxBytes) break;
        pos += piece;
    }
    return std::min(pos, bytes.size());
}

// The code point of the UTF-8 sequence at the start of text and its length;
// a malformed sequence gives length 0.
std::pair<std::uint32_t, std::size_t> DecodeUtf8(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (lead >= 0xF8 || length == 0 || length > text.size()) return {0, 0};
    std::uint32_t point = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {0, 0};
        point = (point << 6) | (byte(i) & 0x3F);
    }
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return {0, 0};
    return {point, length};
}

// Character by character, for a text with something CP936 cannot hold.
std::string WithReferences(std::string_view utf8) {
    std::string bytes;
    bytes.reserve(utf8.size() * 2);
    while (!utf8.empty()) {
        if (static_cast<unsigned char>(utf8[0]) < 0x80) {
            bytes += utf8[0];
            utf8.remove_prefix(1);
            continue;
        }
        const auto [point, length] = DecodeUtf8(utf8);
        if (length == 0) {
            bytes += '?';
            utf8.remove_prefix(1);
            continue;
        }
        const std::string one = platform::Utf8ToCp936(utf8.substr(0, length));
        bytes += one == "?" ? "&#" + std::to_string(point) + ";" : one;
        utf8.remove_prefix(length);
    }
    return bytes;
}

}  // namespace

std::string BookTextBytes(std::string_view utf8, std::size_t maxBytes) {
    std::string bytes;
    if (IsAscii(utf8)) {
        bytes.assign(utf8);
    } else {
        // The whole text at once, unless the conversion lost a character:
        // then its "?" outnumber the text's own.
        bytes = platform::Utf8ToCp936(utf8);
        if (std::count(bytes.begin(), bytes.end(), '?') != std::count(utf8.begin(), utf8.end(), '?')) {
            bytes = WithReferences(utf8);
        }
    }
    bytes.resize(CutAt(bytes, maxBytes));
    return bytes;
}

std::string BookTextFromBytes(std::string_view cp936) {
    return platform::Cp936ToUtf8(cp936);
}
