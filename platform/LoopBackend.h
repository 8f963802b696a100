#pragma once
// What differs between running the UI loop headless and on a display: how
// the UI thread waits for work and how another thread wakes it. The queue,
// sends, timers and modal runs are the loop's own (platform/UiLoop.h) and
// the same for every backend.

#include <cstdint>

namespace platform {

class LoopBackend {
public:
    virtual ~LoopBackend() = default;

    // UI thread: waits until Wake() or until timeoutMs have passed (-1: no
    // limit), doing the display's own work meanwhile. May return early; the
    // loop checks its queue after every return.
    virtual void WaitForWork(std::int64_t timeoutMs) = 0;

    // Any thread: ends the current wait, or the next one if none runs now.
    virtual void Wake() = 0;
};

}  // namespace platform
