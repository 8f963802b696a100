#pragma once
// The endpoints that take an uploaded body: the service keeps each body and
// answers "<result>ok</result>". Tests read what arrived from the store.

#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "service/HistoryLimits.h"
#include "service/ServiceTypes.h"

namespace service {

// Error records, the three cache uploads, textbook registration and
// deletion, and feedback reports.
inline const std::vector<std::string> kUploadPaths = {
    "/guest_test_log",   "/update_userbook/", "/updateunfamiliarwords/", "/poststudylog/",
    "/guest_study_log/", "/del_user_book/",   "/product/report/",
};

// The newest bodies within its limits (HistoryLimits.h); the oldest go first.
class UploadStore {
public:
    void SetLimits(const HistoryLimits& limits);
    void Add(const std::string& path, std::string body);
    // The bodies posted to one path, in order of arrival.
    std::vector<std::string> Bodies(const std::string& path) const;
    void Clear();

private:
    void Trim();  // with the lock held

    mutable std::mutex mutex_;
    HistoryLimits limits_;
    std::deque<std::pair<std::string, std::string>> bodies_;  // path and body, in order of arrival
    std::size_t bodyBytes_ = 0;
};

// Stores the body of a POST and acknowledges it; any other method (the
// client's probe GET) gets an empty 200.
ServiceHandler StoringHandler(UploadStore& store);

}  // namespace service
