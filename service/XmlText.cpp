#include "service/XmlText.h"

#include "data/net/XmlShape.h"

namespace service {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool IsAllowedControl(unsigned char c) {
    return c == '\t' || c == '\n' || c == '\r';
}

// U+FFFE and U+FFFF are UTF-8 but no XML characters.
bool IsNonCharacter(std::string_view sequence) {
    return sequence == "\xEF\xBF\xBE" || sequence == "\xEF\xBF\xBF";
}

// Correct only for the first byte of a valid sequence: 0x41 gives 1, 0xC3 gives 2, 0xE2 gives 3
// and 0xF0 gives 4.
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

}  // namespace

std::string XmlSafeText(std::string_view text) {
    std::string safe;
    safe.reserve(text.size());
    while (!text.empty()) {
        const std::size_t bad = FirstNonUtf8Byte(text);
        // When bad is npos, substr takes the whole rest and the loop ends after copying it.
        const std::string_view good = text.substr(0, bad);
        // The good part is whole UTF-8: only its control characters and
        // non-characters are looked at, sequence by sequence.
        for (std::size_t i = 0; i < good.size();) {
            const auto c = static_cast<unsigned char>(good[i]);
            const std::size_t length = SequenceLength(c);
            const std::string_view sequence = good.substr(i, length);
            if ((c < 0x20 && !IsAllowedControl(c)) || IsNonCharacter(sequence)) {
                safe += kReplacement;
            } else {
                safe += sequence;
            }
            i += length;
        }
        if (bad == std::string_view::npos) break;
        safe += kReplacement;  // one per byte that starts no sequence
        // For "a", 0xFF, "b" the first round has bad = 1: it copies "a", adds one replacement and
        // removes two bytes, leaving "b" for the second round.
        text.remove_prefix(bad + 1);
    }
    return safe;
}

std::string XmlEscapedText(std::string_view text) {
    std::string escaped;
    for (const char c : XmlSafeText(text)) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

}  // namespace service
