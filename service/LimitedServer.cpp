#include "service/LimitedServer.h"

#include <cctype>
#include <memory>

#include "service/ConnectionStream.h"

namespace service {

namespace {

// The library hands each accepted connection to its task queue: this one
// passes it straight on, as the gate's intake never waits.
class PassOn final : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

// Whether the reply to the request served on this thread said it closes the
// connection: the library keeps its replies to itself but for its
// post-routing handler, which runs on the serving thread.
thread_local bool* tReplyCloses = nullptr;

class WatchReply {
public:
    explicit WatchReply(bool& closes) { tReplyCloses = &closes; }
    ~WatchReply() { tReplyCloses = nullptr; }
    WatchReply(const WatchReply&) = delete;
    WatchReply& operator=(const WatchReply&) = delete;
};

bool SaysClose(const std::string& connection) {
    std::string lower;
    for (const char c : connection) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "close";
}

}  // namespace

LimitedServer::LimitedServer(const ConnectionLimits& limits)
    : limits_(limits), workers_(limits.maxConnections), gate_(limits, [this](ClientConnection connection) {
          // The pool's jobs are copied: the connection travels shared.
          auto shared = std::make_shared<ClientConnection>(std::move(connection));
          workers_.enqueue([this, shared] { Serve(std::move(*shared)); });
      }) {
    new_task_queue = [] { return new PassOn; };
    set_read_timeout(limits.readTimeout);
    set_write_timeout(limits.writeTimeout);
    set_post_routing_handler([](const httplib::Request&, httplib::Response& response) {
        if (tReplyCloses && SaysClose(response.get_header_value("Connection"))) *tReplyCloses = true;
    });
}

LimitedServer::~LimitedServer() {
    gate_.Stop();
    workers_.shutdown();
}

bool LimitedServer::process_and_close_socket(socket_t sock) {
    gate_.Add({std::make_unique<FileDescriptor>(sock), {}, 0});
    return true;
}

void LimitedServer::Serve(ClientConnection connection) {
    ConnectionStream stream(connection.socket->Get(), std::move(connection.received), limits_);
    // The last request a connection may bring, or the server is stopping: the reply says it closes.
    const bool last = ++connection.served >= keep_alive_max_count_ || svr_sock_ == INVALID_SOCKET;
    bool clientCloses = false;
    bool replyCloses = false;
    const bool answered = [&] {
        WatchReply watch(replyCloses);
        return process_request(stream, last, clientCloses, nullptr);
    }();
    if (!answered) return;  // the client has gone, or stopped reading: closed at once
    connection.received = stream.TakeBuffered();
    if (last || clientCloses || replyCloses) return gate_.Close(std::move(connection));
    gate_.Add(std::move(connection));
}

}  // namespace service
