/*
 * Finds the listening socket of a port and calls listen() again to change its backlog.
 */
#include "service/ListenBacklog.h"

#include <sys/socket.h>

#include "service/OwnSockets.h"

namespace service {

namespace {

bool IsListeningOn(int fd, int port) {
    int listening = 0;
    socklen_t size = sizeof listening;
    // Accepted connections share the server's local port, so the listening flag tells them apart.
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) return false;
    return LocalPortOf(fd) == port;
}

}  // namespace

bool WidenListenBacklog(int port, int backlog) {
    const int fd = FindOwnDescriptor([&](int candidate) { return IsListeningOn(candidate, port); });
    return fd >= 0 && ::listen(fd, backlog) == 0;
}

}  // namespace service
