#include "service/HeadGate.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "service/RequestHead.h"

namespace service {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadPiece = 16 * 1024;

// A last word to a client that is then closed; what the socket cannot take
// at once is not waited for.
void Refuse(int fd, const std::string& status, const std::string& why) {
    const std::string reply = "HTTP/1.1 " + status + "\r\nConnection: close\r\nContent-Type: text/plain\r\n" +
                              "Content-Length: " + std::to_string(why.size()) + "\r\n\r\n" + why;
    (void)::send(fd, reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

void Wake(const FileDescriptor& wake) {
    const std::uint64_t one = 1;
    (void)::write(wake.Get(), &one, sizeof one);
}

}  // namespace

struct HeadGate::Waiting {
    ClientConnection connection;
    Clock::time_point start;     // since when the request is waited for, or the close
    Clock::time_point lastByte;  // when the last of it arrived
    bool closing = false;        // what comes is dropped until the client closes too
    bool ended = false;          // the client closed its side, or the socket failed

    int Fd() const { return connection.socket->Get(); }

    // Before the first byte a connection may idle; after it, the head must
    // come whole by its deadline and without a long silence.
    Clock::time_point Deadline(const ConnectionLimits& limits) const {
        if (closing || connection.received.empty()) return start + limits.idleTimeout;
        return std::min(start + limits.headTimeout, lastByte + limits.readTimeout);
    }

    // Shuts our end for writing; the connection stays a moment for the client to read the last reply.
    bool StartClosing(Clock::time_point now) {
        ::shutdown(Fd(), SHUT_WR);
        connection.received.clear();
        closing = true;
        start = now;
        return false;  // kept
    }
};

HeadGate::HeadGate(const ConnectionLimits& limits, Ready ready)
    : limits_(limits), ready_(std::move(ready)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    thread_ = std::thread([this] { Run(); });
}

HeadGate::~HeadGate() {
    Stop();
}

void HeadGate::Add(ClientConnection connection) {
    Arrive(std::move(connection), false);
}

void HeadGate::Close(ClientConnection connection) {
    Arrive(std::move(connection), true);
}

void HeadGate::Arrive(ClientConnection connection, bool closing) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;  // the connection closes here
        arrivals_.emplace_back(std::move(connection), closing);
    }
    Wake(wake_);
}

void HeadGate::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    Wake(wake_);
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    arrivals_.clear();
}

void HeadGate::Run() {
    std::vector<Waiting> waiting;  // this thread's alone
    while (TakeArrivals(waiting)) {
        Settle(waiting);
        WaitForBytes(waiting);
    }
}

bool HeadGate::TakeArrivals(std::vector<Waiting>& waiting) {
    std::uint64_t count = 0;
    (void)::read(wake_.Get(), &count, sizeof count);
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    const auto now = Clock::now();
    for (auto& [connection, closing] : arrivals_) {
        waiting.push_back({std::move(connection), now, now});
        if (closing) waiting.back().StartClosing(now);
    }
    arrivals_.clear();
    return true;
}

void HeadGate::WaitForBytes(std::vector<Waiting>& waiting) {
    std::vector<pollfd> watched{{wake_.Get(), POLLIN, 0}};
    auto next = Clock::now() + std::chrono::seconds(1);
    for (const Waiting& entry : waiting) {
        watched.push_back({entry.Fd(), POLLIN, 0});
        next = std::min(next, entry.Deadline(limits_));
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count() + 1;
    if (::poll(watched.data(), watched.size(), static_cast<int>(std::max<long long>(0, wait))) <= 0) return;
    // A connection holds what it sent, not a whole piece: slow ones send little.
    std::vector<char> piece(kReadPiece);
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        if (!watched[i + 1].revents) continue;
        Waiting& entry = waiting[i];
        const ssize_t n = ::recv(entry.Fd(), piece.data(), piece.size(), MSG_DONTWAIT);
        if (n > 0) {
            entry.lastByte = Clock::now();
            if (!entry.closing) entry.connection.received.append(piece.data(), static_cast<std::size_t>(n));
        }
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) entry.ended = true;
    }
}

// Each entry that is settled is removed (and closed, unless handed on).
void HeadGate::Settle(std::vector<Waiting>& waiting) {
    const auto now = Clock::now();
    std::erase_if(waiting, [&](Waiting& entry) {
        if (entry.closing) return entry.ended || now >= entry.Deadline(limits_);
        switch (ExamineHead(entry.connection.received, limits_)) {
        case HeadState::Whole: ready_(std::move(entry.connection)); return true;
        case HeadState::TooLarge:
            Refuse(entry.Fd(), "431 Request Header Fields Too Large", "the request's headers are too large");
            return entry.StartClosing(now);
        case HeadState::Partial: break;
        }
        if (entry.ended) return true;
        if (now < entry.Deadline(limits_)) return false;
        if (entry.connection.received.empty()) return true;  // it brought no request
        Refuse(entry.Fd(), "408 Request Timeout", "the request's headers came too slowly");
        return entry.StartClosing(now);
    });
}

}  // namespace service
