#pragma once
// Conversion between the program's UTF-8 texts and code page 936, the byte
// form of the textbook file's text fields.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// UTF-8 to CP936. A character CP936 cannot hold, or a malformed UTF-8 byte,
// becomes '?'. The result is cut at a character boundary so that it is at
// most maxBytes long; a double-byte character is never split.
std::string Utf8ToCp936(std::string_view utf8, std::size_t maxBytes = std::string_view::npos);

// CP936 to UTF-8. A byte sequence that is not CP936 becomes U+FFFD.
std::string Cp936ToUtf8(std::string_view cp936);

}  // namespace platform
