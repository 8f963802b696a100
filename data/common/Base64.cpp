/*
 * Converts between bytes and base64 text with OpenSSL's block calls. Decoding checks each
 * character first, because EVP_DecodeBlock tolerates surrounding whitespace, and then cuts the
 * padding from the result.
 */
#include "data/common/Base64.h"

#include <openssl/evp.h>

std::string EncodeBase64(const std::vector<std::uint8_t>& bytes) {
    // Four characters for each started group of three bytes: 4 bytes give 4 * (6 / 3) = 8. The
    // closing NUL that EVP_EncodeBlock adds lands on the string's own terminator.
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                        static_cast<int>(bytes.size()));
    text.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return text;
}

std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                              c == '/';
        // Padding only in the last two places, and nothing after it but padding.
        const bool padding = c == '=' && i + 2 >= text.size() && (i + 1 == text.size() || text[i + 1] == '=');
        if (!alphabet && !padding) return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(3 * (text.size() / 4));
    const int decoded = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<int>(text.size()));
    if (decoded < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    std::size_t length = static_cast<std::size_t>(decoded);
    // One byte comes off per '=': "TQ==" decodes to 3 bytes and keeps 1. Empty text skips both
    // tests and gives an empty vector.
    if (!text.empty() && text.back() == '=') --length;
    if (text.size() >= 2 && text[text.size() - 2] == '=') --length;
    bytes.resize(length);
    return bytes;
}
