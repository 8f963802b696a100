/*
 * Looks through the open descriptors listed in /proc/self/fd, so it depends on Linux, and reads
 * the local port of a socket.
 */
#include "service/OwnSockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace service {

int FindOwnDescriptor(const std::function<bool(int fd)>& matches) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (...) {
            continue;
        }
        if (matches(fd)) return fd;
    }
    return -1;
}

int LocalPortOf(int fd) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    // getsockname fails on files and pipes, which the scan also passes; the family check keeps out
    // IPv6 and Unix sockets.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET) {
        return -1;
    }
    return ntohs(local.sin_port);
}

}  // namespace service
