#include "service/UpdateServer.h"

#include <httplib.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>

#include "platform/Clock.h"
#include "service/HangUp.h"
#include "service/StaticFiles.h"

namespace service {

namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr const char* kText = "text/plain; charset=utf-8";
constexpr time_t kKeepAliveSeconds = 1;
constexpr auto kStartWait = std::chrono::seconds(5);
// Bodies go out in pieces of this size, so a hold can stop between them.
constexpr std::size_t kPiece = 16 * 1024;

std::string QueryOf(const std::string& target) {
    const auto mark = target.find('?');
    return mark == std::string::npos ? std::string() : target.substr(mark + 1);
}

ServiceRequest Record(const httplib::Request& request) {
    ServiceRequest recorded;
    recorded.method = request.method;
    recorded.path = request.path;
    recorded.query = QueryOf(request.target);
    recorded.params.insert(request.params.begin(), request.params.end());
    for (const auto& [name, value] : request.headers) {
        if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT") {
            recorded.headers.emplace_back(name, value);
        }
    }
    recorded.time = platform::CurrentClock().Now();
    return recorded;
}

std::string ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void IgnoreBrokenPipes() {
    static const bool ignored = [] { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
    (void)ignored;
}

}  // namespace

UpdateServer::UpdateServer() = default;

UpdateServer::~UpdateServer() { Stop(); }

bool UpdateServer::Start(const Options& options) {
    if (server_) return false;
    IgnoreBrokenPipes();
    auto server = std::make_unique<httplib::Server>();
    server->set_keep_alive_timeout(kKeepAliveSeconds);
    server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Serve(request, response);
    });
    const int port = options.port == 0 ? server->bind_to_any_port(kHost)
                                       : (server->bind_to_port(kHost, options.port) ? options.port : -1);
    if (port <= 0) return false;
    folder_ = options.folder;
    {
        std::lock_guard lock(mutex_);
        port_ = port;
        stopping_ = false;
    }
    server_ = std::move(server);
    thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + kStartWait;
    while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return server_->is_running();
}

void UpdateServer::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
    std::lock_guard lock(mutex_);
    port_ = 0;
}

int UpdateServer::Port() const {
    std::lock_guard lock(mutex_);
    return port_;
}

std::string UpdateServer::BaseUrl() const { return "http://" + std::string(kHost) + ":" + std::to_string(Port()); }

void UpdateServer::SetRedirect(const std::string& path, int status, const std::string& location) {
    std::lock_guard lock(mutex_);
    redirects_[path] = {status, location};
}

void UpdateServer::HoldAfter(const std::string& path, std::uint64_t bytes) {
    std::lock_guard lock(mutex_);
    holds_[path] = bytes;
}

void UpdateServer::Release(const std::string& path) {
    {
        std::lock_guard lock(mutex_);
        holds_.erase(path);
    }
    wake_.notify_all();
}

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
    log_.Add(Record(request));
    if (const auto fault = faults_.Find(request.path)) {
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
    if (!Wait(fault.delay)) {
        HangUp(request.local_port, request.remote_port);
        return true;
    }
    switch (fault.kind) {
        case Fault::Kind::Delay:
            return false;
        case Fault::Kind::Answer:
            response.status = fault.status;
            response.set_content(fault.body, kText);
            return true;
        case Fault::Kind::Drop:
            HangUp(request.local_port, request.remote_port);
            return true;
        case Fault::Kind::Truncate: {
            // Promises twice the bytes it sends, then closes.
            auto part = std::make_shared<std::string>(fault.body.empty() ? std::string(64, 'x') : fault.body);
            response.status = fault.status;
            response.set_content_provider(part->size() * 2, "application/octet-stream",
                                          [part](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset == 0) sink.write(part->data(), part->size());
                                              return false;
                                          });
            return true;
        }
    }
    return false;
}

// Without a length, as a script's reply comes: the updater must take a
// reply that ends without one.
void UpdateServer::ServeList(httplib::Response& response) {
    auto body = std::make_shared<std::string>();
    if (!folder_.empty()) *body = ReadWhole(folder_ / "update.txt");
    response.status = 200;
    response.set_chunked_content_provider(kText, [this, body](size_t offset, httplib::DataSink& sink) {
        if (offset >= body->size()) {
            sink.done();
            return true;
        }
        return SendPiece(kUpdateListPath, *body, offset, body->size() - offset, sink);
    });
}

void UpdateServer::ServeFile(const std::string& path, httplib::Response& response) {
    const std::string relative = path.substr(std::string(kUpdateFilePrefix).size());
    ServiceReply reply = folder_.empty() ? ServiceReply{404, "not found", kText}
                                         : StaticFiles(folder_ / "kestrana").Serve(relative);
    if (reply.status != 200) {
        response.status = reply.status;
        response.set_content(reply.body, kText);
        return;
    }
    response.status = 200;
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
bool UpdateServer::SendPiece(const std::string& path, const std::string& body, std::size_t offset,
                             std::size_t length, httplib::DataSink& sink) {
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

bool UpdateServer::Wait(std::chrono::milliseconds delay) {
    if (delay.count() <= 0) return true;
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, delay, [this] { return stopping_; });
}

}  // namespace service
