/*
 * Carries an activation request between two processes that share a data folder, over a Unix stream
 * socket in that folder. The listener binds the socket and starts a worker, which polls the socket
 * and a stop pipe and answers one client at a time. AskRunningCopyToActivate is the other end: it
 * connects, sends the request and reports true when the whole answer comes back in time. The
 * callback runs on the worker thread, and its result decides whether an answer is sent.
 */
#include "data/app/InstanceActivation.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <thread>

#include "data/common/ErrorReport.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;  // real time: this talks to another process

constexpr const char* kFunc = "ActivationListener::ActivationListener";
constexpr std::string_view kRequest = "activate\n";
constexpr std::string_view kAnswer = "ok\n";
// A peer must say its request at once; one that says nothing holds the listener this long at most.
constexpr auto kRequestWait = std::chrono::milliseconds(500);
constexpr auto kConnectRetry = std::chrono::milliseconds(50);

std::string SocketPath(const std::string& dataDir) {
    return (fs::path(dataDir) / ActivationListener::kFileName).string();
}

// A socket's address by its path. A path too long for the address is
// reached through its folder's descriptor ("/proc/self/fd/N/name"), which
// stays open while the address is used.
class SocketAddress {
public:
    explicit SocketAddress(const std::string& path) {
        address_.sun_family = AF_UNIX;
        std::string name = path;
        // The terminating zero must fit too, hence >=: with Linux's 108 bytes, a path of 107
        // characters is used directly and one of 108 goes through the folder.
        if (name.size() >= sizeof address_.sun_path) {
            const fs::path full(path);
            folder_ = ::open(full.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (folder_ < 0) return;
            name = "/proc/self/fd/" + std::to_string(folder_) + "/" + full.filename().string();
            // A file name too long even for the short form leaves ok_ false; the destructor still
            // closes the folder.
            if (name.size() >= sizeof address_.sun_path) return;
        }
        std::memcpy(address_.sun_path, name.c_str(), name.size() + 1);
        ok_ = true;
    }
    ~SocketAddress() {
        if (folder_ >= 0) ::close(folder_);
    }
    SocketAddress(const SocketAddress&) = delete;
    SocketAddress& operator=(const SocketAddress&) = delete;

    explicit operator bool() const { return ok_; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address_); }
    socklen_t size() const { return sizeof address_; }

private:
    sockaddr_un address_{};
    int folder_ = -1;
    bool ok_ = false;
};

