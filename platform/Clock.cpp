/*
 * Serves time from one process-wide clock pointer, which ScopedClock swaps and later puts back.
 * Nested scopes must end in reverse order, because each restores the pointer it found.
 */
#include "platform/Clock.h"

namespace platform {
namespace {

std::mutex g_clockMutex;

std::shared_ptr<const Clock>& InstalledClock() {
    static std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

}  // namespace

std::time_t SystemClock::Now() const {
    return std::time(nullptr);
}

std::int64_t SystemClock::MonotonicMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::time_t FakeClock::Now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

std::int64_t FakeClock::MonotonicMs() const {
    std::lock_guard lock(mutex_);
    return monotonicMs_;
}

void FakeClock::Set(std::time_t t) {
    std::lock_guard lock(mutex_);
    // Only a forward step moves monotonic time: from 100 to 105 adds 5000 ms, from 105 back to 90
    // adds nothing.
    if (t > now_) monotonicMs_ += static_cast<std::int64_t>(t - now_) * 1000;
    now_ = t;
}

void FakeClock::AdvanceSeconds(std::int64_t s) {
    AdvanceMs(s * 1000);
}

void FakeClock::AdvanceMs(std::int64_t ms) {
    std::lock_guard lock(mutex_);
    monotonicMs_ += ms;
    subSecondMs_ += ms;
    // Carries whole seconds out of the remainder: two advances of 600 ms make 1200, so now_ gains
    // 1 and 200 ms stay for later.
    now_ += static_cast<std::time_t>(subSecondMs_ / 1000);
    subSecondMs_ %= 1000;
}

const Clock& CurrentClock() {
    std::lock_guard lock(g_clockMutex);
    return *InstalledClock();
}

ScopedClock::ScopedClock(std::shared_ptr<const Clock> clock) {
    std::lock_guard lock(g_clockMutex);
    previous_ = InstalledClock();
    InstalledClock() = std::move(clock);
}

ScopedClock::~ScopedClock() {
    std::lock_guard lock(g_clockMutex);
    InstalledClock() = std::move(previous_);
}

}  // namespace platform
