/*
 * Adds SIGINT and SIGTERM to the signals the calling thread already blocks and returns just those
 * two.
 */
#include "platform/StopSignals.h"

#include <pthread.h>

namespace platform {

sigset_t BlockStopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

}  // namespace platform
