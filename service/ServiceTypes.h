#pragma once
// What the local service's handlers see and give back, and what its request
// log keeps: plain values, copied freely between threads.

#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace service {

struct ServiceRequest {
    std::string method;
    std::string path;                                // decoded, without the query
    std::string query;                               // as sent, without the "?"
    std::multimap<std::string, std::string> params;  // the query's parameters, decoded
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::time_t time = 0;
    int remotePort = 0;  // the client's end of the connection: one port, one connection

    // First header of that name (case-insensitive); empty when there is none.
    std::string Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
    // First parameter of that name; empty when there is none.
    std::string Param(const std::string& name) const;
};

struct ServiceReply {
    int status = 200;
    std::string body;
    std::string contentType = "text/xml; charset=utf-8";
};

// Handlers run on the service's worker threads, several at a time.
using ServiceHandler = std::function<ServiceReply(const ServiceRequest&)>;

// The answer every upload endpoint gives when it has stored a body.
inline constexpr const char* kResultOk = "<result>ok</result>";

}  // namespace service
