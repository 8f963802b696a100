/*
 * Runs an HTTP server on its own thread and answers requests from two tables of handlers, by exact
 * path and by prefix. Start configures and binds the server, publishes the settings under the
 * mutex and only then runs it. A request whose body is taken in goes through Serve: it is logged,
 * may meet a fault, and is then dispatched. The mutex guards the tables and settings but is not
 * held while a handler runs.
 */
#include "service/LocalService.h"

#include <httplib.h>

#include "service/FaultPlay.h"
#include "service/LoopbackServer.h"
#include "service/SampleData.h"
#include "service/XmlText.h"

namespace service {

namespace {

constexpr const char* kXml = "text/xml; charset=utf-8";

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

ServiceHandler FileHandler(std::filesystem::path root, const std::string& prefix) {
    // The length leaves out the slash that the route's prefix has: with "/files", the path
    // "/files/a.txt" is served as "/a.txt".
    return [files = StaticFiles(std::move(root)), length = prefix.size()](const ServiceRequest& request) {
        return files.Serve(request.path.substr(length));
    };
}

}  // namespace

std::filesystem::path SampleFilesFolder() {
    return SampleData::DefaultFolder() / "files";
}

LocalService::LocalService() {
    for (const auto& path : kUploadPaths) Route(path, StoringHandler(uploads_));
}

LocalService::~LocalService() {
    Stop();
}

bool LocalService::Start(const Options& options) {
    if (serverThread_.HasServer()) return false;
    auto server = NewLoopbackServer(options.limits);
    // As web servers do: a reply's headers and body go out at once, so a
    // client that keeps its connection open never waits for a delayed ACK.
    server->set_tcp_nodelay(true);
    server->set_payload_max_length(options.maxBodyBytes);
    log_.SetLimits(options.logLimits);
    uploads_.SetLimits(options.logLimits);
    InstallHandlers(*server);
    // Bound before the thread starts, so the real port is known when Start returns, also when port
    // 0 was asked for. On failure the server is discarded and the old port and flags stay.
    const int port = BindLoopback(*server, options.port);
    if (port <= 0) return false;
    {
        // Set before the server runs: requests read the body limit, and a stopping flag left from
        // an earlier Stop would cut every delay short.
        std::lock_guard lock(mutex_);
        port_ = port;
        stopping_ = false;
        filePrefix_ = options.filePrefix;
        maxBodyBytes_ = options.maxBodyBytes;
    }
    if (!options.fileRoot.empty())
        RoutePrefix(options.filePrefix + "/", FileHandler(options.fileRoot, options.filePrefix));
    return serverThread_.Run(std::move(server));
}

void LocalService::Stop() {
    // Wait sleeps on this condition variable until the flag is set, so both are handed over with
    // their mutex.
    StopWakingHandlers(serverThread_, mutex_, wake_, stopping_, port_);
}

bool LocalService::IsRunning() const {
    return serverThread_.IsRunning();
}

int LocalService::Port() const {
    std::lock_guard lock(mutex_);
    return port_;
}

std::string LocalService::BaseUrl() const {
    return LoopbackUrl(Port());
}

std::string LocalService::FileUrl() const {
    std::lock_guard lock(mutex_);
    // Reads the port directly, since Port() would lock the same non-recursive mutex again.
    return LoopbackUrl(port_) + filePrefix_;
}

void LocalService::Route(const std::string& path, ServiceHandler handler) {
    std::lock_guard lock(mutex_);
    // A second handler for the same path replaces the first; a request already dispatched keeps
    // its own copy.
    routes_[path] = std::move(handler);
}

void LocalService::RoutePrefix(const std::string& prefix, ServiceHandler handler) {
    std::lock_guard lock(mutex_);
    prefixRoutes_[prefix] = std::move(handler);
}

void LocalService::InstallHandlers(httplib::Server& server) {
    // The library matches every path here and FindHandler chooses, so routes can be added while
    // the server runs.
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
    // Copied once, so the mutex is not held while a slow client sends its body.
    const std::size_t limit = [this] {
        std::lock_guard lock(mutex_);
        return maxBodyBytes_;
    }();
    std::string body;
    bool tooLarge = false;
    const bool whole = reader([&](const char* data, size_t length) {
        // The body never exceeds the limit, so the subtraction cannot wrap. With a limit of 10 and
        // 8 bytes held, a piece of 2 still fits and one of 3 is refused.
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
        // A refused request is still logged, with an empty body.
        log_.Add(RecordOf(request, {}));
        return WriteAndClose(response, ErrorReply(413, "the body is larger than " + std::to_string(limit) + " bytes"));
    }
    log_.Add(RecordOf(request, {}));
    WriteAndClose(response, ErrorReply(400, "the body did not arrive whole"));
}

void LocalService::Serve(const httplib::Request& request, httplib::Response& response, std::string body) {
    ServiceRequest recorded = RecordOf(request, std::move(body));
    // Logged before any fault is played, so dropped requests show up in the log too.
    log_.Add(recorded);
    if (const auto fault = faults_.Find(recorded.path)) {
        // A delay that ran out gives false, and the handler then answers as usual.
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
    // The qualified name is needed: inside the class, the member of the same name hides the free
    // function.
    return service::PlayFault(fault, request, response, kXml,
                              [this](std::chrono::milliseconds delay) { return Wait(delay); });
}

bool LocalService::Wait(std::chrono::milliseconds delay) {
    // A fault without a delay is played even while the service stops.
    if (delay.count() <= 0) return true;
    std::unique_lock lock(mutex_);
    // The wait gives the flag's value, true when stopping, hence the negation. The mutex is
    // released during the sleep, so other requests go on.
    return !wake_.wait_for(lock, delay, [this] { return stopping_; });
}

ServiceReply LocalService::Dispatch(const ServiceRequest& request) const {
    // The handler is a copy and runs unlocked, so it may be slow or add routes itself.
    if (ServiceHandler handler = FindHandler(request.path)) return handler(request);
    return {404, "<error>not found</error>", kXml};
}

ServiceHandler LocalService::FindHandler(const std::string& path) const {
    std::lock_guard lock(mutex_);
    if (const auto exact = routes_.find(path); exact != routes_.end()) return exact->second;
    const ServiceHandler* best = nullptr;
    std::size_t bestLength = 0;
    for (const auto& [prefix, handler] : prefixRoutes_) {
        // A path shorter than the prefix simply does not match. For "/files/a/b", the prefix
        // "/files/a/" (9) beats "/files/" (7); an empty prefix matches everything but loses to any
        // longer match.
        if (path.compare(0, prefix.size(), prefix) == 0 && prefix.size() >= bestLength) {
            best = &handler;
            bestLength = prefix.size();
        }
    }
    // Copied while the lock is still held, as the pointer leads into the map. An empty handler
    // makes Dispatch answer 404.
    return best ? *best : ServiceHandler();
}

}  // namespace service
