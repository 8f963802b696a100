#include "service/ListenBacklog.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace service {

namespace {

bool IsListeningOn(int fd, int port) {
    int listening = 0;
    socklen_t size = sizeof listening;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) return false;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET) {
        return false;
    }
    return ntohs(local.sin_port) == port;
}

}  // namespace

// The library does not hand out its socket, so it is found among the
// process's open descriptors, as HangUp finds a connection.
bool WidenListenBacklog(int port, int backlog) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (...) {
            continue;
        }
        if (IsListeningOn(fd, port)) return ::listen(fd, backlog) == 0;
    }
    return false;
}

}  // namespace service
