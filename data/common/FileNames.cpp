/*
 * Decides whether a text can serve as a single path component, and builds textbook file names from
 * codes that can.
 */
#include "data/common/FileNames.h"

#include <algorithm>
#include <stdexcept>

namespace {

constexpr std::size_t kMaxNameBytes = 255;  // NAME_MAX of the usual file systems

bool IsForbiddenByte(char c) {
    // Without the cast, UTF-8 bytes would be negative where char is signed and count as control
    // characters.
    auto byte = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F;
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes) return false;
    if (name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(), IsForbiddenByte);
}

std::string BookFileName(const std::string& code) {
    std::string name = code + ".bok";
    // Both checks count: an empty code would pass as ".bok", while a 252-byte code passes alone
    // but makes a 256-byte name.
    if (!IsPlainFileName(code) || !IsPlainFileName(name)) {
        throw std::invalid_argument("textbook code \"" + code + "\" is not a plain file name");
    }
    return name;
}
