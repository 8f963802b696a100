#include "service/LoopbackServer.h"

#include <httplib.h>

#include <chrono>
#include <csignal>

#include "platform/Clock.h"
#include "service/LimitedServer.h"
#include "service/ListenBacklog.h"

namespace service {

namespace {

constexpr int kListenBacklog = 1024;
constexpr auto kStartWait = std::chrono::seconds(5);

// The local static makes the signal call run once per process, even when several threads create
// servers.
void IgnoreBrokenPipes() {
    static const bool ignored = [] { return std::signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
    (void)ignored;
}

bool IsAddedByServer(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

// Works on the raw target, so the query stays undecoded: "/a?x=%20" gives "x=%20".
std::string QueryOf(const std::string& target) {
    const auto mark = target.find('?');
    return mark == std::string::npos ? std::string() : target.substr(mark + 1);
}

}  // namespace

std::unique_ptr<httplib::Server> NewLoopbackServer(const ConnectionLimits& limits) {
    IgnoreBrokenPipes();
    auto server = std::make_unique<LimitedServer>(limits);
    // What its replies announce; the gate closes idle connections.
    server->set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(limits.idleTimeout).count());
    return server;
}

int BindLoopback(httplib::Server& server, int port) {
    const int bound = port == 0 ? server.bind_to_any_port(kLoopbackHost)
                                : (server.bind_to_port(kLoopbackHost, port) ? port : -1);
    if (bound > 0) WidenListenBacklog(bound, kListenBacklog);
    return bound;
}

std::string LoopbackUrl(int port) {
    return "http://" + std::string(kLoopbackHost) + ":" + std::to_string(port);
}

ServiceRequest RecordOf(const httplib::Request& request, std::string body) {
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

ServerThread::ServerThread() = default;

ServerThread::~ServerThread() {
    Stop();
}

bool ServerThread::Run(std::unique_ptr<httplib::Server> server) {
    server_ = std::move(server);
    // The thread holds a raw pointer, so server_ has to outlive it; Stop therefore joins before it
    // resets.
    thread_ = std::thread([server = server_.get()] { server->listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + kStartWait;
    while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return server_->is_running();
}

void ServerThread::Stop() {
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
}

bool ServerThread::IsRunning() const {
    return server_ && server_->is_running();
}

void StopWakingHandlers(ServerThread& thread, std::mutex& mutex, std::condition_variable& wake, bool& stopping,
                        int& port) {
    {
        // Set under the mutex, so a handler cannot read the old flag and then miss the
        // notification before its wait begins.
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    // The mutex is free here because a woken handler must take it again to leave its wait; holding
    // it across the join would deadlock.
    thread.Stop();
    std::lock_guard lock(mutex);
    port = 0;
}

}  // namespace service
