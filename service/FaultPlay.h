#pragma once
// Plays a path's fault on a request: what the local service and the update
// server do alike when a test asks them to err, stall or hang up.
// Any of the server's threads.

#include <chrono>
#include <functional>

#include "service/Faults.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace service {

// Waits the fault's delay; false when the server stops meanwhile.
using FaultWait = std::function<bool(std::chrono::milliseconds)>;

// True when the fault has answered (or dropped) the request, false when the
// handler answers as usual (a delay that ran out). An answer fault's body
// goes out with `answerType`. A stop during the delay hangs up.
bool PlayFault(const Fault& fault, const httplib::Request& request, httplib::Response& response, const char* answerType,
               const FaultWait& wait);

}  // namespace service
