#pragma once
// The server library does not hand its sockets to its users: the ones the
// service must reach (a connection to hang up, the listening socket) are
// found among this process's open descriptors, by their IPv4 ports.

#include <functional>

namespace service {

// The first open descriptor of this process for which `matches` holds, or -1.
int FindOwnDescriptor(const std::function<bool(int fd)>& matches);

// The local port of an IPv4 socket, or -1 for any other descriptor.
int LocalPortOf(int fd);

}  // namespace service
