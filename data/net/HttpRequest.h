#pragma once
// The program's HTTP client, on libcurl. Every request has its own easy handle
// and keeps nothing between calls, so any thread may use any of these at any
// time. Every request is bounded by the connect and transfer time-outs, so a
// dead or silent server ends in a failure, never in a hang. Nothing here throws.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct HttpTimeouts {
    std::chrono::milliseconds connect;
    std::chrono::milliseconds transfer;

    // The time-outs of the settings at the time of the call.
    static HttpTimeouts FromSettings();
};

// Why a request did not give what it was made for.
enum class HttpFailure {
    None,       // it did
    Status,     // an answer came, with a status that is not taken (404, 500 ...)
    Transport,  // no answer in full: refused, dropped, cut off, unusable address
    TimedOut,   // the connect or transfer time-out ran out
    TooLarge,   // the reply is longer than is taken
    Cancelled,  // the cancel flag turned true
    Empty,      // a download's answer had no body
    File,       // the bytes could not be written to their file
};

// What became of a request: whether it failed, why, and the numbers of the
// cause. True when it did not fail.
struct [[nodiscard]] HttpOutcome {
    HttpFailure failure = HttpFailure::None;
    long status = 0;  // the answer's status, 0 without one
    int code = 0;     // libcurl's code of a Transport or TimedOut failure, errno of a File one

    bool Ok() const { return failure == HttpFailure::None; }
    explicit operator bool() const { return Ok(); }
    // The cause for a report, e.g. "HTTP 404", "transport error 7: Couldn't
    // connect to server", "cannot write the file: No space left on device".
    std::string Reason() const;
};

// An outcome with what the request gave (value-initialised when it failed,
// unless the function says otherwise).
template <typename T>
struct [[nodiscard]] HttpResult : HttpOutcome {
    T value{};
};

// Requests to the web service.
class CHttpRequest {
public:
    CHttpRequest() = default;
    // Requests made through this object use these time-outs instead of the settings'.
    explicit CHttpRequest(HttpTimeouts timeouts) : timeouts_(timeouts) {}

    // GETs made through this object end at once, as failures, when *cancel
    // turns true (looked at about once a second while they run), so a worker
    // that is told to stop never waits out a time-out. The flag must outlive
    // the requests; null: none.
    void SetCancelFlag(const std::atomic<bool>* cancel) { cancel_ = cancel; }

    // The reply body with every line feed removed (carriage returns stay) when
    // the status is 200-299; otherwise the failure, with an empty text.
    // A reply longer than Settings::MaxReplyBytes() is a failure (TooLarge),
    // ended as soon as it is known to be longer (Post's reply too).
    HttpResult<std::string> Get(const char* url);
    HttpResult<std::string> Get(const std::string& url) { return Get(url.c_str()); }

    // Sends a GET of the same address first and discards its reply; the POST
    // of body (sent byte for byte) follows only when that GET got an answer.
    // Succeeds when the POST was answered with 200-299: the reply text is then
    // appended to reply. Otherwise the failure (of the probe when it had no
    // answer), with reply unchanged.
    HttpOutcome Post(const std::string& url, const std::string& body, std::string& reply);

private:
    HttpTimeouts Timeouts() const;

    std::optional<HttpTimeouts> timeouts_;
    const std::atomic<bool>* cancel_ = nullptr;
};

// Raw bytes of a download, error pages included: the failure (buffer emptied)
// when the request fails or the status is 404, else the number of body bytes,
// which are the first bytes of buffer (the outcome's status says which page
// it was). The buffer starts at 5096 bytes and grows in steps of 5096, so its
// size is the allocated size, not the body's length.
HttpResult<std::size_t> HttpGetToMemory(const std::string& url, std::vector<std::uint8_t>& buffer);

// Hears one download of HttpGetAllToMemory: its index among the addresses,
// the number of body bytes HttpGetToMemory gives, or -1 for its failure, and
// buffer. False ends the fetching.
using DownloadResult = std::function<bool(std::size_t index, int size, std::vector<std::uint8_t>& bytes)>;

// Downloads every address as HttpGetToMemory does, up to `inFlight` at a
// time, so that a server's answers overlap; an empty address makes no
// request and gives -1. onResult hears them in the order of the addresses,
// whichever arrives first; when it returns false, the downloads still going
// are dropped and nothing more is started. Raises only what onResult raises
// (and std::bad_alloc).
void HttpGetAllToMemory(const std::vector<std::string>& urls, std::size_t inFlight, const DownloadResult& onResult);

// Downloads into the file at path and gives the number of bytes written.
// Only a 200-299 reply is taken: a failed download or an error page of any
// status leaves the file as it was; an empty body is the failure Empty and
// leaves an empty file; a file that cannot be written is the failure File
// with its errno. The bytes go to a temporary file that is renamed over path
// only when complete, so path never holds half a download.
HttpResult<std::size_t> DownloadToFile(const std::string& url, const std::string& path);

// One GET as it came, for callers that must tell an answer from an error
// page: its outcome (a status of 200-299 is no failure, another one the
// failure Status) and the body of any answer that arrived in full (line
// feeds kept). Never throws. A request given a cancel flag ends, not
// answered, soon after the flag turns true (as CHttpRequest's GETs do).
struct [[nodiscard]] HttpReply : HttpOutcome {
    std::string body;
    // An answer arrived in full, whatever its status.
    bool Answered() const { return Ok() || failure == HttpFailure::Status; }
};
HttpReply HttpGet(const std::string& url, const std::atomic<bool>* cancel = nullptr);

// Percent-encodes a query value (every byte but A-Z a-z 0-9 - . _ ~).
std::string UrlEncode(std::string_view value);

using QueryParams = std::vector<std::pair<std::string, std::string>>;

// base + path + "?k=v&k=v" with every key and value percent-encoded; no "?"
// when there are no parameters.
std::string BuildUrl(std::string_view base, std::string_view path, const QueryParams& query = {});
