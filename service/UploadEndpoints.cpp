#include "service/UploadEndpoints.h"

namespace service {

void UploadStore::SetLimits(const HistoryLimits& limits) {
    std::lock_guard lock(mutex_);
    limits_ = limits;
    Trim();
}

void UploadStore::Add(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    bodyBytes_ += body.size();
    bodies_.emplace_back(path, std::move(body));
    Trim();
}

void UploadStore::Trim() {
    while (!bodies_.empty() && (bodies_.size() > limits_.maxEntries || bodyBytes_ > limits_.maxBytes)) {
        bodyBytes_ -= bodies_.front().second.size();
        bodies_.pop_front();
    }
}

std::vector<std::string> UploadStore::Bodies(const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> bodies;
    for (const auto& [at, body] : bodies_) {
        if (at == path) bodies.push_back(body);
    }
    return bodies;
}

void UploadStore::Clear() {
    std::lock_guard lock(mutex_);
    bodies_.clear();
    bodyBytes_ = 0;
}

ServiceHandler StoringHandler(UploadStore& store) {
    // The store is captured by reference, so it must outlive the handler.
    return [&store](const ServiceRequest& request) {
        if (request.method != "POST") return ServiceReply{200, "", "text/xml; charset=utf-8"};
        store.Add(request.path, request.body);
        return ServiceReply{200, kResultOk, "text/xml; charset=utf-8"};
    };
}

}  // namespace service
