#include "service/UpdateServer.h"

#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "service/FaultPlay.h"
#include "service/LoopbackServer.h"
#include "service/StaticFiles.h"

namespace service {

namespace {

constexpr const char* kText = "text/plain; charset=utf-8";
// Bodies go out in pieces of this size, so a hold can stop between them.
constexpr std::size_t kPiece = 16 * 1024;

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

UpdateServer::UpdateServer() = default;

UpdateServer::~UpdateServer() {
    Stop();
}

bool UpdateServer::Start(const Options& options) {
    if (serverThread_.HasServer()) return false;
    auto server = NewLoopbackServer(ConnectionLimits{});
    server->Get(".*",
                [this](const httplib::Request& request, httplib::Response& response) { Serve(request, response); });
    const int port = BindLoopback(*server, options.port);
    if (port <= 0) return false;
    folder_ = options.folder;
    {
        std::lock_guard lock(mutex_);
        port_ = port;
        stopping_ = false;
    }
    return serverThread_.Run(std::move(server));
}

void UpdateServer::Stop() {
    StopWakingHandlers(serverThread_, mutex_, wake_, stopping_, port_);
}

int UpdateServer::Port() const {
    std::lock_guard lock(mutex_);
    return port_;
}

std::string UpdateServer::BaseUrl() const {
    return LoopbackUrl(Port());
}

void UpdateServer::SetRedirect(const std::string& path, int status, const std::string& location) {
    std::lock_guard lock(mutex_);
    redirects_[path] = {status, location};
}

// The first bytes of the body go out and the rest waits; 0 holds back the whole body.
void UpdateServer::HoldAfter(const std::string& path, std::uint64_t bytes) {
    std::lock_guard lock(mutex_);
    holds_[path] = bytes;
}

void UpdateServer::Release(const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        holds_.erase(path);
    }
    // Wakes all waiters, but each checks its own path again, so transfers held on other paths go
    // back to sleep.
    wake_.notify_all();
}

// Dropping the holds also lets the transfers waiting on them continue. The request log is kept.
void UpdateServer::ClearFaults() {
    faults_.ClearAll();
    {
        std::lock_guard lock(mutex_);
        redirects_.clear();
        holds_.clear();
    }
    wake_.notify_all();
}

void UpdateServer::Serve(const httplib::Request& request, httplib::Response& response) {
    log_.Add(RecordOf(request));
    if (const auto fault = faults_.Find(request.path)) {
        // When PlayFault returns false the request goes on to the redirect and the normal content.
        if (PlayFault(*fault, request, response)) return;
    }
    {
        std::lock_guard lock(mutex_);
        if (const auto found = redirects_.find(request.path); found != redirects_.end()) {
            response.status = found->second.status;
            response.set_header("Location", found->second.location);
            response.set_content("moved", kText);
            return;
        }
    }
    if (request.path == kUpdateListPath) {
        ServeList(response);
    } else if (request.path.starts_with(kUpdateFilePrefix)) {
        ServeFile(request.path, response);
    } else {
        response.status = 404;
        response.set_content("not found", kText);
    }
}

bool UpdateServer::PlayFault(const Fault& fault, const httplib::Request& request, httplib::Response& response) {
    // Delays go through Wait, so Stop can cut them short.
    return service::PlayFault(fault, request, response, kText,
                              [this](std::chrono::milliseconds delay) { return Wait(delay); });
}

// Without a length, as a script's reply comes: the updater must take a
// reply that ends without one.
void UpdateServer::ServeList(httplib::Response& response) {
    // The provider runs after this function has returned, so it shares ownership of the body.
    auto body = std::make_shared<std::string>();
    if (!folder_.empty()) *body = ReadWhole(folder_ / "update.txt");
    response.status = 200;
    response.set_chunked_content_provider(kText, [this, body](size_t offset, httplib::DataSink& sink) {
        if (offset >= body->size()) {
            // Without a length, done is what marks the end of the body; an empty list gets here on
            // the first call.
            sink.done();
            return true;
        }
        return SendPiece(kUpdateListPath, *body, offset, body->size() - offset, sink);
    });
}

void UpdateServer::ServeFile(const std::string& path, httplib::Response& response) {
    const std::string relative = path.substr(std::string(kUpdateFilePrefix).size());
    // StaticFiles refuses paths that leave the folder, so the rest of the address can be passed on
    // as it came.
    ServiceReply reply = folder_.empty() ? ServiceReply{404, "not found", kText}
                                         : StaticFiles(folder_ / "kestrana").Serve(relative);
    if (reply.status != 200) {
        response.status = reply.status;
        response.set_content(reply.body, kText);
        return;
    }
    response.status = 200;
    // An empty file has no piece to send, so it goes out as plain content without a provider.
    if (reply.body.empty()) {
        response.set_content("", "application/octet-stream");
        return;
    }
    auto body = std::make_shared<std::string>(std::move(reply.body));
    response.set_content_provider(body->size(), "application/octet-stream",
                                  [this, body, path](size_t offset, size_t length, httplib::DataSink& sink) {
                                      return SendPiece(path, *body, offset, length, sink);
                                  });
}

// Up to one piece of the body from offset, stopping at a hold of the path
// and waiting there until it is released.
bool UpdateServer::SendPiece(const std::string& path, const std::string& body, std::size_t offset, std::size_t length,
                             httplib::DataSink& sink) {
    std::size_t end = std::min(offset + std::min(length, kPiece), body.size());
    {
        std::unique_lock lock(mutex_);
        auto hold = holds_.find(path);
        if (hold != holds_.end() && offset >= hold->second) {
            wake_.wait(lock, [&] { return stopping_ || !holds_.contains(path); });
            if (stopping_) return false;
        } else if (hold != holds_.end()) {
            end = std::min<std::size_t>(end, hold->second);
        }
    }
    return sink.write(body.data() + offset, end - offset);
}

// True when the full delay has passed, false when Stop ended it. A wake-up meant for a hold does
// not shorten it, since only the stop flag is tested.
bool UpdateServer::Wait(std::chrono::milliseconds delay) {
    if (delay.count() <= 0) return true;
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, delay, [this] { return stopping_; });
}

}  // namespace service
