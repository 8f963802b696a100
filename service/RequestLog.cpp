/*
 * Keeps a bounded request history: adding a request or changing the limits drops the oldest
 * entries until both limits hold. bodyBytes_ always equals the summed body sizes of the stored
 * requests, and readers get copies made under the lock.
 */
#include "service/RequestLog.h"

namespace service {

void RequestLog::SetLimits(const HistoryLimits& limits) {
    std::lock_guard lock(mutex_);
    limits_ = limits;
    Trim();
}

void RequestLog::Add(ServiceRequest request) {
    std::lock_guard lock(mutex_);
    // Counted before the move below, which may empty request.body.
    bodyBytes_ += request.body.size();
    requests_.push_back(std::move(request));
    Trim();
}

void RequestLog::Trim() {
    // A single body larger than maxBodyBytes empties the whole log, itself included.
    while (!requests_.empty() && (requests_.size() > limits_.maxEntries || bodyBytes_ > limits_.maxBodyBytes)) {
        bodyBytes_ -= requests_.front().body.size();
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
    bodyBytes_ = 0;
}

}  // namespace service
