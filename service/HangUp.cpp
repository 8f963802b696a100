#include "service/HangUp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace service {

namespace {

int PortOf(const sockaddr_in& address) { return ntohs(address.sin_port); }

bool IsConnection(int fd, int localPort, int remotePort) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET) {
        return false;
    }
    sockaddr_in peer{};
    length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return false;
    return PortOf(local) == localPort && PortOf(peer) == remotePort;
}

}  // namespace

// The server library does not hand its sockets to handlers, so the socket is
// found among the process's open descriptors by its two ports.
void HangUp(int localPort, int remotePort) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (...) {
            continue;
        }
        if (IsConnection(fd, localPort, remotePort)) {
            ::shutdown(fd, SHUT_RDWR);
            return;
        }
    }
}

}  // namespace service
