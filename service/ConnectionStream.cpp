#include "service/ConnectionStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace service {

namespace {

constexpr std::size_t kReadPiece = 16 * 1024;

void AddressOf(const sockaddr_in& address, std::string& ip, int& port) {
    char text[INET_ADDRSTRLEN] = {};
    ip = ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) ? text : "";
    port = ntohs(address.sin_port);
}

}  // namespace

ConnectionStream::ConnectionStream(int fd, std::string received, const ConnectionLimits& limits)
    : fd_(fd), limits_(limits), buffered_(std::move(received)) {
    StartRequest();
}

void ConnectionStream::StartRequest() {
    deadline_ = Clock::now() + limits_.requestTimeout;
}

std::string ConnectionStream::TakeBuffered() {
    std::string rest = buffered_.substr(offset_);
    buffered_.clear();
    offset_ = 0;
    return rest;
}

bool ConnectionStream::Wait(short events, std::chrono::milliseconds timeout) const {
    pollfd entry{fd_, events, 0};
    int ready = 0;
    do {
        ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// Nothing more is read of a request past its deadline, however it trickles.
bool ConnectionStream::is_readable() const {
    if (offset_ < buffered_.size()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
    return left.count() > 0 && Wait(POLLIN, std::min(limits_.readTimeout, left));
}

bool ConnectionStream::is_writable() const {
    return Wait(POLLOUT, limits_.writeTimeout);
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
    if (offset_ >= buffered_.size()) {
        if (!is_readable()) return -1;
        // The library reads a head a byte at a time: a piece at once saves the calls.
        buffered_.resize(kReadPiece);
        offset_ = 0;
        ssize_t n = 0;
        do {
            n = ::recv(fd_, buffered_.data(), buffered_.size(), 0);
        } while (n < 0 && errno == EINTR);
        buffered_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        if (n <= 0) return n;
    }
    const std::size_t count = std::min(size, buffered_.size() - offset_);
    std::memcpy(ptr, buffered_.data() + offset_, count);
    offset_ += count;
    return static_cast<ssize_t>(count);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
    if (!is_writable()) return -1;
    ssize_t n = 0;
    do {
        n = ::send(fd_, ptr, size, MSG_NOSIGNAL | MSG_DONTWAIT);  // what the socket takes now
    } while (n < 0 && errno == EINTR);
    return n;
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) AddressOf(address, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) AddressOf(address, ip, port);
}

}  // namespace service
