#pragma once
// The text fields of the textbook file: code page 936 bytes. A character the
// code page cannot hold (the phonetic "ə", say) is written as a decimal
// numeric character reference ("&#601;"), the form the service gives
// phonetics in and the pages decode, instead of being lost as "?". Reading
// keeps references as they are, so a file read and written again stays the
// same file. Pure functions; any thread.

#include <cstddef>
#include <string>
#include <string_view>

// The field's bytes for a UTF-8 text, at most maxBytes long: cut at a
// boundary, never inside a double-byte character or a character reference
// (also one the text held already). A malformed UTF-8 byte becomes "?".
std::string BookTextBytes(std::string_view utf8, std::size_t maxBytes);

// The UTF-8 text of a field's bytes; references stay as they are, and a byte
// sequence that is no CP936 becomes U+FFFD.
std::string BookTextFromBytes(std::string_view cp936);
