#pragma once
// Names from outside (user names, textbook codes) become file names only
// when they are plain names that stay inside their folder.

#include <string>
#include <string_view>

// Non-empty, at most 255 bytes, no '/' or '\\', no NUL or other control
// character, and neither "." nor "..".
bool IsPlainFileName(std::string_view name);

// The textbook file's name for a code: code + ".bok". Throws
// std::invalid_argument when the code is not a plain file name.
std::string BookFileName(const std::string& code);
