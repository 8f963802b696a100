#include "data/net/HttpRequest.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <system_error>

#include "data/common/ReplacementFile.h"
#include "data/common/Settings.h"
#include "data/net/CurlHandles.h"
#include "data/net/HttpConnections.h"

namespace {

constexpr const char* kServiceAgent = "Lexmora";
constexpr const char* kDownloadAgent = "Kestrana";

// Download buffers grow in steps of this size and are filled in small reads.
constexpr std::size_t kBufferStep = 5096;
constexpr std::size_t kReadPiece = 128;
// A reply is read as text in pieces of this size.
constexpr std::size_t kReplyPiece = 2048;
// Beyond this a download is refused rather than allowed to exhaust memory.
constexpr std::size_t kMaxDownloadBytes = 256u * 1024 * 1024;
constexpr long kMaxRedirects = 5;

// The user's proxy settings apply, but loopback never goes through a proxy.
const std::string& NoProxyList() {
    static const std::string list = [] {
        std::string result = "localhost,127.0.0.1,::1";
        for (const char* name : {"no_proxy", "NO_PROXY"}) {
            if (const char* value = std::getenv(name); value && *value) {
                result = std::string(value) + "," + result;
                break;
            }
        }
        return result;
    }();
    return list;
}

bool IsSuccess(long status) {
    return status >= 200 && status < 300;
}

HttpOutcome Failed(HttpFailure failure, long status = 0, int code = 0) {
    return {failure, status, code};
}

// How a transfer ended, as an outcome: its status counts only when it is
// complete; a status of 2xx is no failure.
HttpOutcome OutcomeOf(CURLcode code, long status, bool overCap) {
    if (overCap || code == CURLE_FILESIZE_EXCEEDED) return Failed(HttpFailure::TooLarge, status);
    switch (code) {
    case CURLE_OK:
        return IsSuccess(status) ? HttpOutcome{HttpFailure::None, status} : Failed(HttpFailure::Status, status);
    case CURLE_OPERATION_TIMEDOUT: return Failed(HttpFailure::TimedOut, status, code);
    case CURLE_ABORTED_BY_CALLBACK: return Failed(HttpFailure::Cancelled, status, code);
    default: return Failed(HttpFailure::Transport, status, code);
    }
}

long ResponseStatus(CURL* handle) {
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

// A handle for one request. NOSIGNAL: time-outs must not use signals, which
// are process-wide, while requests run on several threads.
CurlHandle NewHandle(const std::string& url, const HttpTimeouts& timeouts, const char* agent) {
    if (!CurlReady()) return nullptr;
    CurlHandle handle(curl_easy_init());
    if (!handle) return nullptr;
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.transfer.count()));
    curl_easy_setopt(h, CURLOPT_USERAGENT, agent);
    curl_easy_setopt(h, CURLOPT_NOPROXY, NoProxyList().c_str());
    LimitToHttp(h);
    // A run's requests take the connections it keeps open (HttpConnections.h).
    if (CURLSH* share = HttpConnections::OfThisThread()) curl_easy_setopt(h, CURLOPT_SHARE, share);
    return handle;
}

void FollowRedirects(CURL* handle) {
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
}

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

struct TextReply {
    HttpOutcome outcome = Failed(HttpFailure::Transport);
    bool answered = false;  // an HTTP answer arrived in full
    bool overCap = false;
    long status = 0;
    std::string body;
    CURL* handle = nullptr;
    std::size_t cap = 0;  // a longer body ends the transfer
    bool reserved = false;
};

// The body grows only up to the cap; when the length is announced the text
// is made that size at once, so it never holds twice the reply.
size_t AppendToReply(char* data, size_t size, size_t count, void* target) {
    auto& reply = *static_cast<TextReply*>(target);
    const std::size_t n = size * count;
    if (n > reply.cap - reply.body.size()) {  // returning less makes curl abort
        reply.overCap = true;
        return 0;
    }
    try {
        if (!reply.reserved) {
            reply.reserved = true;
            curl_off_t announced = -1;
            curl_easy_getinfo(reply.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
            if (announced > 0 && static_cast<std::uint64_t>(announced) <= reply.cap) {
                reply.body.reserve(static_cast<std::size_t>(announced));
            }
        }
        reply.body.append(data, n);
    } catch (...) {  // no memory for the text
        return 0;
    }
    return n;
}

// A reply longer than the cap is refused: by its announced length before its
// body arrives, otherwise as soon as it grows past the cap.
void CollectBody(CURL* handle, TextReply& reply) {
    reply.handle = handle;
    reply.cap = Settings::MaxReplyBytes();
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(reply.cap));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, AppendToReply);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply);
}

// A non-zero answer makes curl abort the transfer.
int AbortWhenCancelled(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

void WatchCancel(CURL* handle, const std::atomic<bool>* cancel) {
    if (!cancel) return;
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, AbortWhenCancelled);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
}

