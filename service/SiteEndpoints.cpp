#include "service/SiteEndpoints.h"

#include <openssl/sha.h>

#include <charconv>
#include <cstdio>

#include "data/common/Settings.h"
#include "data/net/ServiceErrorReporter.h"
#include "platform/Clock.h"
#include "platform/Codepage.h"
#include "service/LocalService.h"

namespace service {
namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";

// Escapes title and line itself, so callers pass raw text such as a user name from the query.
ServiceReply Page(int status, const std::string& title, const std::string& line) {
    return {status,
            "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>" + EscapeXml(title) +
                "</title></head><body><h1>" + EscapeXml(title) + "</h1><p>" + EscapeXml(line) + "</p></body></html>",
            kHtml};
}

// With now at 10000, the timestamps 6400 to 10000 pass, while 6399 is too old and 10001 lies in
// the future.
bool IsFresh(const std::string& timestamp, std::time_t now) {
    long long value = 0;
    const char* end = timestamp.data() + timestamp.size();
    auto [stop, error] = std::from_chars(timestamp.data(), end, value);
    // The whole text must be a number: an empty one gives an error, and "123x" stops before the
    // end.
    if (error != std::errc() || stop != end) return false;
    return value <= now && now - value <= kJumpTimestampLifetime;
}

}  // namespace

std::string ExpectedJumpToken(const std::string& secret, const std::string& timestamp, const std::string& user) {
    // The site digests the bytes of code page 936.
    const std::string input = platform::Utf8ToCp936(secret + ":" + timestamp + user);
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
    std::string hex;
    for (const unsigned char byte : digest) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", byte);
        hex += two;
    }
    return hex;
}

ServiceHandler TimestampHandler() {
    return [](const ServiceRequest&) {
        return ServiceReply{200, std::to_string(platform::CurrentClock().Now()) + "\n", "text/plain; charset=utf-8"};
    };
}

ServiceHandler JumpHandler() {
    return [](const ServiceRequest& request) {
        const std::string timestamp = request.Param("timestamp");
        const std::string user = request.Param("username");
        const std::string token = request.Param("token");
        // The token covers the timestamp as the text that was sent, not as the parsed number, so
        // leading zeros count.
        const bool valid = !user.empty() && IsFresh(timestamp, platform::CurrentClock().Now()) &&
                           token == ExpectedJumpToken(Settings::SiteJumpSecret(), timestamp, user);
        if (!valid) return Page(403, "无法登录", "登录信息已过期或无效，请从程序中再打开一次。");
        return Page(200, "欢迎，" + user, "你已登录，正在前往 " + request.Param("url"));
    };
}

void RegisterSiteEndpoints(LocalService& service) {
    service.Route(kTimestampPath, TimestampHandler());
    service.Route(kJumpPath, JumpHandler());
}

}  // namespace service
