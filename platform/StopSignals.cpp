/*
 * Turns a stop signal into one byte in a pipe, so that an ordinary thread can act on it outside
 * the handler. The constructor publishes the write end in a process-wide atomic before it installs
 * the handlers, OnStopSignal writes the signal's number there, and Wait reads it.
 */
#include "platform/StopSignals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>

namespace platform {

namespace {

std::atomic<int> g_signalWriteFd{-1};

void OnStopSignal(int signal) {
    // write may change errno, and the interrupted code may be about to read its own.
    const int savedErrno = errno;
    const int fd = g_signalWriteFd.load();
    if (fd >= 0) {
        const unsigned char number = static_cast<unsigned char>(signal);
        (void)!::write(fd, &number, 1);
    }
    errno = savedErrno;
}

}  // namespace

sigset_t BlockStopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

StopSignalPipe::StopSignalPipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "no signal pipe");
    readFd_ = fds[0];
    writeFd_ = fds[1];
    // A full pipe drops a signal rather than stall the thread it interrupted.
    ::fcntl(writeFd_, F_SETFL, O_NONBLOCK);
    g_signalWriteFd = writeFd_;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // Lets many blocking calls in the interrupted thread resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &previousInt_);
    ::sigaction(SIGTERM, &action, &previousTerm_);
}

StopSignalPipe::~StopSignalPipe() {
    ::sigaction(SIGINT, &previousInt_, nullptr);
    ::sigaction(SIGTERM, &previousTerm_, nullptr);
    g_signalWriteFd = -1;
    ::close(readFd_);
    ::close(writeFd_);
}

int StopSignalPipe::Wait() {
    unsigned char number = 0;
    for (;;) {
        const ssize_t read = ::read(readFd_, &number, 1);
        if (read == 1) return number;
        if (read < 0 && errno == EINTR) continue;
        return 0;
    }
}

void StopSignalPipe::Wake() {
    // No signal has the number 0, so Wait's caller can tell a wake from a signal.
    const unsigned char none = 0;
    (void)!::write(writeFd_, &none, 1);
}

}  // namespace platform
