#pragma once
// Clients of a loopback server that write raw bytes: what a well-behaved
// HTTP client never sends (half a request, a head without end, requests in
// one go), to see how the server takes it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lexmora_test {

// A client that writes raw bytes and reads whatever comes back.
class RawClient {
public:
    explicit RawClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return connected_; }

    // False once the server has closed its side.
    bool Send(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // What arrives until the server closes the connection or the wait ends.
    std::string ReadUntilClosed(std::chrono::milliseconds wait, bool* closed = nullptr) {
        std::string received;
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                if (closed) *closed = true;
                return received;
            }
            received.append(buffer, static_cast<std::size_t>(n));
        }
        if (closed) *closed = false;
        return received;
    }

private:
    int fd_;
    bool connected_ = false;
};

// Clients that each send the head of a request one byte a second and never
// end it: bytes keep coming, so no read time-out ever fires on them.
class SlowClients {
public:
    SlowClients(int port, int count) {
        for (int i = 0; i < count; ++i) clients_.push_back(std::make_unique<RawClient>(port));
        thread_ = std::thread([this] { Trickle(); });
    }
    ~SlowClients() {
        stop_ = true;
        thread_.join();
    }
    SlowClients(const SlowClients&) = delete;
    SlowClients& operator=(const SlowClients&) = delete;

    std::size_t Connected() const {
        std::size_t connected = 0;
        for (const auto& client : clients_) connected += client->Connected() ? 1 : 0;
        return connected;
    }
    // Rounds of one byte each sent so far.
    int Rounds() const { return rounds_; }

private:
    void Trickle() {
        const std::string head = "GET /login/?user=pupil&pwd=lexmora HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
        for (std::size_t sent = 0; !stop_; ++sent) {
            const char next = sent < head.size() ? head[sent] : 'z';
            for (auto& client : clients_) client->Send(std::string(1, next));
            ++rounds_;
            for (int i = 0; i < 20 && !stop_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    std::vector<std::unique_ptr<RawClient>> clients_;
    std::atomic<bool> stop_{false};
    std::atomic<int> rounds_{0};
    std::thread thread_;
};

}  // namespace lexmora_test
