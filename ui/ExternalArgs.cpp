#include "ui/ExternalArgs.h"

#include <charconv>
#include <limits>

namespace ui {

template <>
std::optional<short> ExternalArgAs<short>(const std::string& text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
    if (value < std::numeric_limits<short>::min() || value > std::numeric_limits<short>::max()) return std::nullopt;
    return static_cast<short>(value);
}

}  // namespace ui
