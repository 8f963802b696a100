#include "service/ConnectionThreads.h"

#include <algorithm>

namespace service {

// At least one thread, or queued jobs would have nobody to run them.
ConnectionThreads::ConnectionThreads(std::size_t maxThreads) : maxThreads_(std::max<std::size_t>(1, maxThreads)) {}

ConnectionThreads::~ConnectionThreads() {
    shutdown();
}

void ConnectionThreads::enqueue(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(fn));
    // Every idle thread takes one job: a new thread only for what they cannot.
    if (jobs_.size() > idle_ && threads_.size() < maxThreads_) {
        threads_.emplace_back([this] { Work(); });
    } else {
        // With no thread idle this wakes nobody; the job waits until a busy thread returns to the
        // queue.
        wake_.notify_one();
    }
}

void ConnectionThreads::shutdown() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Taken out so that joining happens without the mutex, which the workers need to finish. A
        // second shutdown, as from the destructor, finds no threads left.
        threads.swap(threads_);
    }
    wake_.notify_all();
    for (std::thread& thread : threads) thread.join();
}

void ConnectionThreads::Work() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) return;  // stopping, and nothing is left
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

}  // namespace service
