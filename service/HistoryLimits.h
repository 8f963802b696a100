#pragma once
// How much a record of received requests may hold: a service that runs for
// days must not keep every body (or header) it was ever sent. When a new
// entry takes a record past either bound, the oldest entries go first.

#include <cstddef>

namespace service {

struct HistoryLimits {
    std::size_t maxEntries = 10000;
    std::size_t maxBytes = 64u * 1024 * 1024;  // the entries' texts together: bodies, and the log's headers
};

}  // namespace service
