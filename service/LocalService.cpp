#include "service/LocalService.h"

#include <httplib.h>

#include <csignal>

#include "platform/Clock.h"
#include "service/ConnectionThreads.h"
#include "service/HangUp.h"
#include "service/ListenBacklog.h"
#include "service/SampleData.h"
#include "service/XmlText.h"

namespace service {

namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr const char* kXml = "text/xml; charset=utf-8";
constexpr time_t kKeepAliveSeconds = 1;  // so that Stop never waits long on an idle client
constexpr auto kStartWait = std::chrono::seconds(5);
constexpr int kListenBacklog = 1024;

// Headers that the server library adds to every request for its handlers.
bool IsAddedByServer(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

std::string QueryOf(const std::string& target) {
    const auto mark = target.find('?');
    return mark == std::string::npos ? std::string() : target.substr(mark + 1);
}

ServiceRequest Record(const httplib::Request& request, std::string body) {
    ServiceRequest recorded;
    recorded.method = request.method;
    recorded.path = request.path;
    recorded.query = QueryOf(request.target);
    recorded.params.insert(request.params.begin(), request.params.end());
    for (const auto& [name, value] : request.headers) {
        if (!IsAddedByServer(name)) recorded.headers.emplace_back(name, value);
    }
    recorded.body = std::move(body);
    recorded.time = platform::CurrentClock().Now();
    recorded.remotePort = request.remote_port;
    return recorded;
}

void Write(httplib::Response& response, const ServiceReply& reply) {
    response.status = reply.status;
    response.set_content(reply.body, reply.contentType);
}

// The error texts the service adds itself; the reason may quote the request.
ServiceReply ErrorReply(int status, const std::string& why) {
    return {status, "<error>" + XmlEscapedText(why) + "</error>", kXml};
}

// The part of a body that was not read stays in the connection: it must not
// be taken for the next request.
void WriteAndClose(httplib::Response& response, const ServiceReply& reply) {
    Write(response, reply);
    response.set_header("Connection", "close");
}

// Promises twice the bytes it sends, then closes: a reply cut off mid-body.
void SendTruncated(httplib::Response& response, const Fault& fault) {
    auto part = std::make_shared<std::string>(fault.body.empty() ? std::string(64, 'x') : fault.body);
    response.status = fault.status;
    response.set_content_provider(part->size() * 2, "application/octet-stream",
                                  [part](size_t offset, size_t, httplib::DataSink& sink) {
                                      if (offset == 0) sink.write(part->data(), part->size());
                                      return false;
                                  });
}

int Bind(httplib::Server& server, int port) {
    if (port == 0) return server.bind_to_any_port(kHost);
    return server.bind_to_port(kHost, port) ? port : -1;
}

// A client that hangs up while a reply is written must not end the process.
void IgnoreBrokenPipes() {
    static const bool ignored = [] { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
    (void)ignored;
}

ServiceHandler FileHandler(std::filesystem::path root, const std::string& prefix) {
    return [files = StaticFiles(std::move(root)), length = prefix.size()](const ServiceRequest& request) {
        return files.Serve(request.path.substr(length));
    };
}

}  // namespace

std::filesystem::path SampleFilesFolder() { return SampleData::DefaultFolder() / "files"; }

LocalService::LocalService() {
    for (const auto& path : kUploadPaths) Route(path, StoringHandler(uploads_));
}

LocalService::~LocalService() { Stop(); }

bool LocalService::Start(const Options& options) {
    if (server_) return false;
    IgnoreBrokenPipes();
    auto server = std::make_unique<httplib::Server>();
    server->set_keep_alive_timeout(kKeepAliveSeconds);
    // As web servers do: a reply's headers and body go out at once, so a
    // client that keeps its connection open never waits for a delayed ACK.
    server->set_tcp_nodelay(true);
    server->set_read_timeout(options.readTimeout);
    server->set_write_timeout(options.writeTimeout);
    server->set_payload_max_length(options.maxBodyBytes);
    server->new_task_queue = [threads = options.maxConnections] { return new ConnectionThreads(threads); };
    log_.SetLimits(options.logLimits);
    uploads_.SetLimits(options.logLimits);
    InstallHandlers(*server);
    const int port = Bind(*server, options.port);
    if (port <= 0) return false;
    WidenListenBacklog(port, kListenBacklog);
    {
        std::lock_guard lock(mutex_);
        port_ = port;
        stopping_ = false;
        filePrefix_ = options.filePrefix;
        maxBodyBytes_ = options.maxBodyBytes;
    }
    if (!options.fileRoot.empty()) RoutePrefix(options.filePrefix + "/", FileHandler(options.fileRoot, options.filePrefix));
    server_ = std::move(server);
    thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + kStartWait;
    while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return server_->is_running();
}

void LocalService::Stop() {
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

bool LocalService::IsRunning() const { return server_ && server_->is_running(); }

int LocalService::Port() const {
    std::lock_guard lock(mutex_);
    return port_;
}

std::string LocalService::BaseUrl() const { return "http://" + std::string(kHost) + ":" + std::to_string(Port()); }

std::string LocalService::FileUrl() const {
    std::lock_guard lock(mutex_);
    return "http://" + std::string(kHost) + ":" + std::to_string(port_) + filePrefix_;
}

void LocalService::Route(const std::string& path, ServiceHandler handler) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(handler);
}

void LocalService::RoutePrefix(const std::string& prefix, ServiceHandler handler) {
    std::lock_guard lock(mutex_);
    prefixRoutes_[prefix] = std::move(handler);
}

void LocalService::InstallHandlers(httplib::Server& server) {
    server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Serve(request, response, request.body);
    });
    // Bodies are read here, not by the library, which would refuse form-labelled
    // bodies above 8 KB and parse them as form fields, and would take a
    // chunked body of any length whole.
    const auto withReader = [this](const httplib::Request& request, httplib::Response& response,
                                   const httplib::ContentReader& reader) {
        ServeWithReader(request, response, reader);
    };
    server.Post(".*", withReader);
    server.Put(".*", withReader);
    server.Patch(".*", withReader);
    server.Delete(".*", withReader);
    server.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Serve(request, response, request.body);
    });
}

