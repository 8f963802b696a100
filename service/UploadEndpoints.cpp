#include "service/UploadEndpoints.h"

namespace service {

void UploadStore::Add(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    bodies_[path].push_back(std::move(body));
}

std::vector<std::string> UploadStore::Bodies(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = bodies_.find(path);
    return it == bodies_.end() ? std::vector<std::string>() : it->second;
}

void UploadStore::Clear() {
    std::lock_guard lock(mutex_);
    bodies_.clear();
}

ServiceHandler StoringHandler(UploadStore& store) {
    return [&store](const ServiceRequest& request) {
        if (request.method != "POST") return ServiceReply{200, "", "text/xml; charset=utf-8"};
        store.Add(request.path, request.body);
        return ServiceReply{200, kResultOk, "text/xml; charset=utf-8"};
    };
}

}  // namespace service
