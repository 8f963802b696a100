#pragma once
// An open file descriptor that closes with its owner, a write that hands
// the kernel every byte, and the sync that makes bytes durable. Any thread;
// one owner per descriptor.

#include <cstddef>
#include <functional>

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;  // owns the descriptor
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Closes now; false when the close reported an error (the last chance to
    // see that a write never reached the disk).
    bool Close();

private:
    int fd_;
};

// Writes all of data, again after an interruption; false on an error or a
// write that takes nothing.
[[nodiscard]] bool WriteAll(int fd, const void* data, std::size_t size);

// Makes what was written to the file (or to the folder: its entries) durable
// before anything else relies on it: fsync. False when the system could not.
[[nodiscard]] bool SyncFile(int fd);

// For tests: called on the calling thread with every descriptor that
// SyncFile is about to sync. Returns the observer it replaces; none (an
// empty function) by default.
using SyncObserver = std::function<void(int fd)>;
SyncObserver SetSyncObserver(SyncObserver observer);
