#pragma once
// The argument types that page script can pass to window.external methods,
// converted from the text each argument arrives as: a text as it is, a
// 16-bit integer from its decimal form. A value that does not convert gives
// nullopt, and the call does not happen.

#include <optional>
#include <string>

namespace ui {

template <typename T>
std::optional<T> ExternalArgAs(const std::string& text) = delete;

template <>
inline std::optional<std::string> ExternalArgAs<std::string>(const std::string& text) {
    return text;
}

// Whole decimal integers from -32768 to 32767 only.
template <>
std::optional<short> ExternalArgAs<short>(const std::string& text);

}  // namespace ui
