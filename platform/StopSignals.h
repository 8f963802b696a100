#pragma once
// SIGINT and SIGTERM for a program that ends in order when asked.
//
// BlockStopSignals: blocked before any other thread exists, so every thread
// inherits the mask and only the thread that waits for them (sigwait) takes
// them. That holds only when no library started a thread of its own before
// main (the web engine's allocator does).
//
// StopSignalPipe: whichever thread the system hands the signal to, a handler
// writes its number into a pipe; a thread of the program reads it there. One
// per process; make it before the threads that are to see it.

#include <signal.h>

namespace platform {

// Blocks both on the calling thread and returns the set to wait on.
sigset_t BlockStopSignals();

class StopSignalPipe {
public:
    // Installs the handlers. Raises std::system_error when no pipe can be made.
    StopSignalPipe();
    // Puts the default handling back.
    ~StopSignalPipe();
    StopSignalPipe(const StopSignalPipe&) = delete;  // owns the handlers and the pipe
    StopSignalPipe& operator=(const StopSignalPipe&) = delete;

    // Blocks until a stop signal came (its number) or Wake was called (0).
    int Wait();
    // Lets a thread in Wait go without a signal.
    void Wake();

private:
    int readFd_ = -1;
    int writeFd_ = -1;
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};

}  // namespace platform
