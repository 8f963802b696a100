/*
 * A background thread waits on an event for up to the limit; the destructor sets the event and
 * joins, so a test that ends in time stops it quietly, and otherwise the process exits with status
 * 3.
 */
#pragma once
// Ends the test process instead of letting a deadlock hang the run.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/Event.h"

namespace testsupport {

class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit = std::chrono::seconds(20))
        : thread_([this, limit] {
              if (done_.WaitFor(limit)) return;
              std::fprintf(stderr, "watchdog: test still running after %lld s\n",
                           static_cast<long long>(limit.count()));
              std::_Exit(3);
          }) {}
    ~Watchdog() {
        done_.Set();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    // Declared before thread_, because the thread waits on it as soon as it starts.
    platform::ManualResetEvent done_;
    std::thread thread_;
};

}  // namespace testsupport
