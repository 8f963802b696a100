#include "service/RequestHead.h"

#include <algorithm>

namespace service {

HeadState ExamineHead(std::string_view received, const ConnectionLimits& limits) {
    const std::size_t end = received.find("\r\n\r\n");
    // The head, and the line break of its last header: lines = breaks, the
    // request line among them.
    const std::string_view head = end == std::string_view::npos ? received : received.substr(0, end + 2);
    const auto lines = static_cast<std::size_t>(std::count(head.begin(), head.end(), '\n'));
    const std::size_t headerLines = lines > 0 ? lines - 1 : 0;
    const std::size_t headBytes = end == std::string_view::npos ? received.size() : end + 4;
    if (headerLines > limits.maxHeaderLines || headBytes > limits.maxHeadBytes) return HeadState::TooLarge;
    return end == std::string_view::npos ? HeadState::Partial : HeadState::Whole;
}

}  // namespace service
