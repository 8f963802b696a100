#pragma once
// The server library's HTTP server with connections handled our way: the
// head of each request is waited for by the head gate (HeadGate.h), within
// its limits and deadline and without a thread; the request is then served
// on a thread of its own, up to a limit (ConnectionThreads.h), from a stream
// that keeps what the client sent ahead (ConnectionStream.h), so pipelined
// requests are answered in their order. A reply that says
// "Connection: close" ends the connection: what follows it is no request.
// Its post-routing handler is its own; handlers are set as on any server.

#include <httplib.h>

#include "service/ConnectionLimits.h"
#include "service/ConnectionThreads.h"
#include "service/HeadGate.h"

namespace service {

class LimitedServer final : public httplib::Server {
public:
    explicit LimitedServer(const ConnectionLimits& limits);
    // Closes the connections that wait for a request, then lets the requests
    // under way end and joins their threads.
    ~LimitedServer() override;

private:
    // On the listening thread: the new connection goes to the gate.
    bool process_and_close_socket(socket_t sock) override;
    // One request of the connection, then back to the gate or closed.
    void Serve(ClientConnection connection);

    const ConnectionLimits limits_;
    ConnectionThreads workers_;
    HeadGate gate_;
};

}  // namespace service
