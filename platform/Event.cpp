#include "platform/Event.h"

#include <map>
#include <memory>

namespace platform {

// Notifies under the lock: a waiter released by Set may destroy the event as
// soon as it returns, so Set must be done with it before the waiter can run.
void ManualResetEvent::Set() {
    std::lock_guard lock(mutex_);
    set_ = true;
    changed_.notify_all();
}

void ManualResetEvent::Reset() {
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool ManualResetEvent::IsSet() const {
    std::lock_guard lock(mutex_);
    return set_;
}

void ManualResetEvent::Wait() const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return set_; });
}

bool ManualResetEvent::WaitFor(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return set_; });
}

ManualResetEvent& NamedEvent(const std::string& name) {
    static std::mutex mutex;
    // Events stay put in their own allocation, so references never dangle.
    static std::map<std::string, std::unique_ptr<ManualResetEvent>> events;
    std::lock_guard lock(mutex);
    auto& event = events[name];
    if (!event) event = std::make_unique<ManualResetEvent>();
    return *event;
}

}  // namespace platform
