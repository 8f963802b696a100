#pragma once
// The update server of the local service, on a port of its own: the signed
// update list and the listed files, from one folder.
//
//   GET /upgrade/update.py?product=kestrana&ver=<version>
//       the folder's "update.txt", sent as it is, without a length (the way
//       a script's reply comes); an empty reply when there is none
//   GET /kestrana/<relative path>
//       the file "kestrana/<relative path>" of the folder, with its length;
//       404 for a missing file or a path that would leave the folder
//
// For tests it also plays faults on a path (service::Fault), redirects a
// path, and holds a file's reply after a number of bytes until released.
// It listens on 127.0.0.1 only, on threads of its own, with the local
// service's default limits on clients (ConnectionLimits.h); all members are safe from any thread,
// Start and Stop from one at a time.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "service/Faults.h"
#include "service/LoopbackServer.h"
#include "service/RequestLog.h"
#include "service/ServiceTypes.h"

namespace httplib {
class Server;
class DataSink;
struct Request;
struct Response;
}  // namespace httplib

namespace service {

inline constexpr const char* kUpdateListPath = "/upgrade/update.py";
inline constexpr const char* kUpdateFilePrefix = "/kestrana/";

class UpdateServer {
public:
    struct Options {
        int port = 0;  // 0: a free port, see Port()
        // Holds "update.txt" and the folder "kestrana"; none: an empty list
        // and no files.
        std::filesystem::path folder;
    };

    UpdateServer();
    ~UpdateServer();  // stops the server
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    // False when the port cannot be bound or the server already runs.
    bool Start(const Options& options);
    // Releases held replies and ends waiting faults, then joins the threads.
    void Stop();

    int Port() const;             // 0 when not running
    std::string BaseUrl() const;  // "http://127.0.0.1:<port>"
    const std::filesystem::path& Folder() const { return folder_; }

    void SetFault(const std::string& path, Fault fault) { faults_.Set(path, std::move(fault)); }
    void ClearFault(const std::string& path) { faults_.Clear(path); }
    // An answer of this status (a 3xx) with a Location header instead of the file.
    void SetRedirect(const std::string& path, int status, const std::string& location);
    // The reply for path sends this many bytes of the body, then waits for Release.
    void HoldAfter(const std::string& path, std::uint64_t bytes);
    void Release(const std::string& path);
    void ClearFaults();

    std::vector<ServiceRequest> Requests() const { return log_.All(); }
    std::vector<ServiceRequest> RequestsTo(const std::string& path) const { return log_.To(path); }
    void ClearRequests() { log_.Clear(); }

private:
    struct Redirect {
        int status;
        std::string location;
    };

    void Serve(const httplib::Request& request, httplib::Response& response);
    bool PlayFault(const Fault& fault, const httplib::Request& request, httplib::Response& response);
    void ServeList(httplib::Response& response);
    void ServeFile(const std::string& path, httplib::Response& response);
    bool SendPiece(const std::string& path, const std::string& body, std::size_t offset, std::size_t length,
                   httplib::DataSink& sink);
    bool Wait(std::chrono::milliseconds delay);

    std::filesystem::path folder_;
    mutable std::mutex mutex_;  // guards the fields below
    std::condition_variable wake_;
    int port_ = 0;
    bool stopping_ = false;
    std::map<std::string, Redirect> redirects_;
    std::map<std::string, std::uint64_t> holds_;

    ServerThread serverThread_;
    RequestLog log_;
    FaultTable faults_;
};

}  // namespace service
