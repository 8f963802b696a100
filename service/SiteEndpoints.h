#pragma once
// The maker site's side of the site jump, on the local service:
//   GET /timestamp      the site's current time, seconds since 1970, one line
//   GET /jump/?timestamp=..&username=..&token=..&url=..
//        a page saying the user is signed in and where the jump leads, when
//        the token is the SHA-1 of the shared secret, ":", the timestamp and
//        the user name (code page 936) and the timestamp is at most an hour
//        old; else 403
// The secret is the program's setting, so the demo service and the program
// agree without being told.

#include <ctime>
#include <string>

#include "service/ServiceTypes.h"

namespace service {

class LocalService;

inline constexpr const char* kTimestampPath = "/timestamp";
inline constexpr const char* kJumpPath = "/jump/";
// How old a timestamp the jump still takes.
inline constexpr std::time_t kJumpTimestampLifetime = 3600;

void RegisterSiteEndpoints(LocalService& service);

ServiceHandler TimestampHandler();
ServiceHandler JumpHandler();

// 40 lowercase hexadecimal digits of the SHA-1 of secret ":" timestamp user,
// in code page 936.
std::string ExpectedJumpToken(const std::string& secret, const std::string& timestamp, const std::string& user);

}  // namespace service