void Finish(CURL* handle, TextReply& reply) {
    const CURLcode code = curl_easy_perform(handle);
    reply.answered = code == CURLE_OK;
    reply.status = ResponseStatus(handle);
    reply.outcome = OutcomeOf(code, reply.status, reply.overCap);
}

TextReply FetchText(const std::string& url, const HttpTimeouts& timeouts, const std::atomic<bool>* cancel = nullptr) {
    TextReply reply;
    if (cancel && cancel->load()) {
        reply.outcome = Failed(HttpFailure::Cancelled);
        return reply;
    }
    CurlHandle handle = NewHandle(url, timeouts, kServiceAgent);
    if (!handle) return reply;
    FollowRedirects(handle.get());
    WatchCancel(handle.get(), cancel);
    CollectBody(handle.get(), reply);
    Finish(handle.get(), reply);
    return reply;
}

// The GET that goes ahead of every POST: only whether it was answered counts,
// so its status is no failure.
HttpOutcome Probe(const std::string& url, const HttpTimeouts& timeouts) {
    CurlHandle handle = NewHandle(url, timeouts, kServiceAgent);
    if (!handle) return Failed(HttpFailure::Transport);
    FollowRedirects(handle.get());
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, Discard);
    const CURLcode code = curl_easy_perform(handle.get());
    if (code == CURLE_OK) return {};
    return OutcomeOf(code, ResponseStatus(handle.get()), false);
}

CurlHeaderList PostHeaders() {
    curl_slist* list = nullptr;
    // "Expect:" keeps curl from waiting for a 100 Continue on larger bodies.
    for (const char* header : {"Content-Type: application/x-www-form-urlencoded", "Accept: */*", "Expect:"}) {
        curl_slist* longer = curl_slist_append(list, header);
        if (!longer) {
            curl_slist_free_all(list);
            return nullptr;
        }
        list = longer;
    }
    return CurlHeaderList(list);
}

TextReply SendPost(const std::string& url, const std::string& body, const HttpTimeouts& timeouts) {
    TextReply reply;
    CurlHandle handle = NewHandle(url, timeouts, kServiceAgent);
    CurlHeaderList headers = PostHeaders();
    if (!handle || !headers) return reply;
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    CollectBody(h, reply);
    Finish(h, reply);
    return reply;
}

// The reply is taken as text piece by piece: a zero byte ends its piece's text.
void AppendReplyText(std::string& reply, const std::string& body) {
    for (std::size_t offset = 0; offset < body.size(); offset += kReplyPiece) {
        const std::size_t length = std::min(kReplyPiece, body.size() - offset);
        const char* piece = body.data() + offset;
        reply.append(piece, std::find(piece, piece + length, '\0') - piece);
    }
}

// Receives a download into a buffer that grows by whole steps, read by read.
struct MemorySink {
    CURL* handle;
    std::vector<std::uint8_t>& buffer;
    std::size_t total = 0;
    bool notFound = false;
    bool overflow = false;

    bool Append(const char* piece, std::size_t n) {
        if ((total % kBufferStep) + n >= kBufferStep) {
            const std::size_t grown = ((total + n) / kBufferStep + 1) * kBufferStep;
            if (grown > kMaxDownloadBytes) return false;
            buffer.resize(grown);
        }
        std::memcpy(buffer.data() + total, piece, n);
        total += n;
        return true;
    }
};

// Returning less than was offered makes curl abort the transfer.
size_t ReceiveDownload(char* data, size_t size, size_t count, void* target) {
    auto& sink = *static_cast<MemorySink*>(target);
    const std::size_t offered = size * count;
    if (ResponseStatus(sink.handle) == 404) {
        sink.notFound = true;
        return 0;
    }
    try {
        for (std::size_t done = 0; done < offered; done += kReadPiece) {
            if (!sink.Append(data + done, std::min(kReadPiece, offered - done))) {
                sink.overflow = true;
                return 0;
            }
        }
    } catch (...) {  // the buffer could not grow
        sink.overflow = true;
        return 0;
    }
    return offered;
}

// How a download into memory ended: any complete answer but a 404 is taken
// (its status stays in the outcome); its value is the body's size.
HttpResult<std::size_t> DownloadOutcome(CURLcode code, long status, const MemorySink& sink) {
    HttpResult<std::size_t> result;
    if (code == CURLE_OK && !sink.notFound && status != 404) {
        result.status = status;
        result.value = sink.total;
        return result;
    }
    if (code == CURLE_OK || sink.notFound) {
        static_cast<HttpOutcome&>(result) = Failed(HttpFailure::Status, status);
    } else {
        static_cast<HttpOutcome&>(result) = OutcomeOf(code, status, sink.overflow);
    }
    return result;
}

