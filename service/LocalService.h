#pragma once
// The local web service: stands in for the maker's web service, file server
// and sites, in tests (in-process, on a free port) and in the demo (its own
// program). It listens on 127.0.0.1 only, on a thread of its own, and hands
// requests to handlers registered by path; it keeps a log of the requests
// (the newest, within limits) and can play faults on a path (an error
// answer, a delay, a hang-up). A body larger than the limit is answered 413
// and never kept; a client that stops sending or reading, or sends its
// headers too slowly or too many of them, is dropped (ConnectionLimits.h);
// a request waits for its head without a thread and is then served on one
// of its own, up to a limit, so slow clients never keep others waiting.
// All members are safe from any thread; Start and Stop from one at a time.
// The upload endpoints come with it; the others are added on it:
// RegisterAccountEndpoints and RegisterBookEndpoints with a data set
// (SampleData.h), RegisterWordBookEndpoints.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "service/Faults.h"
#include "service/HistoryLimits.h"
#include "service/LoopbackServer.h"
#include "service/RequestLog.h"
#include "service/ServiceTypes.h"
#include "service/StaticFiles.h"
#include "service/UploadEndpoints.h"

namespace httplib {
class Server;
class ContentReader;
struct Request;
struct Response;
}  // namespace httplib

namespace service {

// The file server's folder of the default data set (SampleData.h).
std::filesystem::path SampleFilesFolder();

class LocalService {
public:
    struct Options {
        int port = 0;  // 0: a free port, see Port()
        // The file server's folder, by default the default data set's; none
        // when empty.
        std::filesystem::path fileRoot = SampleFilesFolder();
        std::string filePrefix = "/files";
        std::size_t maxBodyBytes = 16u * 1024 * 1024;
        ConnectionLimits limits;
        HistoryLimits logLimits;  // the request log and the upload store
    };

    LocalService();
    ~LocalService();  // stops the service
    LocalService(const LocalService&) = delete;
    LocalService& operator=(const LocalService&) = delete;

    // False when the port cannot be bound or the service is already running.
    bool Start(const Options& options);
    bool Start() { return Start(Options{}); }
    // Ends waiting faults at once, then joins the service's threads.
    void Stop();
    bool IsRunning() const;

    int Port() const;             // 0 when not running
    std::string BaseUrl() const;  // "http://127.0.0.1:<port>"
    std::string FileUrl() const;  // BaseUrl() + the file prefix

    // Handlers for an exact path, or for every path under a prefix (the
    // longest prefix wins; exact paths come first). Any method reaches them.
    void Route(const std::string& path, ServiceHandler handler);
    void RoutePrefix(const std::string& prefix, ServiceHandler handler);

    void SetFault(const std::string& path, Fault fault) { faults_.Set(path, std::move(fault)); }
    void ClearFault(const std::string& path) { faults_.Clear(path); }
    void ClearFaults() { faults_.ClearAll(); }

    std::vector<ServiceRequest> Requests() const { return log_.All(); }
    std::vector<ServiceRequest> RequestsTo(const std::string& path) const { return log_.To(path); }
    void ClearRequests() { log_.Clear(); }

    // Bodies received by the upload endpoints (UploadEndpoints.h).
    UploadStore& Uploads() { return uploads_; }

private:
    void Serve(const httplib::Request& request, httplib::Response& response, std::string body);
    void ServeWithReader(const httplib::Request& request, httplib::Response& response,
                         const httplib::ContentReader& reader);
    ServiceReply Dispatch(const ServiceRequest& request) const;
    ServiceHandler FindHandler(const std::string& path) const;
    // False when the service stops during the wait.
    bool Wait(std::chrono::milliseconds delay);
    bool PlayFault(const Fault& fault, const httplib::Request& request, httplib::Response& response);
    void InstallHandlers(httplib::Server& server);

    mutable std::mutex mutex_;  // guards the fields below
    std::map<std::string, ServiceHandler> routes_;
    std::map<std::string, ServiceHandler> prefixRoutes_;
    std::string filePrefix_;
    std::size_t maxBodyBytes_ = 0;
    int port_ = 0;
    bool stopping_ = false;
    std::condition_variable wake_;

    ServerThread serverThread_;
    RequestLog log_;
    FaultTable faults_;
    UploadStore uploads_;
};

}  // namespace service