void LocalService::ServeWithReader(const httplib::Request& request, httplib::Response& response,
                                   const httplib::ContentReader& reader) {
    const std::size_t limit = [this] {
        std::lock_guard lock(mutex_);
        return maxBodyBytes_;
    }();
    std::string body;
    bool tooLarge = false;
    const bool whole = reader([&](const char* data, size_t length) {
        if (length > limit - body.size()) {
            tooLarge = true;
            return false;
        }
        body.append(data, length);
        return true;
    });
    if (whole) return Serve(request, response, std::move(body));
    // The library itself refuses a body whose announced length is too large (413).
    if (tooLarge || response.status == 413) {
        log_.Add(Record(request, {}));
        return WriteAndClose(response, ErrorReply(413, "the body is larger than " + std::to_string(limit) + " bytes"));
    }
    log_.Add(Record(request, {}));
    WriteAndClose(response, ErrorReply(400, "the body did not arrive whole"));
}

void LocalService::Serve(const httplib::Request& request, httplib::Response& response, std::string body) {
    ServiceRequest recorded = Record(request, std::move(body));
    log_.Add(recorded);
    if (const auto fault = faults_.Find(recorded.path)) {
        if (PlayFault(*fault, request, response)) return;
    }
    try {
        Write(response, Dispatch(recorded));
    } catch (const std::exception& error) {
        Write(response, ErrorReply(500, error.what()));
    } catch (...) {
        Write(response, ErrorReply(500, "handler failed"));
    }
}

bool LocalService::PlayFault(const Fault& fault, const httplib::Request& request, httplib::Response& response) {
    if (!Wait(fault.delay)) {
        HangUp(request.local_port, request.remote_port);
        return true;
    }
    switch (fault.kind) {
        case Fault::Kind::Delay:
            return false;
        case Fault::Kind::Answer:
            Write(response, {fault.status, fault.body, kXml});
            return true;
        case Fault::Kind::Drop:
            HangUp(request.local_port, request.remote_port);
            return true;
        case Fault::Kind::Truncate:
            SendTruncated(response, fault);
            return true;
    }
    return false;
}

bool LocalService::Wait(std::chrono::milliseconds delay) {
    if (delay.count() <= 0) return true;
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, delay, [this] { return stopping_; });
}

ServiceReply LocalService::Dispatch(const ServiceRequest& request) const {
    if (ServiceHandler handler = FindHandler(request.path)) return handler(request);
    return {404, "<error>not found</error>", kXml};
}

ServiceHandler LocalService::FindHandler(const std::string& path) const {
    std::lock_guard lock(mutex_);
    if (const auto exact = routes_.find(path); exact != routes_.end()) return exact->second;
    const ServiceHandler* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& [prefix, handler] : prefixRoutes_) {
        if (path.compare(0, prefix.size(), prefix) == 0 && prefix.size() >= bestLength) {
            best = &handler;
            bestLength = prefix.size();
        }
    }
    return best ? *best : ServiceHandler();
}

}  // namespace service
