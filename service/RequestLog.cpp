#include "service/RequestLog.h"

namespace service {

void RequestLog::Add(ServiceRequest request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
}

std::vector<ServiceRequest> RequestLog::All() const {
    std::lock_guard lock(mutex_);
    return requests_;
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
}

}  // namespace service
