#pragma once
// Every request the local service received, in order of arrival. Written by
// the service's worker threads, read by tests from any thread.

#include <mutex>
#include <string>
#include <vector>

#include "service/ServiceTypes.h"

namespace service {

class RequestLog {
public:
    void Add(ServiceRequest request);
    std::vector<ServiceRequest> All() const;
    // The requests to one path, in order of arrival.
    std::vector<ServiceRequest> To(const std::string& path) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<ServiceRequest> requests_;
};

}  // namespace service
