#pragma once
// Conversions between the text encodings that meet in the program. The
// system code page on Linux is UTF-8, so the "ANSI" texts of the databases,
// pages and requests are UTF-8 and Utf8ToAnsi/AnsiToUtf8 are the identity.
// Wide texts are wchar_t (UTF-32 on Linux).

#include <cstddef>
#include <string>

// UTF-32 to UTF-8. A value that is no Unicode scalar (a lone surrogate, or
// above U+10FFFF) becomes U+FFFD.
std::string WStringToUtf8(const std::wstring& text);

// UTF-8 to UTF-32. A malformed, overlong or truncated sequence becomes one
// U+FFFD per bad byte run; nothing past the input is ever read.
std::wstring Utf8ToWString(const std::string& text);

// Buffer forms: write at most dstSize units (including the terminating NUL)
// and return the number written before it.
std::size_t WideToUtf8(const wchar_t* src, char* dst, std::size_t dstSize);
std::size_t Utf8ToWide(const char* data, std::size_t len, wchar_t* dst, std::size_t dstSize);

inline std::string Utf8ToAnsi(std::string text) {
    return text;
}
inline std::string AnsiToUtf8(std::string text) {
    return text;
}
