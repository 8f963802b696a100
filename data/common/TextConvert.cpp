#include "data/common/TextConvert.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsScalar(char32_t c) {
    return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// The lead byte carries the top bits and each later byte six more: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (!IsScalar(c)) c = kReplacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one character at p (len > 0 bytes left); sets used to the bytes taken.
char32_t DecodeOne(const unsigned char* p, std::size_t len, std::size_t& used) {
    used = 1;
    unsigned char b0 = p[0];
    if (b0 < 0x80) return b0;
    std::size_t need;
    char32_t c;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 2;
        c = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 3;
        c = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 4;
        c = b0 & 0x07;
        min = 0x10000;
    } else
        return kReplacement;
    std::size_t i = 1;
    for (; i < need; ++i) {
        if (i >= len || (p[i] & 0xC0) != 0x80) {
            used = i;
            return kReplacement;
        }
        c = (c << 6) | (p[i] & 0x3F);
    }
    used = need;
    return (c < min || !IsScalar(c)) ? kReplacement : c;
}

}  // namespace

std::string WStringToUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t w : text) AppendUtf8(out, static_cast<char32_t>(w));
    return out;
}

std::wstring Utf8ToWString(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t left = text.size();
    while (left > 0) {
        std::size_t used = 0;
        out += static_cast<wchar_t>(DecodeOne(p, left, used));
        p += used;
        left -= used;
    }
    return out;
}

std::size_t WideToUtf8(const wchar_t* src, char* dst, std::size_t dstSize) {
    if (dstSize == 0) return 0;
    std::string utf8 = src ? WStringToUtf8(src) : std::string();
    // One byte is kept for the NUL. With "é" (C3 A9) and dstSize 2, n starts at 1, finds A9 there
    // and drops to 0.
    std::size_t n = std::min(utf8.size(), dstSize - 1);
    // Never end inside a multi-byte sequence.
    while (n > 0 && n < utf8.size() && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80) --n;
    std::memcpy(dst, utf8.data(), n);
    dst[n] = '\0';
    return n;
}

std::size_t Utf8ToWide(const char* data, std::size_t len, wchar_t* dst, std::size_t dstSize) {
    if (dstSize == 0) return 0;
    std::wstring wide = data ? Utf8ToWString(std::string(data, len)) : std::wstring();
    std::size_t n = std::min(wide.size(), dstSize - 1);
    std::copy_n(wide.begin(), n, dst);
    dst[n] = L'\0';
    return n;
}
