#pragma once
// An open file descriptor that closes with its owner, and a write that
// hands the kernel every byte. Any thread; one owner per descriptor.

#include <cstddef>

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor&) = delete;  // owns the descriptor
    FileDescriptor& operator=(const FileDescriptor&) = delete;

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
bool WriteAll(int fd, const void* data, std::size_t size);
