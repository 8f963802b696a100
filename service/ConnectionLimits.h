#pragma once
// What a server of ours allows a client, the local service and the update
// server alike. A client that trickles its request a byte at a time keeps
// any read time-out from firing, so the head has a deadline of its own, and
// its size is bounded before any of it is parsed or kept.

#include <chrono>
#include <cstddef>

namespace service {

struct ConnectionLimits {
    std::chrono::milliseconds readTimeout{5000};      // a client silent this long is dropped
    std::chrono::milliseconds writeTimeout{5000};     // a client that reads nothing this long is dropped
    std::chrono::milliseconds headTimeout{5000};      // the request line and headers, whole, within this
    std::chrono::milliseconds requestTimeout{30000};  // the whole request, body included, within this
    std::chrono::milliseconds idleTimeout{1000};      // a connection without a request is closed after this
    std::size_t maxHeaderLines = 100;
    std::size_t maxHeadBytes = 64 * 1024;  // request line and headers together
    std::size_t maxConnections = 256;      // requests served at once; more wait for a thread
};

}  // namespace service
