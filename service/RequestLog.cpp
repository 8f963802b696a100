/*
 * Keeps a queue of received requests behind a mutex, with a running total of their text bytes, and
 * drops the oldest while either limit is exceeded. Add and SetLimits both end in Trim, so the
 * limits hold again before the lock is released. Readers get copies.
 */
#include "service/RequestLog.h"

namespace service {

namespace {

// The texts of a request: every header counts, so a request with a great
// many of them weighs what it holds.
std::size_t SizeOf(const ServiceRequest& request) {
    std::size_t size = request.method.size() + request.path.size() + request.query.size() + request.body.size();
    for (const auto& [name, value] : request.params) size += name.size() + value.size();
    for (const auto& [name, value] : request.headers) size += name.size() + value.size();
    return size;
}

}  // namespace

void RequestLog::SetLimits(const HistoryLimits& limits) {
    std::lock_guard lock(mutex_);
    limits_ = limits;
    Trim();
}

void RequestLog::Add(ServiceRequest request) {
    std::lock_guard lock(mutex_);
    // Measured before the move, which may empty the strings.
    bytes_ += SizeOf(request);
    requests_.push_back(std::move(request));
    Trim();
}

void RequestLog::Trim() {
    // A request over maxBytes by itself empties the log: with a limit of 100, adding 150 bytes
    // removes the older entries and then the new one.
    while (!requests_.empty() && (requests_.size() > limits_.maxEntries || bytes_ > limits_.maxBytes)) {
        bytes_ -= SizeOf(requests_.front());
        requests_.pop_front();
    }
}

std::vector<ServiceRequest> RequestLog::All() const {
    std::lock_guard lock(mutex_);
    return {requests_.begin(), requests_.end()};
}

std::vector<ServiceRequest> RequestLog::To(const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::vector<ServiceRequest> matching;
    for (const auto& request : requests_) {
        if (request.path == path) matching.push_back(request);
    }
    return matching;
}

void RequestLog::Clear() {
    std::lock_guard lock(mutex_);
    requests_.clear();
    bytes_ = 0;
}

}  // namespace service
