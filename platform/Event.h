#pragma once
// Manual-reset events for ordering threads: once set, an event stays set and
// releases every waiter until it is reset. Named events are process-wide:
// the same name always gives the same event, which lives until the process
// ends. All operations are safe from any thread.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace platform {

class ManualResetEvent {
public:
    explicit ManualResetEvent(bool initiallySet = false) : set_(initiallySet) {}
    // Waiters hold a reference, so an event is neither copyable nor movable.
    ManualResetEvent(const ManualResetEvent&) = delete;
    ManualResetEvent& operator=(const ManualResetEvent&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // Blocks until the event is set.
    void Wait() const;
    // Blocks until the event is set (true) or the time is up (false); real time.
    bool WaitFor(std::chrono::milliseconds limit) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool set_;
};

// Sets an event when it goes out of scope, so a worker that others wait on
// signals on every way out, exceptions included.
class SetEventOnExit {
public:
    explicit SetEventOnExit(ManualResetEvent& event) : event_(event) {}
    ~SetEventOnExit() { event_.Set(); }
    SetEventOnExit(const SetEventOnExit&) = delete;
    SetEventOnExit& operator=(const SetEventOnExit&) = delete;

private:
    ManualResetEvent& event_;
};

// The event of this name, created unset on first use.
ManualResetEvent& NamedEvent(const std::string& name);

}  // namespace platform
