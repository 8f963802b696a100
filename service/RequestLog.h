#pragma once
// The requests the local service received, in order of arrival, newest kept
// within its limits (HistoryLimits.h). Written by the service's worker
// threads, read by tests from any thread.

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "service/HistoryLimits.h"
#include "service/ServiceTypes.h"

namespace service {

class RequestLog {
public:
    void SetLimits(const HistoryLimits& limits);
    void Add(ServiceRequest request);
    std::vector<ServiceRequest> All() const;
    // The requests to one path, in order of arrival.
    std::vector<ServiceRequest> To(const std::string& path) const;
    void Clear();

private:
    void Trim();  // with the lock held

    mutable std::mutex mutex_;
    HistoryLimits limits_;
    std::deque<ServiceRequest> requests_;
    std::size_t bytes_ = 0;  // what the kept entries hold (SizeOf)
};

}  // namespace service
