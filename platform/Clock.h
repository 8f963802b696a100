#pragma once
// The one source of "now" for the whole program. Production code asks
// CurrentClock(); tests install a FakeClock so time-dependent behaviour
// (review days, plans, timers) is reproducible.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock time in seconds since 1970 (UTC).
    virtual std::time_t Now() const = 0;
    // Monotonic milliseconds, for time-outs and timers.
    virtual std::int64_t MonotonicMs() const = 0;
};

class SystemClock final : public Clock {
public:
    std::time_t Now() const override;
    std::int64_t MonotonicMs() const override;
};

// A clock that only moves when told to. Safe to read from any thread.
class FakeClock final : public Clock {
public:
    explicit FakeClock(std::time_t start = 0) : now_(start) {}
    std::time_t Now() const override;
    std::int64_t MonotonicMs() const override;
    void Set(std::time_t t);
    void AdvanceSeconds(std::int64_t s);
    void AdvanceMs(std::int64_t ms);

private:
    mutable std::mutex mutex_;
    std::time_t now_;
    std::int64_t monotonicMs_ = 0;
    std::int64_t subSecondMs_ = 0;
};

// The clock in force. Never null: the system clock unless a test replaced it.
const Clock& CurrentClock();

// Installs a clock for the lifetime of this object, then restores the previous one.
class ScopedClock {
public:
    explicit ScopedClock(std::shared_ptr<const Clock> clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    std::shared_ptr<const Clock> previous_;
};

}  // namespace platform
