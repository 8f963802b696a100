#pragma once
// An HTTP server on 127.0.0.1 run on a thread of its own, and what a server
// of ours records of a request: what the local service and the update
// server share. A ServerThread is started and stopped from one thread at a
// time; IsRunning may be asked from any.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "service/ConnectionLimits.h"
#include "service/ServiceTypes.h"

namespace httplib {
class Server;
struct Request;
}  // namespace httplib

namespace service {

inline constexpr const char* kLoopbackHost = "127.0.0.1";

// A server with what every one of ours needs: the limits on its clients
// (LimitedServer.h), an idle connection closed after a second, so a stop
// never waits long on it, and a client that hangs up while a reply is
// written does not end the process.
std::unique_ptr<httplib::Server> NewLoopbackServer(const ConnectionLimits& limits);

// Binds the server to `port` on 127.0.0.1, or to a free port for 0, with a
// listen backlog wide enough for a burst of clients (ListenBacklog.h); the
// port bound, or -1.
int BindLoopback(httplib::Server& server, int port);

// "http://127.0.0.1:<port>"
std::string LoopbackUrl(int port);

// The request as a server's log keeps it, without the headers that the
// server library adds for its handlers.
ServiceRequest RecordOf(const httplib::Request& request, std::string body = {});

class ServerThread {
public:
    ServerThread();
    ~ServerThread();                             // stops the server
    ServerThread(const ServerThread&) = delete;  // owns the server and its thread
    ServerThread& operator=(const ServerThread&) = delete;

    // Serves with a bound server on a thread of its own; true once it
    // accepts connections (it is given five seconds).
    bool Run(std::unique_ptr<httplib::Server> server);
    // Stops the server and joins its thread; nothing when there is none.
    void Stop();

    bool HasServer() const { return server_ != nullptr; }
    bool IsRunning() const;

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
};

// Stops a server whose handlers may wait on wake under mutex: stopping is
// set and the waiting handlers woken before the thread is stopped, then
// the port is forgotten.
void StopWakingHandlers(ServerThread& thread, std::mutex& mutex, std::condition_variable& wake, bool& stopping,
                        int& port);

}  // namespace service
