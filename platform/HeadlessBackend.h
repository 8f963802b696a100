#pragma once
// The loop backend without a display: the UI thread sleeps on a condition
// variable. Each wait is capped at a few tens of real milliseconds, because
// time may come from a FakeClock that tests move without waking the loop.

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "platform/LoopBackend.h"

namespace platform {

class HeadlessBackend final : public LoopBackend {
public:
    static constexpr std::int64_t kMaxRealWaitMs = 20;

    void WaitForWork(std::int64_t timeoutMs) override;
    void Wake() override;

private:
    std::mutex mutex_;
    std::condition_variable wakeup_;
    bool woken_ = false;  // a Wake() that no wait has consumed yet
};

}  // namespace platform
