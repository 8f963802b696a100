#pragma once
// The service's side of a new installation:
//   GET /get_guest_id/?mark=..   <?xml version="1.0" encoding="utf-8"?><result><id>N</id></result>
//        a new guest id for every request with a mark; without one
//        <xml><error>..</error></xml>
//   GET /setup_log/?id=..        <result>ok</result>: the installation with
//        that id is set up; an id the service never gave is refused
// The ids given and the set-ups seen live in memory only.

#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "service/ServiceTypes.h"

namespace service {

class LocalService;

inline constexpr const char* kGuestIdPath = "/get_guest_id/";
inline constexpr const char* kSetupLogPath = "/setup_log/";

class GuestIds {
public:
    explicit GuestIds(int firstId = 500001) : next_(firstId) {}
    std::string Give();
    bool IsGiven(const std::string& id) const;
    void NoteSetUp(const std::string& id);
    std::set<std::string> SetUps() const;

private:
    mutable std::mutex mutex_;
    int next_;
    std::set<std::string> given_;
    std::set<std::string> setUps_;
};

void RegisterGuestIdEndpoints(LocalService& service, std::shared_ptr<GuestIds> ids);

}  // namespace service
