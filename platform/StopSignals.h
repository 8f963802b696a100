#pragma once
// SIGINT and SIGTERM for a program that ends in order when asked: blocked
// before any other thread exists, so every thread inherits the mask and
// only the thread that waits for them (sigwait) takes them.

#include <signal.h>

namespace platform {

// Blocks both on the calling thread and returns the set to wait on.
sigset_t BlockStopSignals();

}  // namespace platform
