/*
 * Owns descriptors, writes whole buffers and syncs files. A negative number stands for no
 * descriptor throughout, which lets moved-from and closed objects be destroyed without effect.
 */
#include "data/common/FileDescriptor.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <utility>

namespace {

std::mutex g_syncObserverMutex;
SyncObserver g_syncObserver;

}  // namespace

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool FileDescriptor::Close() {
    // The member is cleared before the close, so the destructor cannot close the same number
    // again, even when this close fails.
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
}

bool WriteAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // A write may take only part: after 300 of 1000 bytes the loop goes on with the remaining
        // 700.
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool SyncFile(int fd) {
    SyncObserver observer;
    {
        // The observer is copied under the lock and called outside it, so it may itself call
        // SetSyncObserver without a deadlock.
        std::lock_guard lock(g_syncObserverMutex);
        observer = g_syncObserver;
    }
    if (observer) observer(fd);
    return ::fsync(fd) == 0;
}

SyncObserver SetSyncObserver(SyncObserver observer) {
    std::lock_guard lock(g_syncObserverMutex);
    return std::exchange(g_syncObserver, std::move(observer));
}
