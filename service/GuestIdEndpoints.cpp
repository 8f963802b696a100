/*
 * Hands out installation ids and records which installations report back as set up. Both routes
 * share one GuestIds object: a client first fetches an id through Give, and its later report is
 * accepted only if that id is found in given_. Each method takes the mutex, because requests run
 * on several threads.
 */
#include "service/GuestIdEndpoints.h"

#include "service/AccountEndpoints.h"
#include "service/LocalService.h"

namespace service {

std::string GuestIds::Give() {
    std::lock_guard lock(mutex_);
    // Ids are kept and compared as text: after 500001 comes 500002, and "0500001" counts as
    // unknown.
    std::string id = std::to_string(next_++);
    given_.insert(id);
    return id;
}

bool GuestIds::IsGiven(const std::string& id) const {
    std::lock_guard lock(mutex_);
    return given_.count(id) != 0;
}

void GuestIds::NoteSetUp(const std::string& id) {
    std::lock_guard lock(mutex_);
    setUps_.insert(id);
}

std::set<std::string> GuestIds::SetUps() const {
    std::lock_guard lock(mutex_);
    return setUps_;
}

void RegisterGuestIdEndpoints(LocalService& service, std::shared_ptr<GuestIds> ids) {
    service.Route(kGuestIdPath, [ids](const ServiceRequest& request) {
        if (request.Param("mark").empty()) return Refusal("No installation mark.");
        ServiceReply reply;
        // The declaration exactly as the program strips it.
        reply.body = R"(<?xml version="1.0" encoding="utf-8"?><result><id>)" + ids->Give() + "</id></result>";
        return reply;
    });
    service.Route(kSetupLogPath, [ids](const ServiceRequest& request) {
        const std::string id = request.Param("id");
        if (!ids->IsGiven(id)) return Refusal("Unknown installation.");
        ids->NoteSetUp(id);
        return ResultOk();
    });
}

}  // namespace service