// Never negative, since poll takes a negative timeout as waiting forever. Less than a millisecond
// left becomes 0, and poll then returns at once.
int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads exactly `length` bytes before the deadline; shorter when the peer
// ended or went quiet.
std::string ReadUpTo(int fd, std::size_t length, Clock::time_point deadline) {
    std::string text;
    while (text.size() < length) {
        pollfd wait{fd, POLLIN, 0};
        // The deadline is fixed for the whole read, so a peer sending byte by byte cannot stretch
        // it.
        const int ready = ::poll(&wait, 1, RemainingMs(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[16];
        // The size is capped at what is still missing, so bytes after the expected text stay in
        // the socket, where Answer looks for them. MSG_DONTWAIT keeps a false wake-up from
        // blocking past the deadline.
        const ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, length - text.size()), MSG_DONTWAIT);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

bool IsOwnersPeer(int client) {
    ucred peer{};
    socklen_t size = sizeof peer;
    // The kernel recorded these credentials at connect; the peer does not send them. A failed
    // lookup counts as a stranger.
    return ::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

// A socket file left by a killed copy goes; anything else at the place stays
// (and the bind then fails).
void RemoveStaleSocket(const std::string& path) {
    struct stat status {};
    // lstat looks at the entry itself, so a symbolic link stays even when it leads to a socket.
    if (::lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) ::unlink(path.c_str());
}

}  // namespace

ActivationListener::ActivationListener(const std::string& dataDir, OnActivate onActivate)
    : path_(SocketPath(dataDir)), onActivate_(std::move(onActivate)) {
    if (::pipe2(stopFds_, O_CLOEXEC) != 0) {
        ReportError(kFunc, "no pipe: " + std::string(std::strerror(errno)));
        return;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        ReportError(kFunc, "no socket: " + std::string(std::strerror(errno)));
        return;
    }
    // bind fails on an existing file, so the old socket has to go first.
    RemoveStaleSocket(path_);
    SocketAddress address(path_);
    if (!address || ::bind(fd, address.get(), address.size()) != 0) {
        ReportError(kFunc, "the socket cannot be made: " + std::string(std::strerror(errno)));
        ::close(fd);
        return;
    }
    // Connections are refused until listen, so the owner-only mode is in place before the first
    // one can be accepted. From here on the file is this object's own, and a failure removes it.
    if (::chmod(path_.c_str(), 0600) != 0 || ::listen(fd, 4) != 0) {
        ReportError(kFunc, "the socket cannot listen: " + std::string(std::strerror(errno)));
        ::close(fd);
        ::unlink(path_.c_str());
        return;
    }
    // Set before the worker starts, because Listen reads it; it also tells the destructor that
    // there is a socket file to remove.
    listenFd_ = fd;
    worker_.Start([this] { Listen(); }, platform::ThreadPriority::Normal);
}

// The byte in the pipe wakes the worker's poll, and the descriptors are closed after the join, so
// the worker cannot poll a closed or reused number. A client being served is finished first, so
// the callback must not wait for the thread that destroys the listener.
ActivationListener::~ActivationListener() {
    if (stopFds_[1] >= 0) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(stopFds_[1], &stop, 1);
    }
    worker_.Join();
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink(path_.c_str());
    }
    for (int fd : stopFds_) {
        if (fd >= 0) ::close(fd);
    }
}

void ActivationListener::Listen() {
    for (;;) {
        pollfd wait[2] = {{listenFd_, POLLIN, 0}, {stopFds_[0], POLLIN, 0}};
        if (::poll(wait, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The stop pipe is checked first, so a stop wins over a client waiting at the same moment.
        if (wait[1].revents != 0 || (wait[0].revents & (POLLERR | POLLNVAL)) != 0) return;
        if ((wait[0].revents & POLLIN) == 0) continue;
        const int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        Answer(client);
        ::close(client);
    }
}

// The one request, whole and alone, from a process of the socket's owner.
void ActivationListener::Answer(int client) {
    if (!IsOwnersPeer(client)) return;
    if (ReadUpTo(client, kRequest.size(), Clock::now() + kRequestWait) != kRequest) return;
    char more = 0;
    // A peek finding another byte means a longer message, such as "activate\nx", which is refused.
    // No data yet, or a peer that has finished sending, passes.
    if (::recv(client, &more, 1, MSG_DONTWAIT | MSG_PEEK) > 0) return;
    if (!onActivate_ || !onActivate_()) return;
    // MSG_NOSIGNAL turns a peer that has already left into an error result instead of a SIGPIPE,
    // which by default ends the process.
    [[maybe_unused]] const ssize_t sent = ::send(client, kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL);
}

// One deadline covers connecting and waiting for the answer. With a limit of 200 ms the tries fall
// at about 0, 50, 100 and 150 ms; a limit of 0 still gives one. Once connected, the outcome is
// final and there is no further try.
bool AskRunningCopyToActivate(const std::string& dataDir, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    const std::string path = SocketPath(dataDir);
    for (;;) {
        // Non-blocking, so a connect to a listener with a full queue fails at once and is retried
        // instead of hanging past the deadline.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return false;
        SocketAddress address(path);
        if (address && ::connect(fd, address.get(), address.size()) == 0) {
            const bool sent = ::send(fd, kRequest.data(), kRequest.size(), MSG_NOSIGNAL) ==
                              static_cast<ssize_t>(kRequest.size());
            const bool answered = sent && ReadUpTo(fd, kAnswer.size(), deadline) == kAnswer;
            ::close(fd);
            return answered;
        }
        ::close(fd);
        if (Clock::now() + kConnectRetry >= deadline) return false;
        std::this_thread::sleep_for(kConnectRetry);
    }
}
