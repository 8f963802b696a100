#pragma once
// Faults the local service plays on a path, so that clients can be tested
// against a service that errs, is slow, or hangs up.

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace service {

struct Fault {
    enum class Kind {
        Delay,     // wait, then answer as usual
        Answer,    // answer with the given status and body instead of the handler
        Drop,      // close the connection without any reply
        Truncate,  // send the status line and headers, then close mid-body
    };

    Kind kind = Kind::Delay;
    std::chrono::milliseconds delay{0};  // waited before any of the above
    int status = 500;
    std::string body;

    static Fault Delay(std::chrono::milliseconds wait) { return {Kind::Delay, wait, 0, {}}; }
    static Fault Answer(int status, std::string body) { return {Kind::Answer, {}, status, std::move(body)}; }
    static Fault Drop() { return {Kind::Drop, {}, 0, {}}; }
    static Fault Truncate() { return {Kind::Truncate, {}, 200, {}}; }
};

// Faults by exact path. Thread-safe.
class FaultTable {
public:
    void Set(const std::string& path, Fault fault);
    void Clear(const std::string& path);
    void ClearAll();
    std::optional<Fault> Find(const std::string& path) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, Fault> faults_;
};

}  // namespace service
