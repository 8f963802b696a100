/*
 * A flag kept under a mutex carries each wake to the waiting thread, so a Wake() made before the
 * wait begins still ends it at once.
 */
#include "platform/HeadlessBackend.h"

#include <algorithm>
#include <chrono>

namespace platform {

void HeadlessBackend::WaitForWork(std::int64_t timeoutMs) {
    std::int64_t waitMs = timeoutMs < 0 ? kMaxRealWaitMs : std::min(timeoutMs, kMaxRealWaitMs);
    std::unique_lock lock(mutex_);
    wakeup_.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return woken_; });
    woken_ = false;
}

void HeadlessBackend::Wake() {
    std::lock_guard lock(mutex_);
    woken_ = true;
    wakeup_.notify_one();
}

}  // namespace platform
