/*
 * Finds the server's end of one connection by its pair of ports and shuts it down in both
 * directions.
 */
#include "service/HangUp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "service/OwnSockets.h"

namespace service {

namespace {

// Both ports must match: with a client in the same process, its own socket has the same two ports
// swapped.
bool IsConnection(int fd, int localPort, int remotePort) {
    if (LocalPortOf(fd) != localPort) return false;
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET) {
        return false;
    }
    return ntohs(peer.sin_port) == remotePort;
}

}  // namespace

void HangUp(int localPort, int remotePort) {
    const int fd = FindOwnDescriptor([&](int candidate) { return IsConnection(candidate, localPort, remotePort); });
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

}  // namespace service
