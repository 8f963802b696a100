#pragma once
// The word to the main program that started the updater: it waits (a few
// seconds at most) for one byte on a pipe, and ends only once it came, so a
// pupil who agreed to an update is never left without a window. The pipe's
// descriptor is named in the environment (kReadyDescriptorVariable); an
// updater started otherwise has none, and the notice does nothing. UI thread.

namespace updater {

class ReadyNotice {
public:
    // Takes the descriptor out of the environment, so nothing this program
    // starts sees it, and keeps it from being inherited. Call it first in
    // main, before any thread of ours exists.
    static ReadyNotice FromEnvironment();

    ReadyNotice(ReadyNotice&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    ReadyNotice(const ReadyNotice&) = delete;  // owns the descriptor
    ReadyNotice& operator=(const ReadyNotice&) = delete;
    // Closes the pipe, with or without the byte: a closed pipe says "not coming".
    ~ReadyNotice();

    // The window shows: writes the byte and closes the pipe. Once.
    void Send();

private:
    explicit ReadyNotice(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace updater