HttpResult<std::size_t> Download(const std::string& url, std::vector<std::uint8_t>& buffer) {
    CurlHandle handle = NewHandle(url, HttpTimeouts::FromSettings(), kDownloadAgent);
    if (!handle) return {Failed(HttpFailure::Transport)};
    FollowRedirects(handle.get());
    buffer.assign(kBufferStep, 0);
    MemorySink sink{handle.get(), buffer};
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, ReceiveDownload);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &sink);
    const CURLcode code = curl_easy_perform(handle.get());
    return DownloadOutcome(code, ResponseStatus(handle.get()), sink);
}

// Writes the bytes beside path and puts them in its place once they are on
// disk; a failure keeps its errno.
HttpOutcome ReplaceFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    try {
        ReplacementFile file(path);
        file.Write(data, size);
        file.Commit();
        return {};
    } catch (const std::system_error& error) {
        return Failed(HttpFailure::File, 0, error.code().value());
    }
}

bool IsUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

}  // namespace

HttpTimeouts HttpTimeouts::FromSettings() {
    return {Settings::HttpConnectTimeout(), Settings::HttpTimeout()};
}

HttpTimeouts CHttpRequest::Timeouts() const {
    return timeouts_ ? *timeouts_ : HttpTimeouts::FromSettings();
}

std::string HttpOutcome::Reason() const {
    switch (failure) {
    case HttpFailure::None: return "ok";
    case HttpFailure::Status: return "HTTP " + std::to_string(status);
    case HttpFailure::Transport:
        return "transport error " + std::to_string(code) + ": " + curl_easy_strerror(static_cast<CURLcode>(code));
    case HttpFailure::TimedOut: return "timed out";
    case HttpFailure::TooLarge: return "reply over the size cap";
    case HttpFailure::Cancelled: return "cancelled";
    case HttpFailure::Empty: return "empty reply";
    case HttpFailure::File: return "cannot write the file: " + std::generic_category().message(code);
    }
    return "unknown failure";
}

HttpResult<std::string> CHttpRequest::Get(const char* url) {
    try {
        if (!url) return {Failed(HttpFailure::Transport, 0, CURLE_URL_MALFORMAT)};
        TextReply reply = FetchText(url, Timeouts(), cancel_);
        if (!reply.outcome) return {reply.outcome};
        std::erase(reply.body, '\n');
        return {reply.outcome, std::move(reply.body)};
    } catch (...) {  // no memory for the text
        return {Failed(HttpFailure::TooLarge)};
    }
}

HttpOutcome CHttpRequest::Post(const std::string& url, const std::string& body, std::string& reply) {
    try {
        const HttpTimeouts timeouts = Timeouts();
        if (!IsHttpUrl(url)) return Failed(HttpFailure::Transport, 0, CURLE_UNSUPPORTED_PROTOCOL);
        if (const HttpOutcome probe = Probe(url, timeouts); !probe) return probe;
        TextReply answer = SendPost(url, body, timeouts);
        if (!answer.outcome) return answer.outcome;
        std::string text;
        AppendReplyText(text, answer.body);
        reply += text;
        return answer.outcome;
    } catch (...) {  // no memory for the text
        return Failed(HttpFailure::TooLarge);
    }
}

namespace {

struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

// One download of HttpGetAllToMemory, kept where its sink may point at it.
struct Transfer {
    std::vector<std::uint8_t> buffer;
    CurlHandle handle;
    std::unique_ptr<MemorySink> sink;
    bool done = false;
    int size = -1;
};

int SizeOrMinusOne(const HttpResult<std::size_t>& result) {
    return result ? static_cast<int>(result.value) : -1;
}

// The downloads of HttpGetAllToMemory that have started and not yet been
// heard, by index. Every handle leaves the multi handle before it goes.
class Transfers {
public:
    explicit Transfers(CURLM* multi) : multi_(multi) {}
    ~Transfers() {
        for (auto& [index, transfer] : started_) Forget(*transfer);
    }
    Transfers(const Transfers&) = delete;
    Transfers& operator=(const Transfers&) = delete;

    void Start(std::size_t index, const std::string& url) {
        auto transfer = std::make_unique<Transfer>();
        transfer->done = true;  // unless it can be sent
        if (!url.empty()) Send(*transfer, url);
        started_.emplace(index, std::move(transfer));
    }

    // The download of that index once it is done, else null.
    std::unique_ptr<Transfer> TakeIfDone(std::size_t index) {
        const auto it = started_.find(index);
        if (it == started_.end() || !it->second->done) return nullptr;
        std::unique_ptr<Transfer> transfer = std::move(it->second);
        started_.erase(it);
        Forget(*transfer);
        return transfer;
    }

