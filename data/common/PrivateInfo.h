#pragma once
// PrivateInfo: the signed-in user. A plain value; copies are complete and
// independent. The application keeps one copy that every window reads, the
// session another.
//
// The password is the one the user typed (for a guest, the guest account's
// password setting). It is a secret: nothing may log it, report it, show it
// in a page or put it into an error text. Code that describes a user for a
// report names the user name or id, never this record as a whole.

#include <cstdint>
#include <string>

struct PrivateInfo {
    std::string user;          // as typed at an online login; "guest" for a guest; empty: no user
    std::string password;      // secret: as typed
    std::string nickname;      // display name
    std::int32_t type = 0;     // user type given by the service
    std::string id;            // decimal user id; "-1" for a guest
    std::int32_t offline = 0;  // 1 after an offline login from a saved account

    bool IsGuest() const { return id == "-1"; }
    bool IsOffline() const { return offline != 0; }
};
