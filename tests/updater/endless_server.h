#pragma once
// An update server that never ends a file: the list request gets the list
// it was given; any other request gets a 200 reply whose body goes on
// until the client stops taking it (or 256 MB have gone), with a length
// header of the given value or none. It counts the body bytes it sent.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

namespace updater_test {

class EndlessServer {
public:
    EndlessServer(std::string list, std::optional<std::uint64_t> announcedLength)
        : list_(std::move(list)),
          announcedLength_(announcedLength),
          listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 4);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~EndlessServer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    EndlessServer(const EndlessServer&) = delete;
    EndlessServer& operator=(const EndlessServer&) = delete;

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::uint64_t BodyBytesSent() const { return sent_; }

    static constexpr std::uint64_t kEnough = 256u << 20;

private:
    void Serve() {
        for (;;) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            char request[4096] = {};
            const ssize_t read = ::recv(fd, request, sizeof request - 1, 0);
            const std::string head(request, read > 0 ? static_cast<std::size_t>(read) : 0);
            if (head.find("/upgrade/update.py") != std::string::npos) {
                Send(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + list_);
            } else {
                SendEndless(fd);
            }
            ::close(fd);
        }
    }

    void SendEndless(int fd) {
        std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
        if (announcedLength_) head += "Content-Length: " + std::to_string(*announcedLength_) + "\r\n";
        Send(fd, head + "\r\n");
        const std::string piece(4096, 'e');
        while (sent_ < kEnough) {
            const ssize_t n = ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
            if (n <= 0) break;
            sent_ += static_cast<std::uint64_t>(n);
        }
    }

    static void Send(int fd, const std::string& bytes) { (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

    const std::string list_;
    const std::optional<std::uint64_t> announcedLength_;
    int listener_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<std::uint64_t> sent_{0};
};

}  // namespace updater_test