    // Lets the transfers run until one ends or a short while has passed.
    void Run() {
        int running = 0;
        curl_multi_perform(multi_, &running);
        bool ended = false;
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            if (!transfer) continue;
            transfer->size = SizeOrMinusOne(
                DownloadOutcome(message->data.result, ResponseStatus(transfer->handle.get()), *transfer->sink));
            transfer->done = true;
            ended = true;
        }
        if (!ended && running > 0) curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
    }

private:
    void Send(Transfer& transfer, const std::string& url) {
        transfer.handle = NewHandle(url, HttpTimeouts::FromSettings(), kDownloadAgent);
        if (!transfer.handle) return;
        CURL* h = transfer.handle.get();
        FollowRedirects(h);
        transfer.buffer.assign(kBufferStep, 0);
        transfer.sink = std::make_unique<MemorySink>(MemorySink{h, transfer.buffer});
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, ReceiveDownload);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, transfer.sink.get());
        curl_easy_setopt(h, CURLOPT_PRIVATE, &transfer);
        if (curl_multi_add_handle(multi_, h) != CURLM_OK) {
            transfer.handle.reset();
            return;
        }
        transfer.done = false;
    }

    void Forget(Transfer& transfer) {
        if (transfer.handle) curl_multi_remove_handle(multi_, transfer.handle.get());
    }

    CURLM* multi_;
    std::map<std::size_t, std::unique_ptr<Transfer>> started_;
};

// One after the other, when no multi handle can be had.
void GetEachToMemory(const std::vector<std::string>& urls, const DownloadResult& onResult) {
    std::vector<std::uint8_t> buffer;
    for (std::size_t i = 0; i < urls.size(); ++i) {
        const int size = urls[i].empty() ? -1 : SizeOrMinusOne(HttpGetToMemory(urls[i], buffer));
        if (size < 0) buffer.clear();
        if (!onResult(i, size, buffer)) return;
    }
}

}  // namespace

void HttpGetAllToMemory(const std::vector<std::string>& urls, std::size_t inFlight, const DownloadResult& onResult) {
    std::unique_ptr<CURLM, MultiDeleter> multi(CurlReady() ? curl_multi_init() : nullptr);
    if (!multi) return GetEachToMemory(urls, onResult);
    Transfers transfers(multi.get());
    inFlight = std::max<std::size_t>(1, inFlight);
    std::size_t started = 0;
    for (std::size_t next = 0; next < urls.size();) {
        for (; started < urls.size() && started < next + inFlight; ++started) transfers.Start(started, urls[started]);
        if (std::unique_ptr<Transfer> done = transfers.TakeIfDone(next)) {
            if (done->size < 0) done->buffer.clear();
            if (!onResult(next, done->size, done->buffer)) return;
            ++next;
            continue;
        }
        transfers.Run();
    }
}

HttpResult<std::size_t> HttpGetToMemory(const std::string& url, std::vector<std::uint8_t>& buffer) {
    HttpResult<std::size_t> result;
    try {
        result = Download(url, buffer);
    } catch (...) {  // no memory for the buffer
        result = {Failed(HttpFailure::TooLarge)};
    }
    if (!result) buffer.clear();
    return result;
}

HttpResult<std::size_t> DownloadToFile(const std::string& url, const std::string& path) {
    try {
        std::vector<std::uint8_t> buffer;
        HttpResult<std::size_t> result = Download(url, buffer);
        if (!result) return result;
        // An error page is no content: the file keeps what it held.
        if (!IsSuccess(result.status)) return {Failed(HttpFailure::Status, result.status)};
        if (const HttpOutcome written = ReplaceFile(path, buffer.data(), result.value); !written) return {written};
        if (result.value == 0) return {Failed(HttpFailure::Empty, result.status)};
        return result;
    } catch (...) {  // no memory for the buffer
        return {Failed(HttpFailure::TooLarge)};
    }
}

HttpReply HttpGet(const std::string& url, const std::atomic<bool>* cancel) {
    HttpReply result;
    try {
        TextReply reply = FetchText(url, HttpTimeouts::FromSettings(), cancel);
        static_cast<HttpOutcome&>(result) = reply.outcome;
        if (reply.answered) result.body = std::move(reply.body);
    } catch (...) {  // no memory for the text
        result = {};
        result.failure = HttpFailure::TooLarge;
    }
    return result;
}

// Written out rather than curl_easy_escape: the same unreserved set, and no
// allocation that could fail and silently drop a value.
std::string UrlEncode(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(value.size() * 3);
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsUnreserved(c)) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }
    return encoded;
}

std::string BuildUrl(std::string_view base, std::string_view path, const QueryParams& query) {
    std::string url;
    url.append(base).append(path);
    char separator = '?';
    for (const auto& [key, value] : query) {
        url += separator;
        url += UrlEncode(key);
        url += '=';
        url += UrlEncode(value);
        separator = '&';
    }
    return url;
}
