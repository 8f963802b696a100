#pragma once
// Where the head of a request (its request line and headers, up to the
// empty line) ends in the bytes a connection has received, and whether it
// keeps within the limits: looked at before the server library parses it.

#include <cstddef>
#include <string_view>

#include "service/ConnectionLimits.h"

namespace service {

enum class HeadState {
    Partial,   // no empty line yet, and within the limits so far
    Whole,     // the head has arrived and keeps within the limits
    TooLarge,  // more header lines or bytes than the limits allow
};

HeadState ExamineHead(std::string_view received, const ConnectionLimits& limits);

}  // namespace service
