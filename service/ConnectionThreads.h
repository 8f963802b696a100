#pragma once
// The requests a server of ours serves, each on a thread of its own up to a
// limit. A pool of a dozen threads lets a few clients with slow requests
// hold every thread while other clients wait behind them; here such clients
// hold only their own threads (and none while their head arrives, see
// HeadGate.h). Threads are started when no idle one is left and kept until
// shutdown. Requests beyond the limit wait for a free thread, in order of
// arrival.

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace service {

class ConnectionThreads : public httplib::TaskQueue {
public:
    explicit ConnectionThreads(std::size_t maxThreads);
    ~ConnectionThreads() override;
    ConnectionThreads(const ConnectionThreads&) = delete;  // owns threads
    ConnectionThreads& operator=(const ConnectionThreads&) = delete;

    void enqueue(std::function<void()> fn) override;
    // Runs what is queued, then joins every thread.
    void shutdown() override;

private:
    void Work();

    const std::size_t maxThreads_;
    std::mutex mutex_;  // guards the fields below
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

}  // namespace service
